/*
 * Checks that SerialPortManager and SerialMIDIFactory read their ini sections (port aliases,
 * per-port configuration and the serial ports exposed as MIDI) and write them back byte for byte.
 * The ini text lives in a FakeFileSystem: the manager loads configuration and aliases, the factory
 * loads its section, and a refresh makes the plugged-in port findable. Entries that cannot be
 * parsed are reported through ReportedMessages and are still saved as their original text.
 */
#include "devices/SerialMIDIFactory.h"
#include "devices/SerialPort.h"
#include "devices/SerialPortManager.h"
#include "foundation/TIniFile.h"
#include "foundation/VOwnedList.h"
#include "platform/fake/FakeFileSystem.h"
#include "platform/fake/FakeSerialLines.h"

#include "../support/ReportedMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tr::TIniFile;

// Aliases (one mapped, one not), the configuration of a port that is not plugged in and one that
// is, and serial MIDI ports over an alias and over a port.
constexpr const char* kSettings =
    "[SerP Aliases]\nName0=Synth\nDevice0=ttyUSB0\nName1=Spare\n\n"
    "[SerP Config]\n0=<Device Name=\"ttyUSB0\"><Config BaudRate=\"31250\" DataBits=\"8\" "
    "Parity=\"none\" StopBits=\"0\"/></Device>\n1=<Device Name=\"/dev/ttyAMA0\"><Config "
    "BaudRate=\"9600\" DataBits=\"7\" Parity=\"even\" StopBits=\"2\" BufferSize=\"64\" "
    "Display=\"text\"/>"
    "</Device>\n\n"
    "[SerialMIDI]\nPorts=<SerialMIDI><Alias Name=\"Synth\" In=\"Y\" Out=\"Y\"/><Alias "
    "Name=\"Spare\" In=\"Y\" Out=\"N\"/><Device Name=\"/dev/ttyAMA0\" In=\"N\" "
    "Out=\"Y\"/></SerialMIDI>\n\n";

// Returns the names the factory enumerates for one direction, in enumeration order.
std::vector<std::string> midiPorts(Tr::SerialMIDIFactory& factory, bool isInput) {
    Vorn::VOwnedList<Tr::MidiDeviceDescriptor> list;
    factory.enumerate(isInput, list);
    std::vector<std::string> names;
    for (int i = 0; i < list.count(); ++i)
        names.push_back(list.get(i)->name.c_str());
    return names;
}

TEST(SerialSettingsTest, AliasesConfigurationAndMidiPortsRoundTripByteForByte) {
    Platform::FakeSerialLines lines;
    lines.addPort("ttyUSB0");
    Tr::SerialPortManager ports(lines);
    Tr::SerialMIDIFactory midi(ports, nullptr);
    Platform::FakeFileSystem files;
    files.setFile("/settings.ini", kSettings);
    {
        TIniFile ini("/settings.ini", files);
        ASSERT_TRUE(ini.load());
        ports.loadConfig(ini);
        ports.loadAliases(ini);
        midi.load(ini);
    }
    // ttyUSB0 is found only after refresh; /dev/ttyAMA0 has no line but exists because it was
    // configured.
    ports.refresh();
    auto* usb = static_cast<Tr::SerialPort*>(ports.find("ttyUSB0"));
    EXPECT_EQ(usb->settings().line.baudRate, 31250);
    EXPECT_EQ(static_cast<Tr::SerialPort*>(ports.find("/dev/ttyAMA0"))->settings().bufferSize, 64);
    EXPECT_EQ(ports.find("Synth")->aliasTarget(), usb);
    // An alias without a port is no MIDI port until it is mapped.
    EXPECT_EQ(midiPorts(midi, true), std::vector<std::string>{"Synth"});
    // Outputs are Synth and /dev/ttyAMA0 (In N, Out Y); Spare is left out because it has no port
    // and is not exposed for output.
    EXPECT_EQ(midiPorts(midi, false), (std::vector<std::string>{"Synth", "/dev/ttyAMA0"}));
    // Mapping Spare to a port makes it listed as an input and marks the factory changed.
    ports.assignAlias(ports.find("Spare"), usb);
    EXPECT_TRUE(midi.isChanged());
    EXPECT_EQ(midiPorts(midi, true), (std::vector<std::string>{"Synth", "Spare"}));
    // Unmapped again so the saved aliases match the original text.
    ports.assignAlias(ports.find("Spare"), nullptr);

    // Starts from the file's own text and overwrites the three sections, so equality shows each is
    // rewritten unchanged and in place.
    TIniFile saved("/settings.ini", files);
    ASSERT_TRUE(saved.load());
    ports.saveAliases(saved);
    ports.saveConfig(saved);
    midi.save(saved);
    EXPECT_EQ(saved.toText(), kSettings);

    // Nothing configured: no section.
    for (Tr::Device* device :
         {ports.find("Synth"), ports.find("Spare"), ports.find("/dev/ttyAMA0")})
        midi.setExposed(device, false, false);
    // With nothing exposed, saving removes the section the loaded file had.
    midi.save(saved);
    EXPECT_FALSE(saved.hasSection(Tr::SerialMIDIFactory::kSection));
}

