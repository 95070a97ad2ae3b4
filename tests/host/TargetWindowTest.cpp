// Picking a target window over a fake desktop: the pointer's moves, the click, Escape and the
// host's stop reach the GUI queue as events 19, 20 and 21, and the frame follows the pointer.
#include "host/MyTargetWindow.h"

#include "actions/DesktopInputChoice.h"
#include "host/TMBEventQueue.h"
#include "platform/fake/FakeDesktopInput.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Tr {
namespace {

using Platform::GlobalInputCapture;

// These three values go to the MyTargetWindow constructor and come back unchanged as value1 to
// value3 of every posted event, which is why each expected line starts with "7 11 12".
constexpr int kId = 7;
constexpr int kContext1 = 11;
constexpr int kContext2 = 12;

// An event as "type value1 value2 value3 x,y [width,height text]": value4 and value5 unpacked
// into their signed halves.
std::string describe(const TMBEventQueue::Event& event) {
    // The arithmetic shift recovers the high half with its sign, and the cast reads the low 16
    // bits as signed. For the "-5,-7" point, the high half is -5, and the low bits 0xFFF9 read as
    // int16_t give -7.
    const auto pair = [](int32_t packed) {
        return std::to_string(packed >> 16) + "," + std::to_string(static_cast<int16_t>(packed));
    };
    std::string line = std::to_string(event.fields[0]) + " " + std::to_string(event.fields[1]) +
                       " " + std::to_string(event.fields[2]) + " " +
                       std::to_string(event.fields[3]) + " " + pair(event.fields[4]);
    // Only type 20, the chosen window, carries a size in fields[5] and the window's text. Types 19
    // and 21 end after the position.
    if (event.fields[0] == 20)
        line += " " + pair(event.fields[5]) + " " + event.text.c_str();
    return line;
}

class TargetWindowTest : public ::testing::Test {
protected:
    // The fake's services must be installed before any capture starts. Each of the three types
    // must be enabled, or the queue drops it, as the last lines of the host-stop test show. The
    // button lies inside /Editor, so a point over it frames the button and not the editor.
    void SetUp() override {
        useDesktopInput(&fake_.services());
        for (int type = 19; type <= 21; ++type)
            ASSERT_TRUE(queue_->setEventTypeEnabled(type, true));
        fake_.addWindow("/Editor", {100, 50, 300, 200});
        fake_.addWindow("/Editor/Button|OK", {120, 60, 50, 20});
        fake_.addWindow("/Left", {-100, -100, 300, 200}); // on a screen left of and above
    }
    // The capture is reset before the services are uninstalled, so it is gone before the input it
    // was started with is taken away.
    void TearDown() override {
        capture_.reset();
        useDesktopInput(nullptr);
    }

    // With pointOnly true, clicks report bare screen points and no frame is drawn. The return
    // value is false when the capture could not start, and each call replaces the previous
    // capture.
    bool start(bool pointOnly) {
        capture_ =
            std::make_unique<MyTargetWindow>(*queue_, pointOnly, true, kId, kContext1, kContext2);
        return capture_->start();
    }
    // This drains the queue, so each call returns only what was posted since the previous call.
    std::vector<std::string> events() {
        std::vector<std::string> lines;
        TMBEventQueue::Event event;
        while (queue_->getLogEvent(event))
            lines.push_back(describe(event));
        return lines;
    }
    // rfind at position 0 is a prefix test, so only the fake's "overlay" lines are kept. Clearing
    // the fake's log makes the next call report only newer changes.
    std::vector<std::string> overlay() {
        std::vector<std::string> lines;
        for (const std::string& line : fake_.events())
            if (line.rfind("overlay", 0) == 0)
                lines.push_back(line);
        fake_.clearEvents();
        return lines;
    }
    // Scan code 1, pressed down, is the key the tests treat as Escape.
    void pressEscape() {
        GlobalInputCapture::CapturedKey escape;
        escape.scanCode = 1;
        escape.down = true;
        fake_.typeKey(escape);
    }

