#include "actions/TTransKeyAction.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"

#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {

using Tr::TTransKeyAction;

long presses(const Platform::FakeDesktopInput& fake, const char* line) {
    const auto events = fake.events();
    return std::count(events.begin(), events.end(), std::string(line));
}

// A held key repeats on the timer thread at its speed after its delay; a key-up action of
// another translator stops it, since the timers are found by the key's name.
TEST(KeyRepeat, RepeatsAfterTheDelayUntilAKeyUpActionStopsIt) {
    FakeDesktop desktop;
    Tr::TGlobalTranslateParams globals;
    int32_t locals[Tr::kLocalVariableCount] = {};
    Tr::TTransContext context{&globals, 0, nullptr, 0, nullptr, locals};

    TTransKeyAction down(false);
    down.fromString("KAM11100KSQ10001041");
    down.setRepeatDelay(200);
    down.setRepeatSpeed(50); // every 20 ms
    TTransKeyAction up(false);
    up.fromString("KAM12000KSQ10001241");

    ASSERT_TRUE(down.execute(context));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(presses(desktop.fake, "key 65 down"), 1); // still inside the delay
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_GE(presses(desktop.fake, "key 65 down"), 4);
    ASSERT_TRUE(up.execute(context));
    const long stopped = presses(desktop.fake, "key 65 down");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(presses(desktop.fake, "key 65 down"), stopped);
    EXPECT_EQ(desktop.fake.events().back(), "key 65 up");
}

// Processing switched off or the engine stopping releases every key: a repeating key stays up.
TEST(KeyRepeat, ReleasingEveryKeyEndsTheRepeat) {
    FakeDesktop desktop;
    Tr::TGlobalTranslateParams globals;
    int32_t locals[Tr::kLocalVariableCount] = {};
    Tr::TTransContext context{&globals, 0, nullptr, 0, nullptr, locals};
    TTransKeyAction down(false);
    down.fromString("KAM2110A0000KSQ10001041"); // at once, every 100 ms
    ASSERT_TRUE(down.execute(context));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Tr::KeySimManager::instance().releaseAll();
    const size_t released = desktop.fake.events().size();
    EXPECT_EQ(desktop.fake.events().back(), "key 65 up");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(desktop.fake.events().size(), released);
}

} // namespace
