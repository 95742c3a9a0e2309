#include "platform/msgbox.h"

#include <gtest/gtest.h>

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
