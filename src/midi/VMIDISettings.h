#pragma once

namespace Tr {

class TIniFile;
class VMIDIFactory;

// The virtual ports in the settings file: section "VMIDI", keys "Count" (the number of ports)
// and "BaseName" (what their names are made of). The ports live only while the engine runs, so
// start-up makes them again from these.

constexpr const char* kVMIDISection = "VMIDI";

// Writes the number of ports (VMIDIFactory::wantedPortCount) and the base name.
void storeVirtualMidiSettings(TIniFile& ini, const VMIDIFactory& factory);

// Takes the base name (when the key is there) and, with withCount, makes the number of ports
// the stored count, without asking (numbered from 2 ports on, as from the command line). A count
// outside 0-9 is reported ("Requested number of virtual MIDI ports %d out of range.") and changes
// nothing. No section: nothing happens. False when the ports could not be made.
bool applyVirtualMidiSettings(const TIniFile& ini, VMIDIFactory& factory, bool withCount = true);

} // namespace Tr
