// Arbitrary bytes as the settings file (and as its first backup): reading falls back and applies
// what it can, and the next save writes a file that reads back as valid.
#include "FuzzMaster.h"
#include "foundation/VException.h"
#include "project/TSettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::FuzzMaster fuzz;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = FuzzSupport::FuzzMaster::kSettingsFile;
    fuzz.files.setFile(file, bytes);
    if (size % 2)
        fuzz.files.setFile(Tr::TSettingsFile::backupName(file.c_str(), 1).c_str(), bytes);
    fuzz.master->advanceTo(4);
    fuzz.master->readSettings();
    fuzz.master->advanceTo(6);
    try {
        fuzz.master->saveSettings(true);
    } catch (const Vorn::VException&) {
        std::abort(); // the fake disk never refuses
    }
    Tr::TIniFile again(file.c_str(), fuzz.files);
    if (!Tr::TSettingsFile(fuzz.files).read(again))
        std::abort();
    return 0;
}
