/*
 * Copies the key options of a settings store into KeyBindings slot by slot: the group gives the
 * column and the option's number gives the action. Each slot the store mentions ends up with a
 * code the keyboard can give, or with 0.
 */
#include "shell/key_settings.h"

#include <cstdint>
#include <string>

#include "config/config.h"
#include "platform/keyboard.h"
#include "world/control.h"

void ApplyKeySettings(const TConfig& store)
{
    for (int column = 0; column < 2; ++column) {
        const std::string group = "Keys" + std::to_string(column);
        for (int action = 0; action < 10; ++action) {
            const TOption* option = store.FindOption(group, "Key" + std::to_string(action));
            if (option == nullptr)
                continue;
            // Read whole: a wide number that would wrap to a key's code names no key.
            int64_t code = 0;
            // The number may be stored in either integer type; an option of another type leaves
            // code at 0, which empties the slot.
            if (const auto* integer = dynamic_cast<const TOptionInteger*>(option))
                code = integer->Value;
            else if (const auto* wide = dynamic_cast<const TOptionInt64*>(option))
                code = wide->Value;
            const bool given = code >= 1 && code <= 255 && KeyboardGivesCode(static_cast<int>(code));
            KeyBindings[column][action] = given ? static_cast<int32_t>(code) : 0;
        }
    }
}