TEST(SerialSettingsTest, AnUnreadableConfigurationEntryIsReportedAndKept) {
    Platform::FakeSerialLines lines;
    Tr::SerialPortManager ports(lines);
    TestSupport::ReportedMessages messages;
    TIniFile ini;
    ini.setValue("SerP Config", "0", "<Device Name=\"ttyS3\"><Config BaudRate=\"300\"");
    ini.setValue("SerP Config", "1", "<Device Name=\"ttyS4\"/>");
    ini.setValue("SerP Config", "2",
                 "<Device Name=\"ttyS5\"><Config BaudRate=\"1200\" DataBits=\"8\" "
                 "Parity=\"none\" StopBits=\"0\"/></Device>");
    ports.loadConfig(ini);
    // One report each for the cut-off entry and the entry without Config; ttyS5 is read.
    EXPECT_EQ(messages.lines().size(), 2u);
    TIniFile saved;
    ports.saveConfig(saved);
    // The readable entry is saved first as key 0, and the unreadable ones follow verbatim in their
    // original order.
    EXPECT_EQ(saved.toText(), "[SerP Config]\n0=<Device Name=\"ttyS5\"><Config BaudRate=\"1200\" "
                              "DataBits=\"8\" Parity=\"none\" StopBits=\"0\"/></Device>\n"
                              "1=<Device Name=\"ttyS3\"><Config BaudRate=\"300\"\n"
                              "2=<Device Name=\"ttyS4\"/>\n\n");
}

TEST(SerialSettingsTest, AnUnreadableSerialMidiSectionIsReportedAndKept) {
    Platform::FakeSerialLines lines;
    Tr::SerialPortManager ports(lines);
    Tr::SerialMIDIFactory midi(ports, nullptr);
    // One document cut short and one with the wrong root element.
    for (const char* value : {"<SerialMIDI><Alias Name=\"x\"", "<Other/>"}) {
        TestSupport::ReportedMessages messages;
        TIniFile ini;
        ini.setValue(Tr::SerialMIDIFactory::kSection, Tr::SerialMIDIFactory::kKey, value);
        midi.load(ini);
        ASSERT_EQ(messages.lines().size(), 1u) << value;
        EXPECT_NE(messages.lines()[0].find("cannot read the serial MIDI ports"), std::string::npos);
        TIniFile saved;
        // Whatever could not be read is saved back as the exact original text.
        midi.save(saved);
        EXPECT_EQ(
            std::string(saved.getValue(Tr::SerialMIDIFactory::kSection, Tr::SerialMIDIFactory::kKey)
                            .view()),
            value);
    }
    // Once a port is exposed, saving writes a fresh document, and the kept unreadable text is
    // gone.
    midi.setExposed(ports.createAlias("Synth", false), true, false);
    TIniFile chosen;
    midi.save(chosen);
    EXPECT_EQ(
        std::string(
            chosen.getValue(Tr::SerialMIDIFactory::kSection, Tr::SerialMIDIFactory::kKey).view()),
        "<SerialMIDI><Alias Name=\"Synth\" In=\"Y\" Out=\"N\"/></SerialMIDI>");
}

} // namespace
