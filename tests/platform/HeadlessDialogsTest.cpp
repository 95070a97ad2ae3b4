/*
 * Checks that the headless dialog answers OK to an OK/Cancel question and hands its logger one
 * line: the title, the text with its line breaks turned into spaces, then the answer in brackets.
 */
#include "platform/linux/HeadlessDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Platform::Dialogs;

TEST(HeadlessDialogs, AnswersOkAndLogsTheQuestionOnOneLine) {
    std::vector<std::string> lines;
    Platform::HeadlessDialogs dialogs([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(dialogs.ask("Ready?\r\nPress OK\nor cancel.", "Information", Dialogs::Icon::kWarning,
                          Dialogs::Buttons::kOkCancel),
              Dialogs::Answer::kOk);
    EXPECT_EQ(lines, std::vector<std::string>{"Information: Ready? Press OK or cancel. [OK]"});
}

} // namespace
