/*
 * Checks which outputs TMasterLog writes a message to, given its level and the debug and verbose
 * flags, and that console lines can carry the clock's value as a stamp. Each case uses a fresh
 * temporary console and a log file in a temporary path.
 */
#include "project/TMasterLog.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/SystemClock.h"
#include "platform/fake/ManualClock.h"

#include "../support/TempConsole.h"

namespace Tr {
namespace {

namespace fs = std::filesystem;

TEST(TMasterLogTest, ConsoleAndFileByLevelAndFlags) {
    struct Case {
        int level;
        bool debug;
        bool verbose;
        bool console;
        bool file;
    };
    // Level 0 is written only in debug mode; level 1 always goes to the file but reaches the
    // console only when verbose; levels 2 and 3 always reach both.
    const Case cases[] = {
        {0, false, false, false, false}, {0, true, false, true, true},
        {1, false, false, false, true},  {1, false, true, true, true},
        {2, false, false, true, true},   {3, false, false, true, true},
        {3, true, false, true, true},
    };
    fs::path path = fs::temp_directory_path() / ("corvane-masterlog-" + std::to_string(::getpid()));
    for (const Case& row : cases) {
        // The trace number encodes the row as level·4 + debug·2 + verbose, so level 1 with verbose
        // set shows as 5.
        SCOPED_TRACE(row.level * 4 + row.debug * 2 + row.verbose);
        fs::remove(path);
        TestSupport::TempConsole console;
        TMasterLog log(console.get());
        log.setDebugOutput(row.debug);
        log.setVerbose(row.verbose);
        log.setLogFile(std::make_unique<TLogFile>(path.string()));
        log.log("some text", row.level);
        EXPECT_EQ(console.text(), row.console ? "some text\n" : "");
        EXPECT_EQ(fs::exists(path), row.file);
    }
    fs::remove(path);
}

TEST(TMasterLogTest, TimeStampedConsoleLines) {
    Platform::ManualClock clock(4321);
    // The manual clock is restored right after logging, so later tests do not read a fixed time.
    Vorn::useClock(&clock);
    TestSupport::TempConsole console;
    TMasterLog log(console.get());
    log.setTimeStamps(true);
    log.log("stamped", TMasterLog::kError);
    Vorn::useClock(nullptr);
    EXPECT_EQ(console.text(), "4321: stamped\n");
}

} // namespace
} // namespace Tr
