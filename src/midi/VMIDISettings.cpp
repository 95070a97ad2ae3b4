#include "midi/VMIDISettings.h"

#include "foundation/ErrorMessages.h"
#include "foundation/TIniFile.h"
#include "midi/VMIDIFactory.h"

namespace Tr {

void storeVirtualMidiSettings(TIniFile& ini, const VMIDIFactory& factory) {
    ini.setInt(kVMIDISection, "Count", factory.wantedPortCount());
    ini.setValue(kVMIDISection, "BaseName", Vorn::VString(std::string_view(factory.baseName())));
}

bool applyVirtualMidiSettings(const TIniFile& ini, VMIDIFactory& factory, bool withCount) {
    if (!ini.hasSection(kVMIDISection))
        return true;
    if (ini.hasKey(kVMIDISection, "BaseName"))
        factory.setBaseName(std::string(ini.getValue(kVMIDISection, "BaseName").view()));
    if (!withCount)
        return true;
    const int count = ini.getInt(kVMIDISection, "Count", 0);
    if (count < 0 || count > VMIDIFactory::kMaxPortCount) {
        Vorn::reportWarning("Requested number of virtual MIDI ports %d out of range.", count);
        return false;
    }
    return factory.setPortCountFromCommandLine(count, false, false);
}

} // namespace Tr
