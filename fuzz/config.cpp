// Feeds arbitrary bytes to the settings reader; whatever it keeps must save to a text that
// reads back to the same store, and saves to the same text again.
#include "config/config.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

namespace {

// Aborts rather than returning an error, because the fuzzer records an input as failing only when
// the process dies.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "settings round trip: %s\n", what);
    std::abort();
}

bool SameOption(const TOption& a, const TOption& b)
{
    // Equal dynamic types are what make the static_casts of b below valid, since only a is probed
    // with dynamic_cast.
    if (typeid(a) != typeid(b) || a.Name != b.Name)
        return false;
    if (auto* s = dynamic_cast<const TOptionString*>(&a))
        return s->Value == static_cast<const TOptionString&>(b).Value;
    if (auto* i = dynamic_cast<const TOptionInteger*>(&a))
        return i->Value == static_cast<const TOptionInteger&>(b).Value;
    if (auto* l = dynamic_cast<const TOptionInt64*>(&a))
        return l->Value == static_cast<const TOptionInt64&>(b).Value;
    if (auto* o = dynamic_cast<const TOptionBoolean*>(&a))
        return o->Value == static_cast<const TOptionBoolean&>(b).Value;
    // Whatever matched none of the casts above is taken to be a TOptionForm, so a new option type
    // needs its own branch before this line.
    auto& x = static_cast<const TOptionForm&>(a);
    auto& y = static_cast<const TOptionForm&>(b);
    return x.Left == y.Left && x.Top == y.Top && x.Right == y.Right && x.Bottom == y.Bottom && x.State == y.State;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TConfig config("fuzz.cfg", "");
    // The result is ignored here: arbitrary bytes may be refused, and whatever the store holds
    // afterwards must still survive the round trip.
    config.LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& group : config.Groups)
        if (group->Name.empty())
            Fail("a group without a name");

    const std::string saved = config.SaveToText();
    TConfig again("fuzz.cfg", "");
    if (!again.LoadFromText(saved))
        Fail("the saved text does not read back");
    // Checked before the loop, so that indexing again.Groups by g stays in range; the option
    // counts below do the same for o. Groups and options are matched by position, so a changed
    // order fails too.
    if (again.Groups.size() != config.Groups.size())
        Fail("group count differs");
    for (size_t g = 0; g < config.Groups.size(); ++g) {
        const TGroup& a = *config.Groups[g];
        const TGroup& b = *again.Groups[g];
        if (a.Name != b.Name || a.Options.size() != b.Options.size())
            Fail("group differs");
        for (size_t o = 0; o < a.Options.size(); ++o)
            if (!SameOption(*a.Options[o], *b.Options[o]))
                Fail("option differs");
    }
    if (again.SaveToText() != saved)
        Fail("the second save differs");
    return 0;
}
