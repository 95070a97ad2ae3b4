/*
 * Runs timers on the shared manager thread and checks timing, threading and teardown. Waiter is
 * the listener: each firing runs its optional action first, then records the time under its mutex
 * and wakes waitForFirings, so a firing counts only once its action has returned. For each test
 * the fixture routes line output and error callbacks into one Messages object, so tests can assert
 * the exact report a timer makes when its destructor cannot detach from the manager. Other tests
 * cover one-shot delay, the manager thread ending when idle and restarting, concurrent starts, and
 * stopping a repeating timer.
 */
#include "foundation/VTimer.h"

#include "foundation/ErrorMessages.h"
#include "foundation/SystemClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vorn::VTimer;
using Vorn::VTimerManager;

// Counts firings and lets the test wait for them; an optional action runs inside timerFired.
class Waiter : public VTimer::Listener {
public:
    void timerFired(VTimer* timer) override {
        onManagerThread = VTimerManager::instance()->isCurrentThread();
        // The action runs without mutex_ held, so it may destroy the timer or block for a long
        // time without stalling waitForFirings or firings.
        if (action)
            action(timer);
        std::lock_guard<std::mutex> guard(mutex_);
        firedAt.push_back(Vorn::systemMillis());
        changed_.notify_all();
    }
    bool waitForFirings(size_t count, int timeoutMillis = 3000) {
        std::unique_lock<std::mutex> guard(mutex_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMillis),
                                 [&] { return firedAt.size() >= count; });
    }
    size_t firings() {
        std::lock_guard<std::mutex> guard(mutex_);
        return firedAt.size();
    }

    std::vector<int64_t> firedAt; // guarded by mutex_
    std::function<void(VTimer*)> action;
    std::atomic<bool> onManagerThread{false};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

class Messages : public Vorn::ErrorMessageCallback {
public:
    void message(int level, const Vorn::VString& text) override {
        std::lock_guard<std::mutex> guard(mutex);
        received.push_back(std::to_string(level) + " " + text.c_str());
    }
    std::mutex mutex;
    std::vector<std::string> received;
};

bool waitUntil(const std::function<bool()>& condition, int timeoutMillis = 3000) {
    // Polls about once a millisecond until the timeout, then checks the condition one last time so
    // that a late success still counts.
    for (int waited = 0; waited < timeoutMillis; ++waited) {
        if (condition())
            return true;
        Vorn::sleepMillis(1);
    }
    return condition();
}

int64_t millisToRun(const std::function<void()>& work) {
    int64_t start = Vorn::systemMillis();
    work();
    return Vorn::systemMillis() - start;
}

// Keeps the removal message off the standard error stream and collects it.
class VTimerThreads : public testing::Test {
protected:
    void SetUp() override {
        // Lines are stored under messages.mutex, the same lock Messages uses, so a test reads both
        // under one guard.
        Vorn::setLineOutput([this](std::string_view line) {
            std::lock_guard<std::mutex> guard(messages.mutex);
            lines.emplace_back(line);
        });
        Vorn::addErrorCallback(&messages);
    }
    void TearDown() override {
        Vorn::removeErrorCallback(&messages);
        Vorn::setLineOutput(nullptr);
    }
    Messages messages;
    std::vector<std::string> lines; // guarded by messages.mutex
};

TEST_F(VTimerThreads, OneShotFiresAboutItsPeriodLaterOnTheManagerThread) {
    Waiter waiter;
    VTimer timer(&waiter, 100, false, "once");
    int64_t started = Vorn::systemMillis();
    timer.start();
    ASSERT_TRUE(waiter.waitForFirings(1));
    // Accepts a firing one millisecond short of the 100 ms period; the upper bound is loose at
    // 1500 ms.
    EXPECT_GE(waiter.firedAt[0] - started, 99);
    EXPECT_LT(waiter.firedAt[0] - started, 1500);
    EXPECT_TRUE(waiter.onManagerThread);
    EXPECT_TRUE(waitUntil([&] { return !timer.isActive(); }));
    Vorn::sleepMillis(150);
    // Once the timer is inactive, 150 more milliseconds with still one firing show that a one-shot
    // does not rearm.
    EXPECT_EQ(waiter.firings(), 1u);
}

TEST_F(VTimerThreads, ManagerThreadEndsWhenIdleAndStartsAgainForTheNextTimer) {
    VTimerManager* manager = VTimerManager::instance();
    for (int round = 0; round < 3; ++round) {
        Waiter waiter;
        VTimer timer(&waiter, 20, false, "round");
        timer.start();
        // Starting a timer is expected to start the manager thread at once; after the single
        // firing the thread should end, and the next round must start it again.
        EXPECT_TRUE(manager->isRunning());
        ASSERT_TRUE(waiter.waitForFirings(1)) << round;
        EXPECT_TRUE(waitUntil([&] { return !manager->isRunning(); })) << round;
    }
}

