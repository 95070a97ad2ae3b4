// The settings file of the master: its name, reading with the backup fallback, saving with the
// numbered backups, import, export and autostart.
#include "project/TCVMaster.h"

#include "actions/ArgumentSplitter.h"
#include "devices/DeviceTypes.h"
#include "devices/SerialMIDIFactory.h"
#include "engine/RecordValue.h"
#include "foundation/TIniFile.h"
#include "foundation/VException.h"
#include "midi/MidiManager.h"
#include "midi/VMIDIFactory.h"
#include "midi/VMIDISettings.h"
#include "platform/Autostart.h"
#include "platform/FileSystem.h"
#include "platform/ProcessLauncher.h"
#include "platform/UserFolders.h"
#include "project/SettingsLocation.h"
#include "project/TSettingsFile.h"

namespace Tr {
namespace {

using Vorn::VString;

// The build suffix of the settings file name; empty in the default build.
const char* const kBuildSuffix = "";

const char* const kCurrent = "Current";
const char* const kCurrentProject = "CurrentProject";
const char* const kConfirmProjectDocs = "ConfirmProjectDocs";
const char* const kShowProjectDocs = "ShowProjectDocs";
const char* const kFirstTime = "FirstTime";
const char* const kVirtualMidiShortNames = "VirtualMidiShortNames";
const char* const kBlacklist = "ProjectDocs.Blacklist";
// The command that opens documents: a program and the arguments before the document.
const char* const kDocumentOpener = "DocumentOpener";

} // namespace

void TCVMaster::determineSettingsFilename() {
    Platform::UserFolders folders = Platform::systemUserFolders();
    folders.executablePath = executablePath().c_str();
    settingsFileName_ = locateSettingsFile(files(), folders, kBuildSuffix, "Corvane");
}

VString TCVMaster::getSettingsFilenameForReading() {
    if (startupRecord_ && !startupRecord_->settingsFile.isEmpty()) {
        settingsFileName_ = startupRecord_->settingsFile;
        startupRecord_->settingsFile = VString();
        log(VString::format("Using settings file from command line: %s", settingsFileName_.c_str()),
            3);
    }
    return settingsFileName_;
}

VString TCVMaster::getSettingsFilenameForWriting() {
    if (startupRecord_ && !startupRecord_->settingsFile.isEmpty())
        return startupRecord_->settingsFile;
    return settingsFileName_;
}

void TCVMaster::setSettingsFilename(const VString& fileName) {
    settingsFileName_ = fileName;
}

bool TCVMaster::readSettings() {
    advanceTo(4);
    if (stage() < 4)
        setStage(4);
    TIniFile ini(getSettingsFilenameForReading(), files());
    const bool valid = TSettingsFile(files()).read(ini);
    applySettings(ini);
    return valid;
}

void TCVMaster::applySettings(TIniFile& ini) {
    midiManager().loadSettings(ini);
    aliases().load(ini);
    deviceTypes().loadSettings(ini);
    if (serialMidi_)
        serialMidi_->load(ini);

    // Settings imported or read again while a project is loaded name no new file for it: the
    // next save of the project would otherwise overwrite that other file.
    const VString project = ini.getValue(kCurrent, kCurrentProject);
    if (!project.isEmpty() && stage() < 6)
        setProjectFileName(project);
    confirmDocs_ = ini.getBool(kCurrent, kConfirmProjectDocs, true);
    showDocs_ = ini.getBool(kCurrent, kShowProjectDocs, true);
    firstRun_ = ini.getValue(kCurrent, kFirstTime).isEmpty();
    virtualMidiShortNames_ = !ini.getValue(kCurrent, kVirtualMidiShortNames).isEmpty();
    documentOpener_ = ini.getValue(kCurrent, kDocumentOpener);
    std::vector<std::string> opener = splitArguments(documentOpener_);
    if (opener.empty())
        opener.push_back(Platform::ProcessLauncher::kDefaultOpener);
    launcher().setOpener(opener.front(),
                         std::vector<std::string>(opener.begin() + 1, opener.end()));
    if (VMIDIFactory* factory = VMIDIFactory::current()) {
        if (virtualMidiShortNames_)
            factory->setBaseName(VMIDIFactory::kShortBaseName);
        // An exact count from the command line takes the place of the stored one.
        const bool commandLineCount =
            startupVirtualMidi_.count >= 0 && !startupVirtualMidi_.atLeast;
        applyVirtualMidiSettings(ini, *factory, !commandLineCount);
    }
    applyStartupVirtualMidi();
    docsBlacklist_.clear();
    for (int n = 1;; ++n) {
        const VString key = VString::format("Project%d", n);
        if (!ini.hasKey(kBlacklist, key))
            break;
        docsBlacklist_.add(ini.getValue(kBlacklist, key));
    }
    notifyMasterListeners([](CVMasterListener& l) { l.settingsApplied(); });
}

void TCVMaster::applyStartupVirtualMidi() {
    const VirtualMidiRequest request = std::exchange(startupVirtualMidi_, VirtualMidiRequest());
    if (request.count < 0)
        return;
    if (VMIDIFactory* factory = VMIDIFactory::current())
        factory->setPortCountFromCommandLine(request.count, request.atLeast, silentState_ != 1);
}

void TCVMaster::storeSettings(TIniFile& ini) {
    midiManager().saveSettings(ini);
    aliases().save(ini, &midiManager());
    deviceTypes().saveSettings(ini);
    if (serialMidi_)
        serialMidi_->save(ini);
    if (const VMIDIFactory* factory = VMIDIFactory::current())
        storeVirtualMidiSettings(ini, *factory);

    // A project file that is missing for now (an unplugged drive) stays remembered.
    if (projectFileName().isEmpty())
        ini.removeKey(kCurrent, kCurrentProject);
    else if (files().isFile(projectFileName().c_str()))
        // A relative name would lead elsewhere once the program starts in another folder.
        ini.setValue(kCurrent, kCurrentProject,
                     VString(files().absolutePath(projectFileName().c_str())));
    ini.setBool(kCurrent, kConfirmProjectDocs, confirmDocs_);
    ini.setBool(kCurrent, kShowProjectDocs, showDocs_);
    if (documentOpener_.isEmpty())
        ini.removeKey(kCurrent, kDocumentOpener);
    else
        ini.setValue(kCurrent, kDocumentOpener, encodeRecordValue(documentOpener_));
    // The first save stamps the first run; later saves keep that stamp. Every key is set again,
    // so each save writes them in the same order.
    VString firstTime = ini.getValue(kCurrent, kFirstTime);
    if (firstTime.isEmpty())
        firstTime = VString::nowAsText();
    ini.setValue(kCurrent, kFirstTime, firstTime);
    ini.removeSection(kBlacklist);
    for (int n = 0; n < docsBlacklist_.count(); ++n)
        ini.setValue(kBlacklist, VString::format("Project%d", n + 1), docsBlacklist_.get(n));
    notifyMasterListeners([](CVMasterListener& l) { l.settingsStored(); });
}

bool TCVMaster::saveSettings(bool force) {
    if (stage() < 4) {
        reportError("cannot save settings, because not yet loaded.");
        return false;
    }
    TIniFile ini(getSettingsFilenameForWriting(), files());
    // Sections of other versions survive. Only a regular file is read: a device such as
    // /dev/zero never ends.
    if (files().isFile(ini.fileName().c_str()))
        ini.load();
    storeSettings(ini);
    const TSettingsFile::SaveResult saved = TSettingsFile(files()).save(ini, force);
    if (saved == TSettingsFile::kNotWritten)
        throw Vorn::VException("cannot write file");
    if (saved == TSettingsFile::kBackupFailed)
        reportError("cannot create settings file backup.");
    else if (force)
        log("created settings file backup.", 0);
    if (TLogFile* logFile = masterLog().logFile()) {
        Platform::FileStatus status;
        if (files().status(ini.fileName().c_str(), status))
            logFile->append(VString::format("save settings OK: last modified=%s  filesize=%lld   "
                                            "filename:%s",
                                            VString::timeAsText(status.modifiedSeconds).c_str(),
                                            static_cast<long long>(status.size),
                                            ini.fileName().c_str())
                                .c_str());
    }
    return true;
}

void TCVMaster::saveDeviceAliases(const DeviceManager& manager) {
    if (stage() < 4 || !options_.useSettingsFile)
        return;
    TIniFile ini(getSettingsFilenameForWriting(), files());
    if (files().isFile(ini.fileName().c_str()))
        ini.load();
    manager.saveAliases(ini);
    if (!ini.save())
        reportError("Error writing settings file.");
}

void TCVMaster::importSettings(const VString& fileName) {
    TIniFile ini(fileName, files());
    if (!ini.load()) {
        reportError(VString::format("Error loading settings from file: %s.", fileName.c_str()));
        return;
    }
    applySettings(ini);
    log(VString::format("Settings loaded successfully from %s.", fileName.c_str()), 3);
}

void TCVMaster::exportSettings(const VString& fileName) {
    TIniFile ini(fileName, files());
    if (files().isFile(fileName.c_str()))
        ini.load(); // sections of other programs survive
    storeSettings(ini);
    if (ini.save())
        log(VString::format("Settings saved successfully to %s.", fileName.c_str()), 3);
    else
        reportError(VString::format("Error saving settings to file: %s.", fileName.c_str()));
}

Platform::Autostart& TCVMaster::autostart() {
    if (options_.autostart)
        return *options_.autostart;
    if (!ownAutostart_)
        ownAutostart_ = Platform::systemAutostart("corvane");
    return *ownAutostart_;
}

bool TCVMaster::isAutostart() {
    if (autostartCache_ < 0)
        autostartCache_ = autostart().isInstalled() ? 1 : 0;
    return autostartCache_ == 1;
}

bool TCVMaster::setAutostart(bool on) {
    const VString name = applicationName();
    if (on) {
        if (executablePath().isEmpty()) {
            reportError(VString::format("Internal error: cannot get executable filename.%s", ""));
            return isAutostart() == on;
        }
        // The command-line program starts in its run mode, which opens the project the
        // settings name; any other program is started as it is.
        std::vector<std::string> command{executablePath().c_str()};
        if (VString(executablePath()).substring(executablePath().lastIndexOf('/') + 1) == "corvane")
            command.push_back("run");
        if (autostart().install(command))
            log(VString::format("Successfully installed autostart of %s", name.c_str()), 3);
        else
            reportError(VString::format("Error installing autostart for '%s'!", name.c_str()));
    } else {
        if (autostart().uninstall())
            log(VString::format("Successfully uninstalled '%s'.", name.c_str()), 3);
        else
            reportError(VString::format("Error uninstalling '%s'!", name.c_str()));
    }
    autostartCache_ = autostart().isInstalled() ? 1 : 0;
    return (autostartCache_ == 1) == on;
}

} // namespace Tr
