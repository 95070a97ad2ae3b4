#include "MasterFixture.h"

#include "engine/TPresetHandler.h"

using namespace MasterTest;

namespace {

using Strings = std::vector<std::string>;

class TCVMasterTest : public MasterFixture {};

TEST_F(TCVMasterTest, AdvanceToSixRunsEachStageOnceInOrder) {
    Vorn::VStringList arguments;
    arguments.add("-noop");
    master->setCommandLineArgs(arguments);
    master->advanceTo(6);
    EXPECT_EQ(master->steps,
              (Strings{"start", "initialize", "commandLine", "readSettings", "startDevices"}));
    EXPECT_EQ(listener.take(), (Strings{"1", "2", "5", "6", "7"}));
    EXPECT_EQ(master->stage(), 5); // no project named: nothing to load

    master->advanceTo(6);
    master->advanceTo(3);
    EXPECT_EQ(master->steps.size(), 5u);
    EXPECT_TRUE(listener.take().empty());
}

} // namespace
