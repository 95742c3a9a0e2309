#include "platform/msgbox.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageBoxLayout, EachIconIsItsSDLFlagWhateverTheButtons)
{
    struct Case {
        TMsgIcon icon;
        uint32_t flags;
    };
    const Case cases[] = {
        {TMsgIcon::None, 0},
        {TMsgIcon::Error, SDL_MESSAGEBOX_ERROR},
        {TMsgIcon::Exclamation, SDL_MESSAGEBOX_WARNING},
        {TMsgIcon::Information, SDL_MESSAGEBOX_INFORMATION},
    };
    for (const Case& c : cases)
        for (TMsgButtons buttons : {TMsgButtons::Ok, TMsgButtons::YesNo})
            EXPECT_EQ(MessageBoxLayout(buttons, c.icon).Flags, c.flags)
                << "icon " << static_cast<int>(c.icon) << ", buttons " << static_cast<int>(buttons);
}

TEST(MessageBoxLayout, OkIsOneButtonForEnterAndEscape)
{
    const TMsgBoxLayout layout = MessageBoxLayout(TMsgButtons::Ok, TMsgIcon::Error);
    ASSERT_EQ(layout.Buttons.size(), 1u);
    const TMsgButtonLayout& ok = layout.Buttons[0];
    EXPECT_EQ(ok.Flags, SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
    EXPECT_STREQ(ok.Text, "OK");
    EXPECT_EQ(MessageBoxAnswer(layout, 0, ok.Id), TMsgResult::Ok);
    EXPECT_EQ(layout.Dismissed, TMsgResult::Ok);
}

TEST(MessageBoxLayout, YesIsEnterNoIsEscapeAndTheIdsTellThemApart)
{
    const TMsgBoxLayout layout = MessageBoxLayout(TMsgButtons::YesNo, TMsgIcon::Exclamation);
    ASSERT_EQ(layout.Buttons.size(), 2u);
    const TMsgButtonLayout& yes = layout.Buttons[0];
    const TMsgButtonLayout& no = layout.Buttons[1];
    EXPECT_STREQ(yes.Text, "Yes");
    EXPECT_EQ(yes.Flags, SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
    EXPECT_STREQ(no.Text, "No");
    EXPECT_EQ(no.Flags, SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
    EXPECT_NE(yes.Id, no.Id);
    // SDL reports a closed box as -1: no id may be negative.
    EXPECT_GE(yes.Id, 0);
    EXPECT_GE(no.Id, 0);
    EXPECT_EQ(MessageBoxAnswer(layout, 0, yes.Id), TMsgResult::Yes);
    EXPECT_EQ(MessageBoxAnswer(layout, 0, no.Id), TMsgResult::No);
}

TEST(MessageBoxAnswer, ABoxNotShownOrClosedWithoutAButtonIsDismissed)
{
    struct Case {
        TMsgButtons buttons;
        int status;
        int pressedId;
        TMsgResult answer;
    };
    const TMsgBoxLayout yesNo = MessageBoxLayout(TMsgButtons::YesNo, TMsgIcon::None);
    const int yes = yesNo.Buttons[0].Id;
    const Case cases[] = {
        // SDL could not show the box (no display): even the id it left counts for nothing.
        {TMsgButtons::YesNo, -1, yes, TMsgResult::No},
        {TMsgButtons::YesNo, -1, -1, TMsgResult::No},
        {TMsgButtons::Ok, -1, -1, TMsgResult::Ok},
        // Shown and closed by the window manager.
        {TMsgButtons::YesNo, 0, -1, TMsgResult::No},
        {TMsgButtons::Ok, 0, -1, TMsgResult::Ok},
        // An id no button has.
        {TMsgButtons::YesNo, 0, 7, TMsgResult::No},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxAnswer(MessageBoxLayout(c.buttons, TMsgIcon::None), c.status, c.pressedId), c.answer)
            << "buttons " << static_cast<int>(c.buttons) << ", status " << c.status << ", id " << c.pressedId;
}

TEST(MessageBox, TestHandlerReceivesTheMessageAndAnswersIt)
{
    std::string caption, text;
    TMsgButtons buttons = TMsgButtons::Ok;
    TMsgIcon icon = TMsgIcon::None;
    SetMessageHandler([&](const std::string& c, const std::string& t, TMsgButtons b, TMsgIcon i) {
        caption = c;
        text = t;
        buttons = b;
        icon = i;
        return TMsgResult::No;
    });
    EXPECT_EQ(ShowMessage("Drevla GL", "line one\nline two", TMsgButtons::YesNo, TMsgIcon::Exclamation),
              TMsgResult::No);
    EXPECT_EQ(caption, "Drevla GL");
    EXPECT_EQ(text, "line one\nline two");
    EXPECT_EQ(buttons, TMsgButtons::YesNo);
    EXPECT_EQ(icon, TMsgIcon::Exclamation);
    SetMessageHandler(nullptr);
}

} // namespace
