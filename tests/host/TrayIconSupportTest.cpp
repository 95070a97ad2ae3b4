// The tray icon over a fake notification area, and over none: what it shows, what the user's
// clicks post, what it reports.
#include "host/TrayIconSupport.h"

#include "../support/ReportedMessages.h"
#include "host/TMBEventQueue.h"
#include "platform/fake/FakeTray.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Tr {
namespace {

class TrayIconSupportTest : public ::testing::Test {
protected:
    // Only kTray events are enabled, and trayEvents keeps just their first value after the type.
    void SetUp() override { ASSERT_TRUE(queue_->setEventTypeEnabled(TMBEventQueue::kTray, true)); }

    // The queue is drained, so each call sees only values posted since the last call.
    std::vector<int> trayEvents() {
        std::vector<int> values;
        TMBEventQueue::Event event;
        while (queue_->getLogEvent(event))
            if (event.fields[0] == TMBEventQueue::kTray)
                values.push_back(event.fields[1]);
        return values;
    }

    Platform::FakeTray fake_;
    std::unique_ptr<TMBEventQueue> queue_ = std::make_unique<TMBEventQueue>();
    std::vector<std::string> logged_;
    // Members are built in declaration order, so tray_ is built after fake_, queue_ and logged_,
    // and its log callback can append to logged_ from the start.
    TrayIconSupport tray_{fake_, *queue_, "Corvane",
                          [this](const std::string& line) { logged_.push_back(line); }};
};

TEST_F(TrayIconSupportTest, TheIconShowsItsMenuAndTheUsersChoicesArePosted) {
    // Hiding an icon that was never shown still succeeds.
    EXPECT_TRUE(tray_.setVisible(false)); // nothing shown yet: hidden as asked
    EXPECT_FALSE(tray_.isVisible());
    ASSERT_TRUE(tray_.setVisible(true));
    EXPECT_TRUE(tray_.isVisible());
    // Four user actions post three tray values. The fake's call log then shows the show with the
    // product text, a menu whose first item is greyed, the balloon cleared, and the hide.
    fake_.doubleClick();
    fake_.choose(1);
    fake_.choose(2);
    fake_.clickBalloon();
    EXPECT_EQ(trayEvents(), (std::vector<int>{1, 1, 2}));
    EXPECT_TRUE(tray_.setVisible(false));
    EXPECT_FALSE(tray_.isVisible());
    EXPECT_EQ(fake_.calls(),
              (std::vector<std::string>{"show Corvane", "menu Corvane/0/greyed -/0 Show/1 Exit/2",
                                        "clear balloon", "hide"}));
}

// With no notification area, each show fails but only one line is logged and nothing is reported.
// Hiding still succeeds. A failing area that does exist reports the error once.
TEST_F(TrayIconSupportTest, WithoutANotificationAreaOneLineIsLoggedAndNothingReported) {
    TestSupport::ReportedMessages reported;
    fake_.setAvailable(false);
    EXPECT_FALSE(tray_.setVisible(true));
    EXPECT_FALSE(tray_.setVisible(true));
    EXPECT_FALSE(tray_.isVisible());
    EXPECT_TRUE(tray_.setVisible(false));
    EXPECT_EQ(logged_.size(), 1u);
    EXPECT_TRUE(reported.lines().empty());

    fake_.setAvailable(true);
    fake_.setFailing(true);
    EXPECT_FALSE(tray_.setVisible(true));
    EXPECT_EQ(reported.lines(), std::vector<std::string>{"0 Error showing tray icon."});
}

TEST_F(TrayIconSupportTest, BalloonLineBreaksBecomeLineFeedsAndTextsAreCutToWholeCharacters) {
    // Only the exact lowercase "<br>" and "<br/>" become line feeds. "<BR>" and "<br />" pass
    // through unchanged.
    tray_.displayBalloon("a<br>b<br/>c<BR>d<br />e");
    EXPECT_EQ(fake_.calls(), std::vector<std::string>{"balloon Corvane: a\nb\nc<BR>d<br />e"});

    struct Case {
        std::string text;
        int count;
        std::string cut;
    };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abc", 2, "ab"},
        {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},          // two-byte characters stay whole
        {"x\xF0\x9F\x8E\xB9y", 2, "x\xF0\x9F\x8E\xB9"}, // and four-byte ones
        {"abc", 0, ""},
    };
    // The count is in characters, not bytes, so a multi-byte sequence is kept whole or dropped
    // whole, and a count of 0 gives an empty text.
    for (const Case& item : cases)
        EXPECT_EQ(TrayIconSupport::cutToCharacters(item.text, item.count), item.cut) << item.text;
    // 300 characters are cut to 255 behind the "Corvane: " prefix.
    std::string longText(300, 'x');
    tray_.displayBalloon(longText.c_str());
    EXPECT_EQ(fake_.calls().back(), "balloon Corvane: " + std::string(255, 'x'));
}

} // namespace
} // namespace Tr
