/*
 * Checks that the master's lifecycle steps reach a TMBEventQueue as kMaster records. The steps are
 * advancing, opening and closing a project, the settings and host notifications, and shutdown.
 * Each record carries the step's sub-type in its second field, and project steps also carry the
 * file path as text.
 */
#include "../project/MasterFixture.h"

#include "host/TMBEventQueue.h"

using namespace MasterTest;

namespace {

class MasterEventQueueTest : public MasterFixture {};

// The master's steps reach the event queue as type-27 records, the project steps with the
// project's file name as text.
TEST_F(MasterEventQueueTest, MasterNotificationsBecomeTypeTwentySevenRecords) {
    files.setFile("/p/song.crvp", "[Project]\nVersion=2\n[Preset.0]\nName=Main\nActive=1\n");
    Tr::TMBEventQueue queue;
    ASSERT_TRUE(queue.setEventTypeEnabled(Tr::TMBEventQueue::kMaster, true));

    master->advanceTo(6);
    ASSERT_TRUE(master->openProjectFile("/p/song.crvp", false, true));
    master->closeProject();
    // The settings and other notifiers' slots.
    Tr::notifyMasterListeners([](Tr::CVMasterListener& l) { l.settingsApplied(); });
    Tr::notifyMasterListeners([](Tr::CVMasterListener& l) { l.settingsStored(); });
    Tr::notifyMasterListeners([](Tr::CVMasterListener& l) { l.hostNotification3(); });
    master->shutdown();

    std::vector<std::string> records;
    Tr::TMBEventQueue::Event event;
    while (queue.getLogEvent(event)) {
        // A new queue also has error records (type 1) enabled, so only the master's type is kept.
        if (event.fields[0] != Tr::TMBEventQueue::kMaster)
            continue;
        // Sub-type plus any text after a space, so each record compares as one string.
        records.push_back(std::to_string(event.fields[1]) +
                          (event.text.isEmpty() ? "" : " " + str(event.text)));
    }
    EXPECT_EQ(records, (std::vector<std::string>{"0", "1", "4 /p/song.crvp", "5 /p/song.crvp",
                                                 "6 /p/song.crvp", "7", "3", "8", "2", "9", "10"}));
}

} // namespace
