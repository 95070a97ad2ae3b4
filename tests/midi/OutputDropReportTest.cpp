/*
 * Tests the report of dropped messages on one output. check takes the output's running drop count
 * and the time in milliseconds. It returns kDropping with a line when a burst begins, kRecovered
 * once the count has not risen for kQuietMillis, and kNone otherwise. play feeds a sequence of
 * such looks to one report and checks each result.
 */
#include "midi/OutputDropReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Line = Tr::OutputDropReport::Line;
constexpr int64_t kQuiet = Tr::OutputDropReport::kQuietMillis;

// A sequence of looks at an output's count: (count, time) and what each must report.
struct Look {
    uint64_t dropped;
    int64_t now;
    Line expected;
    const char* text; // empty: nothing reported
};

// All looks share one report, so its state from look to look is what is tested; the text is
// compared only when something is reported.
void play(const std::vector<Look>& looks) {
    Tr::OutputDropReport report;
    for (size_t i = 0; i < looks.size(); ++i) {
        Vorn::VString line;
        const Line got = report.check(looks[i].dropped, looks[i].now, "Synth", line);
        EXPECT_EQ(got, looks[i].expected) << "look " << i;
        EXPECT_EQ(std::string(got == Line::kNone ? "" : line.c_str()), looks[i].text)
            << "look " << i;
    }
}

const char* const kDropping = "MIDI OUT \"Synth\" cannot take messages as fast as they are sent: ";

// The count rises 0 to 5 at time 100, so 5 are reported. At 200 it reaches 40 with no new line,
// and recovery comes at exactly 200 + kQuiet with 40. The next burst reports 42 - 40 = 2. The rise
// to 45 restarts the quiet time, so recovery waits until 6000 + 2 * kQuiet and reports 5.
TEST(OutputDropReport, OneLineAsABurstBeginsAndOneAsTheOutputRecovers) {
    const std::string first =
        std::string(kDropping) + "5 dropped (its buffer for one cycle is full)";
    const std::string second =
        std::string(kDropping) + "2 dropped (its buffer for one cycle is full)";
    play({
        {0, 0, Line::kNone, ""},
        {5, 100, Line::kDropping, first.c_str()},
        {40, 200, Line::kNone, ""}, // the burst goes on: no second line
        {40, 200 + kQuiet - 1, Line::kNone, ""},
        {40, 200 + kQuiet, Line::kRecovered,
         "MIDI OUT \"Synth\" sends again; 40 messages were dropped"},
        {40, 5000, Line::kNone, ""},
        // the next burst counts its own messages
        {42, 6000, Line::kDropping, second.c_str()},
        {45, 6000 + kQuiet, Line::kNone, ""},
        {45, 6000 + 2 * kQuiet, Line::kRecovered,
         "MIDI OUT \"Synth\" sends again; 5 messages were dropped"},
    });
}

// A count that falls from 10 to 3 begins a new burst of 3, not a difference from 10.
TEST(OutputDropReport, APortOpenedAgainCountsFromZero) {
    const std::string first =
        std::string(kDropping) + "3 dropped (its buffer for one cycle is full)";
    play({
        {10, 0, Line::kDropping,
         (std::string(kDropping) + "10 dropped (its buffer for one cycle is full)").c_str()},
        {10, kQuiet, Line::kRecovered, "MIDI OUT \"Synth\" sends again; 10 messages were dropped"},
        {3, 2 * kQuiet, Line::kDropping, first.c_str()},
    });
}

} // namespace
