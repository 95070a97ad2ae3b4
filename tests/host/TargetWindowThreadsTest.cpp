// The front end stops a pick while the capture thread is inside it, choosing a window: the pick
// may be destroyed as soon as stopping returns, and it posts nothing afterwards.
#include "host/MyTargetWindow.h"

#include "actions/DesktopInputChoice.h"
#include "host/TMBEventQueue.h"
#include "platform/fake/FakeDesktopInput.h"

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace Tr {
namespace {

TEST(TargetWindowThreadsTest, StoppingWhileTheCaptureThreadChoosesIsSafe) {
    Platform::FakeDesktopInput fake;
    useDesktopInput(&fake.services());
    fake.addWindow("/Editor", {100, 50, 300, 200});
    auto queue = std::make_unique<TMBEventQueue>();
    for (int type = 19; type <= 21; ++type)
        ASSERT_TRUE(queue->setEventTypeEnabled(type, true));

    for (int round = 0; round < 200; ++round) {
        auto capture = std::make_unique<MyTargetWindow>(*queue, false, true, round, 0, 0);
        ASSERT_TRUE(capture->start());
        std::atomic<bool> go{false};
        std::thread captureThread([&] {
            while (!go.load()) {
            }
            fake.movePointer(110, 60);
            fake.pressButton(true, 0, 120, 70);
        });
        go = true;
        capture->cancel();
        const int afterCancel = queue->pendingCount();
        capture.reset();
        captureThread.join();
        EXPECT_EQ(queue->pendingCount(), afterCancel) << "posted after the stop, round " << round;
        TMBEventQueue::Event event;
        while (queue->getLogEvent(event))
            EXPECT_EQ(event.fields[1], round);
    }
    useDesktopInput(nullptr);
}

} // namespace
} // namespace Tr
