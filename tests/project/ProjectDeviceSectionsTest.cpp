/*
 * Checks that loading a project written with the older device sections moves the serial port
 * aliases, serial port configuration and serial MIDI ports into the device settings. It also
 * checks for one warning per section and a saved project without those sections. loadAndSave
 * builds a fresh router, preset handler and project over the shared fake files, loads
 * "/older.crvp", saves to INI text and collects the messages. The test runs it with the port
 * present, with it absent, and then on the saved text itself. Each run must save the same text,
 * and the last must give no warnings.
 */
#include "devices/DeviceTypes.h"
#include "devices/SerialMIDIFactory.h"
#include "devices/SerialPort.h"
#include "devices/SerialPortManager.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TPresetHandler.h"
#include "foundation/ErrorMessageCollector.h"
#include "foundation/TIniFile.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MIDIRouter.h"
#include "platform/fake/FakeFileSystem.h"
#include "platform/fake/FakeSerialLines.h"
#include "project/RegisterAllActions.h"
#include "project/TProjectFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A project file as older versions wrote it: the serial port aliases, configuration and serial
// MIDI ports inside.
constexpr const char* kOlderProject =
    "[Project]\nVersion=2\n[Preset.0]\nName=Serial\nActive=1\nName0=frame\n"
    "Incoming0=SerP<Incoming Action=\"Serial Port\"><Message Type=\"Hexdump\" data=\"F0 %oo% "
    "F7\"/><PortAlias>Board</PortAlias></Incoming>\n"
    "Outgoing0=SerP<Outgoing Action=\"Serial Port\"><Message Type=\"ASCII\" data=\"ok\"/>"
    "<PortAlias>Board</PortAlias></Outgoing>\nOptions0=Actv01Stop00OutO00\n"
    "[SerP Aliases]\nName0=Board\nDevice0=COM7\n"
    "[SerP Config]\n0=<Device Name=\"COM7\"><Config BaudRate=\"31250\" DataBits=\"8\" "
    "Parity=\"none\" StopBits=\"0\"/></Device>\n"
    "[SerialMIDI]\nPorts=<SerialMIDI><Alias Name=\"Board\" In=\"Y\" Out=\"N\"/></SerialMIDI>\n";

// The saved project, and the loading messages, of a fresh load of the file.
struct Loaded {
    std::string saved;
    std::vector<std::string> messages;
};

// Each call builds its own router, handler and project, so nothing from an earlier load carries
// over through them.
Loaded loadAndSave(Platform::FakeFileSystem& files) {
    Tr::MIDIAliasManager aliases;
    Tr::MIDIRouter router{Tr::MIDIRouter::Options{&aliases, nullptr, false}};
    Tr::TGlobalTranslateParams globals;
    Tr::TPresetHandler handler{&globals};
    Tr::TProjectFile project{handler, &router, files};
    Vorn::ErrorMessageCollector errors;
    EXPECT_EQ(project.loadFromFile("/older.crvp", &errors, false), 1);
    Loaded loaded;
    Tr::TIniFile ini;
    project.saveToIni(ini);
    loaded.saved = ini.toText().c_str();
    for (const Vorn::VString& line : errors.messages())
        loaded.messages.push_back(line.c_str());
    return loaded;
}

TEST(ProjectDeviceSectionsTest, OlderDeviceSectionsAreReadOnceAndTheProjectNeverDependsOnPorts) {
    // The serial port translator in the file is read through the action registry, so the actions
    // are registered before any load.
    Tr::registerAllActions();
    Platform::FakeSerialLines lines;
    // addFactory hands back the manager as its base type; the cast relies on a SerialPortFactory
    // producing a SerialPortManager.
    auto* ports = static_cast<Tr::SerialPortManager*>(
        Tr::DeviceTypes::instance()->addFactory(std::make_unique<Tr::SerialPortFactory>(lines)));
    Tr::SerialMIDIFactory serialMidi(*ports, nullptr);
    Platform::FakeFileSystem files;
    files.setFile("/older.crvp", kOlderProject);

    // COM7 is plugged in and found by refresh before the load, so the configuration section has a
    // live device to apply to.
    lines.addPort("COM7");
    ports->refresh();
    const Loaded present = loadAndSave(files);
    // The warnings come as Config, Aliases, SerialMIDI, not in the order the sections appear in
    // the file.
    EXPECT_EQ(present.messages,
              (std::vector<std::string>{
                  "WARNING: Section SerP Config was read into the settings: device aliases and "
                  "configuration belong to the settings file now, and the project is saved "
                  "without it.",
                  "WARNING: Section SerP Aliases was read into the settings: device aliases and "
                  "configuration belong to the settings file now, and the project is saved "
                  "without it.",
                  "WARNING: Section SerialMIDI was read into the settings: device aliases and "
                  "configuration belong to the settings file now, and the project is saved "
                  "without it."}));
    // "Board" is exposed as an input port, following In="Y" of the serial MIDI section.
    EXPECT_TRUE(serialMidi.isExposed(ports->find("Board"), true));
    auto* com7 = dynamic_cast<Tr::SerialPort*>(ports->find("COM7"));
    ASSERT_TRUE(com7);
    EXPECT_EQ(com7->settings().line.baudRate, 31250);
    EXPECT_EQ(ports->find("Board")->aliasTarget(), com7);
    // The serial translator is written back; the device sections are not.
    EXPECT_NE(present.saved.find("Incoming0=SerP<Incoming Action=\"Serial Port\">"),
              std::string::npos);
    // No section starting with "[SerP" remains, which covers both the aliases and the
    // configuration sections.
    EXPECT_EQ(present.saved.find("[SerP"), std::string::npos) << present.saved;

    // Without the port, the same project gives the same file.
    lines.removePort("COM7");
    ports->refresh();
    // The device object outlives the unplugging, so the com7 pointer still holds and now reports
    // kUnplugged.
    EXPECT_EQ(com7->state(), Tr::Device::kUnplugged);
    EXPECT_EQ(loadAndSave(files).saved, present.saved);
    // Loading the saved text again finds no older sections, so it gives no warnings and saves the
    // same text.
    files.setFile("/older.crvp", present.saved);
    const Loaded again = loadAndSave(files);
    EXPECT_TRUE(again.messages.empty());
    EXPECT_EQ(again.saved, present.saved);
}

} // namespace
