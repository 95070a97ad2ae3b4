// Without an X display the engine runs on: key and mouse actions fail with one clear line for
// the whole process, and the capture reports once that it cannot start.
#include "actions/MsgCaptureManager.h"
#include "actions/TTransKeyAction.h"
#include "actions/TTransMouseAction.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "foundation/ErrorMessages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Errors : Vorn::ErrorMessageCallback {
    void message(int, const Vorn::VString& text) override { lines.emplace_back(text.view()); }
    std::vector<std::string> lines;
};

TEST(NoDisplay, ActionsFailWithOneLineAndTheCaptureReportsOnce) {
    ::unsetenv("DISPLAY");
    Errors errors;
    Vorn::addErrorCallback(&errors);
    Tr::TGlobalTranslateParams globals;
    int32_t locals[Tr::kLocalVariableCount] = {};
    Tr::TTransContext context{&globals, 0, nullptr, 0, nullptr, locals};

    Tr::TTransKeyAction key(false);
    key.fromString("KAM10000KSQ10002041241");
    Tr::TTransMouseAction mouse(false);
    mouse.fromString("Mse10100640096");
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(key.execute(context));
        EXPECT_FALSE(mouse.execute(context));
    }
    Tr::MsgCaptureManager& capture = Tr::MsgCaptureManager::instance();
    EXPECT_FALSE(capture.startWatching(Platform::GlobalInputCapture::kKeys));
    EXPECT_FALSE(capture.startWatching(Platform::GlobalInputCapture::kKeys));
    EXPECT_TRUE(capture.startWatching(0)); // nothing to watch on Linux
    Vorn::removeErrorCallback(&errors);

    ASSERT_EQ(errors.lines.size(), 2u);
    EXPECT_EQ(errors.lines[0].rfind("Keys and mouse: ", 0), 0u) << errors.lines[0];
    EXPECT_EQ(errors.lines[1].rfind("Input capture: ", 0), 0u) << errors.lines[1];
}

} // namespace