    Platform::FakeDesktopInput fake_;
    std::unique_ptr<TMBEventQueue> queue_ = std::make_unique<TMBEventQueue>();
    std::unique_ptr<MyTargetWindow> capture_;
};

TEST_F(TargetWindowTest, AWindowIsFramedUnderThePointerAndChosenByALeftClick) {
    ASSERT_TRUE(start(false));
    ASSERT_TRUE(fake_.capturing(GlobalInputCapture::kMouse));
    ASSERT_TRUE(fake_.capturing(GlobalInputCapture::kKeys));
    // Positions are relative to the framed window. (130,70) over the button at (120,60) gives
    // 10,10, and (200,200) over /Editor at (100,50) gives 100,150. Over no window, the screen
    // point 1000,900 passes unchanged.
    fake_.movePointer(130, 70);
    fake_.movePointer(131, 70); // same window: the frame stays
    fake_.movePointer(200, 200);
    fake_.movePointer(1000, 900); // no window
    EXPECT_EQ(events(), (std::vector<std::string>{"19 7 11 12 10,10", "19 7 11 12 11,10",
                                                  "19 7 11 12 100,150", "19 7 11 12 1000,900"}));
    // The overlay changes only when the window under the pointer changes: one entry for the
    // button, one for the editor, and "hidden" once no window is under the pointer. The 131,70
    // move adds nothing.
    EXPECT_EQ(overlay(), (std::vector<std::string>{"overlay 120 60 50 20", "overlay 100 50 300 200",
                                                   "overlay hidden"}));

    // The right-button press (button 1) posts nothing. The left press first posts a move to its
    // own point, 10,5 inside the button, and then the choice with the button's size and path.
    fake_.pressButton(true, 1, 130, 65); // right button: nothing
    fake_.pressButton(true, 0, 130, 65);
    EXPECT_EQ(events(), (std::vector<std::string>{"19 7 11 12 10,5",
                                                  "20 7 11 12 10,5 50,20 /Editor/Button|OK"}));
    // Choosing releases both captures, so the move and Escape that follow post nothing.
    EXPECT_FALSE(fake_.capturing(GlobalInputCapture::kMouse));
    EXPECT_FALSE(fake_.capturing(GlobalInputCapture::kKeys));
    fake_.movePointer(130, 70);
    pressEscape();
    EXPECT_TRUE(events().empty());
}

TEST_F(TargetWindowTest, APointKeepsItsScreenCoordinatesWithTheirSignAndDrawsNoFrame) {
    ASSERT_TRUE(start(true));
    // In point mode the coordinates stay screen coordinates, negative ones included. The click
    // posts its point as a 19 and then ends with 21 at 0,0 instead of a 20.
    fake_.movePointer(-5, -7);
    fake_.pressButton(true, 0, -6, -8);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"19 7 11 12 -5,-7", "19 7 11 12 -6,-8", "21 7 11 12 0,0"}));
    EXPECT_TRUE(overlay().empty());
    EXPECT_FALSE(fake_.capturing(GlobalInputCapture::kMouse));
}

TEST_F(TargetWindowTest, EscapeOrAClickBesideEveryWindowEndsTheCaptureOnce) {
    ASSERT_TRUE(start(false));
    // Escape posts one 21 and ends the capture, so the click after it is ignored. In the second
    // round, a click over no window also ends the capture with a single 21 and no move event
    // before it.
    pressEscape();
    fake_.pressButton(true, 0, 130, 65);
    EXPECT_EQ(events(), std::vector<std::string>{"21 7 11 12 0,0"});

    ASSERT_TRUE(start(false));
    fake_.pressButton(true, 0, 1000, 900);
    fake_.pressButton(true, 0, 130, 65);
    EXPECT_EQ(events(), std::vector<std::string>{"21 7 11 12 0,0"});
}

TEST_F(TargetWindowTest, AfterTheHostStopsItNothingIsPostedAndTheFrameIsGone) {
    ASSERT_TRUE(start(false));
    fake_.movePointer(130, 70);
    // After cancel, the frame is hidden and later input posts nothing, so only the move from
    // before the stop stays in the queue.
    capture_->cancel();
    fake_.movePointer(200, 200);
    fake_.pressButton(true, 0, 130, 65);
    EXPECT_EQ(events(), std::vector<std::string>{"19 7 11 12 10,10"});
    EXPECT_EQ(overlay(), (std::vector<std::string>{"overlay 120 60 50 20", "overlay hidden"}));
    EXPECT_FALSE(fake_.capturing(GlobalInputCapture::kMouse));

    // A disabled type is not posted either.
    ASSERT_TRUE(queue_->setEventTypeEnabled(19, false));
    // With type 19 disabled, the move over the button is dropped by the queue and the list stays
    // empty.
    ASSERT_TRUE(start(false));
    fake_.movePointer(130, 70);
    EXPECT_TRUE(events().empty());
}

TEST_F(TargetWindowTest, WithoutMouseCaptureNothingStartsAndNoListenerStays) {
    // When the fake refuses capture, start returns false and no mouse or key listener is left
    // registered with MsgCaptureManager.
    fake_.setCaptureFailing(true);
    EXPECT_FALSE(start(false));
    EXPECT_FALSE(MsgCaptureManager::instance().hasMouseListeners());
    EXPECT_FALSE(MsgCaptureManager::instance().hasKeyListeners());
}

} // namespace
} // namespace Tr
