/*
 * Checks how a message box's layout turns into an answer, working on plain layout data with a
 * made-up status and button id in place of a user's click. MessageBoxLayout builds the buttons for
 * a button set and an icon, and MessageBoxAnswer maps the status and the pressed id back to a
 * TMsgResult. The last test goes through ShowMessage instead, with a handler that records the
 * message and gives the answer.
 */
#include "platform/msgbox.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The button that a key presses: the one SDL gives that key to (exactly one), or null.
const TMsgButtonLayout* ButtonOfKey(const TMsgBoxLayout& layout, uint32_t keyFlag)
{
    const TMsgButtonLayout* found = nullptr;
    for (const TMsgButtonLayout& button : layout.Buttons)
        if (button.Flags & keyFlag) {
            // A second button with the same flag makes the key ambiguous, so the result is null
            // just as when no button has it.
            if (found)
                return nullptr;
            found = &button;
        }
    return found;
}

TEST(MessageBoxLayout, EnterAndEscapeGiveTheirAnswersAndEveryButtonIsToldApart)
{
    struct Case {
        TMsgButtons buttons;
        TMsgResult enter, escape;
        // How many different results the buttons give together: 1 for Ok, 2 for YesNo.
        size_t answers;
    };
    const Case cases[] = {
        {TMsgButtons::Ok, TMsgResult::Ok, TMsgResult::Ok, 1},
        {TMsgButtons::YesNo, TMsgResult::Yes, TMsgResult::No, 2},
    };
    for (const Case& c : cases)
        for (TMsgIcon icon : {TMsgIcon::None, TMsgIcon::Error, TMsgIcon::Exclamation, TMsgIcon::Information}) {
            SCOPED_TRACE(testing::Message() << "buttons " << static_cast<int>(c.buttons) << ", icon "
                                            << static_cast<int>(icon));
            const TMsgBoxLayout layout = MessageBoxLayout(c.buttons, icon);
            const TMsgButtonLayout* enter = ButtonOfKey(layout, SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
            const TMsgButtonLayout* escape = ButtonOfKey(layout, SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            // These two must be ASSERT, since the pointers are dereferenced right below. For Ok
            // both may point to the same button, as Enter and Escape expect the same answer there.
            ASSERT_NE(enter, nullptr);
            ASSERT_NE(escape, nullptr);
            EXPECT_EQ(MessageBoxAnswer(layout, 0, enter->Id), c.enter);
            EXPECT_EQ(MessageBoxAnswer(layout, 0, escape->Id), c.escape);
            // Each button answers for itself (SDL may list them in any order), none with SDL's
            // -1 of a box closed without a button, and each has a text to show.
            std::set<int> ids;
            std::set<TMsgResult> answers;
            for (const TMsgButtonLayout& button : layout.Buttons) {
                EXPECT_GE(button.Id, 0);
                ASSERT_NE(button.Text, nullptr);
                EXPECT_STRNE(button.Text, "");
                ids.insert(button.Id);
                answers.insert(MessageBoxAnswer(layout, 0, button.Id));
            }
            // A set drops duplicates, so two buttons sharing an id would give 1 here against 2 in
            // the layout.
            EXPECT_EQ(ids.size(), layout.Buttons.size());
            EXPECT_EQ(answers.size(), c.answers);
        }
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
    // The first case needs this to be the Yes button: with the id of No, the expected No would
    // come out even if the failed status were ignored.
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
    // The starting values differ from what is sent below, so a handler that is not called cannot
    // pass the checks.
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
    // The handler holds references to this test's locals, so it must be removed before they go out
    // of scope. The checks above are EXPECT, which lets a failing test still get here.
    SetMessageHandler(nullptr);
}

} // namespace
