// The offline translation as the translate command uses it, for what its line format hides:
// how lines of one millisecond are ordered and that a long system exclusive leaves whole.
#include "project/OfflineTranslation.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

class Recorder final : public Tr::OfflineTranslation::Output {
public:
    void midiMessage(int64_t millis, const uint8_t* data, int length) override {
        lines.push_back(std::to_string(millis) + " MIDI " + std::to_string(length) + " bytes " +
                        std::to_string(data[0]) + ".." + std::to_string(data[length - 1]));
    }
    void action(int64_t millis, const Vorn::VString& description) override {
        lines.push_back(std::to_string(millis) + " ACTION " + description.c_str());
    }
    void log(const Vorn::VString&) override {}
    std::vector<std::string> lines;
};

TEST(OfflineTranslationTest, LinesOfOneMillisecondComeInTheOrderTheEngineMakesThem) {
    // A system exclusive of 3,000 bytes: longer than one chunk of the MIDI parser.
    std::string sysEx = "F0";
    for (int i = 0; i < 2998; ++i)
        sysEx += "01";
    sysEx += "F7";
    const std::string path = ::testing::TempDir() + "offline-" + std::to_string(getpid()) + ".crvp";
    std::ofstream(path) << "[Project]\nVersion=2\n[Preset.0]\nName=Main\nActive=1\n"
                           "PresetSwitchIgnore=0\n"
                           // posted to the dispatcher: runs after the inline actions of the walk
                           "Name0=key\nIncoming0=MID1903Cpp\nOutgoing0=Zzzz press F5\n"
                           "Options0=Actv01Stop00OutO00\n"
                           "Name1=cc\nIncoming1=MID1903Cpp\nOutgoing1=MID1B001pp\n"
                           "Options1=Actv01Stop00OutO00\n"
                           "Name2=dump\nIncoming2=MID1903Cpp\nOutgoing2=MID1" +
                               sysEx + "\nOptions2=Actv01Stop00OutO00Dlay5:Millis\n";
    Recorder output;
    {
        Tr::OfflineTranslation translation(output);
        ASSERT_TRUE(translation.open(path));
        std::string failure;
        ASSERT_TRUE(translation.run({{7, {0x90, 0x3C, 0x40}}}, 1000, failure)) << failure;
        EXPECT_EQ(translation.now(), 12) << "the clock stops once nothing is pending";
    }
    std::remove(path.c_str());
    EXPECT_EQ(output.lines, (std::vector<std::string>{"7 MIDI 3 bytes 176..64",
                                                      "7 ACTION Unknown Action: Zzzz press F5",
                                                      "12 MIDI 3000 bytes 240..247"}));
}

} // namespace
