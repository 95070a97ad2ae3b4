// The settings file of the master: its name, reading with the backup fallback, saving with the
// numbered backups, import, export and autostart. Minimal bodies: the stage bookkeeping only.
#include "project/TCVMaster.h"

namespace Tr {

using Vorn::VString;

void TCVMaster::determineSettingsFilename() {}

VString TCVMaster::getSettingsFilenameForReading() {
    return settingsFileName_;
}

VString TCVMaster::getSettingsFilenameForWriting() {
    return settingsFileName_;
}

void TCVMaster::setSettingsFilename(const VString& fileName) {
    settingsFileName_ = fileName;
}

bool TCVMaster::readSettings() {
    advanceTo(4);
    if (stage() < 4)
        setStage(4);
    notifyMasterListeners([](CVMasterListener& l) { l.settingsApplied(); });
    return false;
}

void TCVMaster::applySettings(TIniFile& /*ini*/) {}

bool TCVMaster::saveSettings(bool /*force*/) {
    return stage() >= 4;
}

void TCVMaster::storeSettings(TIniFile& /*ini*/) {}

void TCVMaster::importSettings(const VString& /*fileName*/) {}

void TCVMaster::exportSettings(const VString& /*fileName*/) {}

bool TCVMaster::isAutostart() {
    return false;
}

bool TCVMaster::setAutostart(bool on) {
    return !on;
}

} // namespace Tr