TEST_F(VTimerThreads, TimersStartedFromManyThreadsAllFire) {
    Waiter waiter;
    std::vector<std::unique_ptr<VTimer>> timers;
    for (int i = 0; i < 40; ++i)
        timers.push_back(std::make_unique<VTimer>(&waiter, 5 + i % 7, false, "many"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&timers, t] {
            for (size_t i = t; i < timers.size(); i += 4)
                timers[i]->start();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(waiter.waitForFirings(timers.size()));
}

TEST_F(VTimerThreads, DestroyingAnIdleOrArmedTimerReturnsAtOnce) {
    Waiter waiter;
    EXPECT_LT(millisToRun([&] { VTimer idle(&waiter, 10, false, "idle"); }), 100);

    Waiter keepAlive; // keeps the manager thread busy with another timer meanwhile
    VTimer other(&keepAlive, 5, true, "other");
    other.start();
    auto armed = std::make_unique<VTimer>(&waiter, 1000, false, "armed");
    armed->start();
    // The armed one-second timer must be destroyed in under 400 ms, so its destructor does not
    // wait out the period; it must never fire and must produce no report.
    EXPECT_LT(millisToRun([&] { armed.reset(); }), 400);
    ASSERT_TRUE(keepAlive.waitForFirings(3));
    EXPECT_EQ(waiter.firings(), 0u);
    std::lock_guard<std::mutex> guard(messages.mutex);
    EXPECT_TRUE(messages.received.empty());
}

// The manager is inside the callback, so the handshake cannot succeed: the destructor gives up
// after about 500 ms, reports, and the manager must not touch the freed timer afterwards.
TEST_F(VTimerThreads, TimerDestroyedInsideItsOwnCallbackWaitsReportsAndIsForgotten) {
    Waiter waiter;
    auto timer = std::make_unique<VTimer>(&waiter, 10, true, "self");
    std::atomic<int64_t> destroyMillis{-1};
    // The reset runs inside the timer's own callback on the manager thread, and the measured time
    // is stored for the checks below.
    waiter.action = [&](VTimer*) { destroyMillis = millisToRun([&] { timer.reset(); }); };
    timer->start();
    ASSERT_TRUE(waiter.waitForFirings(1));
    Vorn::sleepMillis(50); // a repeating timer would fire again by now if still listed

    EXPECT_EQ(waiter.firings(), 1u);
    // These bounds bracket the roughly 500 ms after which the destructor gives up.
    EXPECT_GE(destroyMillis.load(), 450);
    EXPECT_LT(destroyMillis.load(), 2000);
    std::lock_guard<std::mutex> guard(messages.mutex);
    EXPECT_EQ(
        messages.received,
        (std::vector<std::string>{"0 VTimer 'self': could not remove itself from VTimerManager."}));
    // The same report reaches the line output once, with a prefix before ": ERROR:", hence find
    // instead of equality.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(
        lines[0].find(": ERROR: VTimer 'self': could not remove itself from VTimerManager.\n"),
        std::string::npos)
        << lines[0];
}

// Destroyed on another thread while a slow callback runs: after the failed handshake the
// destructor returns while the callback is still running, and the manager forgets the timer.
TEST_F(VTimerThreads, TimerDestroyedDuringASlowCallbackOnAnotherThreadIsForgotten) {
    Waiter waiter;
    std::atomic<bool> inCallback{false};
    std::atomic<bool> release{false};
    waiter.action = [&](VTimer*) {
        inCallback = true;
        // Held until the destructor has given up, however slow the machine is.
        waitUntil([&] { return release.load(); }, 20000);
    };
    auto timer = std::make_unique<VTimer>(&waiter, 10, true, "slow");
    timer->start();
    ASSERT_TRUE(waitUntil([&] { return inCallback.load(); }));
    int64_t took = millisToRun([&] { timer.reset(); });
    EXPECT_GE(took, 450);
    // Zero because Waiter records a firing only after the action returns, and the action is still
    // blocked.
    EXPECT_EQ(waiter.firings(), 0u) << "the destructor waited for the callback to end";
    release = true;
    ASSERT_TRUE(waiter.waitForFirings(1));
    // Once released, the callback records its one firing; 100 ms more without another show that
    // the repeating timer is no longer scheduled.
    Vorn::sleepMillis(100);
    EXPECT_EQ(waiter.firings(), 1u);
    std::lock_guard<std::mutex> guard(messages.mutex);
    EXPECT_EQ(messages.received.size(), 1u);
}

TEST_F(VTimerThreads, RepeatingTimerKeepsFiringUntilStopped) {
    Waiter waiter;
    VTimer timer(&waiter, 10, true, "tick");
    timer.start();
    ASSERT_TRUE(waiter.waitForFirings(5));
    timer.stop();
    Vorn::sleepMillis(30); // a firing in progress may still finish
    size_t afterStop = waiter.firings();
    Vorn::sleepMillis(100);
    EXPECT_EQ(waiter.firings(), afterStop);
    // With its only timer stopped, the manager thread is expected to end.
    EXPECT_TRUE(waitUntil([] { return !VTimerManager::instance()->isRunning(); }));
}

} // namespace
