/*
 * Drives the application core through numbered stages. start (1) picks the project and settings
 * names, and initialize (2) wires the engine to MIDI, keystroke and serial sources. The next
 * stages are command-line processing (3), settings (4), opened devices (5) and a loaded project
 * (6), then shutdown. advanceTo runs every missing earlier stage in order, so any entry point may
 * be called first. Loading a project marks the MIDI aliases it references, binds unbound ones to
 * ports by name, and opens or closes ports to match; alias-manager callbacks repeat that as ports
 * appear.
 */
#include "project/TCVMaster.h"

#include "foundation/VException.h"

#include "actions/GlobalKeystrokeHookManager.h"
#include "devices/DeviceTypes.h"
#include "devices/SerialEngineLink.h"
#include "devices/SerialMIDIFactory.h"
#include "devices/SerialPortManager.h"
#include "engine/TPresetHandler.h"
#include "engine/TTTManager.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "foundation/VRWLock.h"
#include "midi/MIDIRouter.h"
#include "midi/MidiManager.h"
#include "midi/TTransMidiAction.h"
#include "midi/VMIDIFactory.h"
#include "platform/FileSystem.h"
#include "platform/ProcessLauncher.h"
#include "platform/ProgramPath.h"
#include "project/RegisterAllActions.h"
#include "project/TProjectFile.h"

#include <algorithm>
#include <atomic>

namespace Tr {

using Vorn::VString;

namespace {

// Set at the end of construction and cleared by a destructor only while it still points at that
// object, so destroying an older master never clears a newer one.
std::atomic<TCVMaster*> currentMaster{nullptr};

// The name after the last '/'.
VString baseName(const VString& path) {
    return path.substring(path.lastIndexOf('/') + 1);
}

// Port names that differ only in carrying the older product name in place of the current one
// name the same port.
bool samePortName(const VString& a, const VString& b) {
    // Compares ignoring case, first as given, then with a leading legacy product name replaced by
    // the current one in both. With legacy L and current C, "L Port 1" and "c port 1" match.
    if (a.equals(b, true))
        return true;
    const VString current(TCVMaster::kProductName);
    const VString legacy(TCVMaster::kLegacyProductName);
    auto modernised = [&](const VString& name) {
        return name.startsWith(legacy, true) ? current + name.substring(legacy.length()) : name;
    };
    return modernised(a).equals(modernised(b), true);
}

} // namespace

TCVMaster* TCVMaster::instance() {
    return currentMaster.load();
}

TCVMaster::TCVMaster() : TCVMaster(Options()) {}

// Each service in Options falls back to its process-wide instance when null, so any of them can be
// substituted.
TCVMaster::TCVMaster(const Options& options)
    : options_(options), masterLog_(options.console),
      midiManager_(options.midiManager ? options.midiManager : MidiManager::instance()),
      aliases_(&midiManager_->aliases()),
      router_(options.router ? options.router : MIDIRouter::instance()),
      deviceTypes_(DeviceTypes::instance()),
      files_(options.files ? options.files : &Platform::systemFileSystem()),
      launcher_(options.launcher ? options.launcher : &Platform::systemProcessLauncher()),
      projectOpener_([this](const VString& fileName) { openProjectFile(fileName, false, true); }) {
    // An empty executable path in Options means the platform's own path is used.
    executablePath_ = options.executablePath.isEmpty() ? VString(Platform::executablePath())
                                                       : options.executablePath;
    // The virtual port factory starts out with the product's client and base names; the settings
    // choose the short base name.
    if (options.virtualMidi && options.dialogs) {
        virtualPorts_ = std::make_unique<VMIDIFactory>(options.virtualMidi, *options.dialogs);
        virtualPorts_->setClientName(kLegacyProductName);
        virtualPorts_->setBaseNames(VMIDIFactory::kShortBaseName, kProductName);
        midiManager_->addFactory(virtualPorts_.get());
    }
    aliases_->addProductNamePair(kProductName, kLegacyProductName);
    registerAllActions();
    engine_ = std::make_unique<TTransEngine>(options.engine);
    engine_->globals().setProjectOpener(this);
    if (options.serialLines) {
        // An already registered serial port manager is reused; otherwise one is added to the
        // device registry from the given serial lines.
        serialPorts_ = SerialPortManager::registered();
        if (!serialPorts_)
            serialPorts_ = static_cast<SerialPortManager*>(deviceTypes_->addFactory(
                std::make_unique<SerialPortFactory>(*options.serialLines)));
        // The link and the serial MIDI factory exist only with serial lines, so later uses check
        // serialPorts_ or serialMidi_ first.
        serialLink_ = std::make_unique<SerialEngineLink>(*engine_, engine_->globals());
        serialMidi_ = std::make_unique<SerialMIDIFactory>(*serialPorts_, midiManager_);
        midiManager_->addFactory(serialMidi_.get());
    }
    projectFile_ = std::make_unique<TProjectFile>(engine_->presetHandler(), router_, *files_);
    // Published last, after every member is built.
    currentMaster.store(this);
}

TCVMaster::~TCVMaster() {
    // Shutdown runs first, saving settings and closing ports while the engine still exists. The
    // second unwireListeners only repeats checks, since both flags are already false.
    shutdown();
    Vorn::removeErrorCallback(this);
    unwireListeners();
    TCVMaster* self = this;
    currentMaster.compare_exchange_strong(self, nullptr);
    log(applicationName_ + " exit.", TMasterLog::kNormal);
}

// ---- stages ----------------------------------------------------------------------------------

bool TCVMaster::start() {
    // Repeated calls do nothing once stage 1 is reached.
    if (stage_ >= 1)
        return true;
    log(applicationName_ + " start.", TMasterLog::kNormal);
    Vorn::addErrorCallback(this);
    // When no project name is set yet, a project file at the executable's path with the project
    // extension becomes the project name, provided it exists.
    const VString defaultProject = executablePath_.changeExtension(kProjectExtension);
    if (projectFileName_.isEmpty() && !executablePath_.isEmpty() &&
        files_->isFile(defaultProject.c_str()))
        setProjectFileName(defaultProject);
    determineSettingsFilename();
    stage_ = 1;
    return true;
}

// Brings the master up to just below the requested stage, leaving that stage to the caller. From
// stage 0, advanceTo(6) runs start, initialize, processCommandLine, readSettings and startDevices
// in that order.
void TCVMaster::advanceTo(int stage) {
    if (stage_ >= kStageShutDown)
        return;
    // Asking for shutdown only saves settings. That happens only after stage 4, without -close,
    // and with a settings file in use; shutdown() sets the stage itself.
    if (stage >= kStageShutDown) {
        if (stage_ >= 4 && !hasCloseParameter() && options_.useSettingsFile) {
            // Shutdown goes on when the disk refuses the settings (often inside a destructor).
            try {
                saveSettings(true);
            } catch (const Vorn::VException& error) {
                reportError(error.what());
            }
        }
        return;
    }
    // Each check reads stage_ again, since every stage method advances it.
    if (stage > 1 && stage_ < 1)
        start();
    if (stage > 2 && stage_ < 2)
        initialize();
    if (stage > 3 && stage_ < 3)
        processCommandLine();
    if (stage > 4 && stage_ < 4) {
        if (options_.useSettingsFile) {
            readSettings();
        } else {
            // Without a settings file, stage 4 is set directly and the startup virtual MIDI ports
            // are applied here.
            stage_ = 4;
            applyStartupVirtualMidi();
        }
    }
    if (stage > 5 && stage_ < 5)
        startDevices();
}

bool TCVMaster::initialize() {
    if (stage_ >= 2)
        return true;
    advanceTo(2);
    // Output flags are pushed before listeners are wired. Master listeners hear initialized only
    // after stage 2 is set.
    outputFlagsChanged();
    wireListeners();
    stage_ = 2;
    notifyMasterListeners([](CVMasterListener& l) { l.initialized(); });
    return true;
}

void TCVMaster::processCommandLine() {
    advanceTo(3);
    if (commandLineArgs_.count() > 0) {
        Vorn::VStringList arguments;
        // The application name goes first, as argument 0. Every argument still in the list after
        // parsing, from index 1 on, is logged as unknown.
        arguments.add(applicationName_);
        for (int i = 0; i < commandLineArgs_.count(); ++i)
            arguments.add(commandLineArgs_.get(i));
        parseCommandLine(arguments);
        for (int i = 1; i < arguments.count(); ++i)
            log(VString::format("Unknown parameter: %s", arguments.get(i).c_str()),
                TMasterLog::kError);
    }
    // A later call through applyCommandLine may find a higher stage; it is never lowered.
    if (stage_ < 3)
        stage_ = 3;
}

void TCVMaster::applyCommandLine(const Vorn::VStringList& arguments) {
    commandLineArgs_ = arguments;
    processCommandLine();
}

void TCVMaster::openDevices(bool withMidi) {
    // Does nothing with a -close argument or once devices are open.
    if (hasCloseParameter() || stage_ >= 5)
        return;
    advanceTo(5);
    notifyMasterListeners([](CVMasterListener& l) { l.devicesOpening(); });
    // MIDI is started only when asked for and currently stopped.
    if (withMidi && midiManager_->isStopped())
        midiManager_->start();
    deviceTypes_->activateAll();
    // The alias listener is added only once. From then on, alias changes reach
    // openPortsOfNewlyBoundAliases.
    if (!aliasListening_) {
        aliases_->addListener(this);
        aliasListening_ = true;
    }
    stage_ = 5;
    notifyMasterListeners([](CVMasterListener& l) { l.devicesOpened(); });
}

void TCVMaster::startDevices() {
    openDevices(true);
}

void TCVMaster::wireListeners() {
    // wired_ keeps repeated calls from registering twice; unwireListeners undoes each step and
    // clears it.
    if (wired_)
        return;
    engine_->presetHandler().addRawListener(this);
    midiManager_->addDeviceControlListener(this);
    midiManager_->connectEngine(engine_.get());
    GlobalKeystrokeHookManager::instance().connect(engine_.get());
    if (serialPorts_)
        serialPorts_->setDataSink(serialLink_.get());
    wired_ = true;
}

void TCVMaster::unwireListeners() {
    // The alias manager first: a port appearing now must not reopen anything.
    if (aliasListening_) {
        aliases_->removeListener(this);
        aliasListening_ = false;
    }
    if (!wired_)
        return;
    midiManager_->removeDeviceControlListener(this);
    midiManager_->connectEngine(nullptr);
    // Before the engine goes: no captured key may reach it, and no key it pressed stays down.
    GlobalKeystrokeHookManager::instance().disconnect(engine_.get());
    if (serialPorts_)
        serialPorts_->setDataSink(nullptr);
    if (engine_)
        engine_->presetHandler().removeRawListener(this);
    wired_ = false;
}

void TCVMaster::shutdown() {
    // Returns at once when stage_ is already past 6.
    if (stage_ > 6)
        return;
    projectOpener_.stop();
    unwireListeners();
    {
        Vorn::ScopedLock hold(&lock_);
        // Set under lock_, which openPortsOfNewlyBoundAliases also holds while checking it. A port
        // that appears after this point is no longer opened.
        shuttingDown_ = true;
    }
    // Saves settings while the engine still exists, subject to advanceTo's conditions.
    advanceTo(kStageShutDown);
    TTTManager::instance().stopAllTimers();
    notifyMasterListeners([](CVMasterListener& l) { l.shutdownBegins(); });
    // Closes every entry of one direction, then of the other, from the last slot down to 0.
    for (int slot = midiManager_->entryCount(false) - 1; slot >= 0; --slot)
        midiManager_->close(slot, false, true);
    for (int slot = midiManager_->entryCount(true) - 1; slot >= 0; --slot)
        midiManager_->close(slot, true, true);
    aliasPorts_.clear();
    deviceTypes_->deactivateAll();
    // The serial MIDI kind lists devices of the device registry, which the teardown of the
    // process's singletons may destroy before the master: it goes now, its ports closed above.
    if (serialMidi_) {
        midiManager_->removeFactory(serialMidi_.get());
        serialMidi_.reset();
    }
    // The project file was built on the engine's preset handler, so it goes before the engine.
    projectFile_.reset();
    engine_.reset();
    startupRecord_.reset();
    stage_ = kStageShutDown;
    notifyMasterListeners([](CVMasterListener& l) { l.shutdownEnded(); });
}

// ---- logging and questions -------------------------------------------------------------------

void TCVMaster::log(const VString& text, int level) {
    masterLog_.log(text, level);
}

void TCVMaster::setVerbose(bool on) {
    verbose_ = on;
    masterLog_.setVerbose(on);
    outputFlagsChanged();
}

void TCVMaster::setDebugOutput(bool on) {
    debugOutput_ = on;
    masterLog_.setDebugOutput(on);
    outputFlagsChanged();
}

void TCVMaster::setTimeStamps(bool on) {
    timeStamps_ = on;
    masterLog_.setTimeStamps(on);
}

// Always answers 0, which callers take as a no. openCloseDevsAccordingToUsedAliases, for example,
// then opens none of the ports it asked about.
int TCVMaster::askQuestion(const VString& /*text*/) {
    return 0;
}

int TCVMaster::askQuestionWithCheckbox(const VString& /*text*/, const VString& /*checkboxText*/,
                                       bool& /*checked*/) {
    return 0;
}

void TCVMaster::reportWarning(const VString& /*text*/) {}

void TCVMaster::reportError(const VString& text) {
    Vorn::reportError("%s", text.c_str());
}

// Errors and warnings both reach the log at error level. A prefix is added unless the text already
// holds the word, ignoring case: a warning "port busy" logs "WARNING: port busy", while "Warning:
// port busy" logs as it is. Other levels are dropped.
void TCVMaster::message(int level, const VString& text) {
    switch (level) {
    case Vorn::kLevelError:
        log(text.indexOf("error", 0, true) >= 0 ? text : VString("ERROR: ") + text,
            TMasterLog::kError);
        break;
    case Vorn::kLevelWarning:
        log(text.indexOf("warning", 0, true) >= 0 ? text : VString("WARNING: ") + text,
            TMasterLog::kError);
        break;
    case Vorn::kLevelInfo:
        log(text, TMasterLog::kNormal);
        break;
    default:
        break;
    }
}

void TCVMaster::message(int /*slot*/, bool /*isInput*/, const VString& text) {
    // The slot and direction are ignored; the text is reported as information.
    Vorn::reportInfo("%s", text.c_str());
}

void TCVMaster::problem(int /*slot*/, bool /*isInput*/, Vorn::ErrorLevel level,
                        const VString& text) {
    // Any level other than a warning is reported as an error.
    if (level == Vorn::kLevelWarning)
        Vorn::reportWarning("%s", text.c_str());
    else
        Vorn::reportError("%s", text.c_str());
}

// ---- projects --------------------------------------------------------------------------------

std::unique_ptr<TCVMaster::StartupRecord> TCVMaster::createStartupRecord() {
    return std::make_unique<StartupRecord>();
}

bool TCVMaster::openProjectFile(const VString& fileName, bool append, bool startAfterLoading) {
    if (!startupRecord_)
        startupRecord_ = createStartupRecord();
    // The name travels through the startup record, because openProject prefers that name over
    // projectFileName_ and clears it once used.
    startupRecord_->projectFile = fileName;
    return openProject(append, VString(), startAfterLoading, false);
}

bool TCVMaster::openProjectFromAction(const VString& fileName) {
    // Queued on projectOpener_, which calls openProjectFile with startAfterLoading later. Returns
    // whether the post was accepted.
    return projectOpener_.post(fileName);
}

VString TCVMaster::currentProjectFile() const {
    // projectFileName_ is written under projectFileLock_ in setProjectFileName, and read here
    // under the same lock.
    std::lock_guard<std::mutex> hold(projectFileLock_);
    return projectFileName_;
}

void TCVMaster::setProjectFileName(const VString& fileName) {
    std::lock_guard<std::mutex> hold(projectFileLock_);
    projectFileName_ = fileName;
}

// Brings devices up, then takes the pending startup-record name, falling back to projectFileName_.
// The engine is reset and, unless appending, the presets are cleared before loading. Aliases are
// then re-marked and bound, ports are opened to match, and stage 6 is set. An exception before
// stage 6 leaves stage 5: listeners still hear projectLoaded, and the result is false.
bool TCVMaster::openProject(bool append, const VString& /*unused*/, bool startAfterLoading,
                            bool docsShown) {
    advanceTo(6);
    if (stage_ >= kStageShutDown)
        return false;
    VString fileName = projectFileName_;
    if (startupRecord_ && !startupRecord_->projectFile.isEmpty()) {
        fileName = startupRecord_->projectFile;
        startupRecord_->projectFile = VString();
    }
    if (fileName.isEmpty())
        return false;
    // A file that is not there leaves the open project, its stage and its name as they were.
    if (!files_->isFile(fileName.c_str())) {
        reportError(VString::format("ERROR: Project file does not exist: \n%s", fileName.c_str()));
        return false;
    }
    // Lowered to 5 for the load, so startProject refuses until the load completes.
    stage_ = 5;
    setProjectFileName(fileName);
    // Reset from the argument on each load, so startProject shows documents once per loaded
    // project.
    docsShownForProject_ = docsShown;
    try {
        engine_->reset();
        if (!append)
            engine_->presetHandler().clearPresets();
        notifyMasterListeners([&](CVMasterListener& l) { l.projectLoading(fileName); });
        projectFile_->loadFromFile(fileName, this, append);
        log(VString::format("Loaded Project file: %s", baseName(fileName).c_str()),
            TMasterLog::kNormal);
        // used is filled only in passing. The result that matters is the kReferenced flag, which
        // resolveProjectAliases and the port reconciliation read.
        MIDIAliasList used;
        markAliasesUsedInProject(used);
        resolveProjectAliases();
        openCloseDevsAccordingToUsedAliases(false);
        stage_ = 6;
        notifyMasterListeners([&](CVMasterListener& l) { l.projectLoaded(fileName); });
        if (startAfterLoading)
            startProject(VString(), false);
    } catch (const std::exception& e) {
        reportError(e.what());
        notifyMasterListeners([&](CVMasterListener& l) { l.projectLoaded(fileName); });
    }
    return stage_ == 6;
}

bool TCVMaster::isProjectNonEmpty() {
    return engine_ && engine_->presetHandler().presetCount() > 0;
}

void TCVMaster::startEngine() {
    TPresetHandler& handler = engine_->presetHandler();
    engine_->reset();
    // Each preset's active state is restored from its setting in the file before handlers hear
    // that the project opened.
    for (int i = 0; i < handler.presetCount(); ++i)
        if (TTransList* preset = handler.preset(i))
            preset->setActive(preset->activeInFile());
    handler.notifyProjectOpened();
}

bool TCVMaster::startProject(const VString& fileName, bool quiet) {
    // Requires a loaded project (stage 6) and no -close argument. Deferred device work is stopped
    // before the engine starts.
    if (hasCloseParameter() || stage_ != 6)
        return false;
    deviceTypes_->stopDeferred();
    startEngine();
    // An empty fileName reports the current project name to listeners.
    const VString started = fileName.isEmpty() ? projectFileName_ : fileName;
    if (!quiet)
        notifyMasterListeners([&](CVMasterListener& l) { l.projectStarted(started); });
    if (showDocs_ && !docsShownForProject_) {
        showProjectDocs(confirmDocs_, false);
        docsShownForProject_ = true;
    }
    return true;
}

void TCVMaster::restartProject() {
    startProject(VString(), false);
}

void TCVMaster::closeProject() {
    // Does nothing once the engine is gone, which happens after shutdown.
    if (!engine_)
        return;
    TPresetHandler& handler = engine_->presetHandler();
    if (!projectFileName_.isEmpty() || handler.presetCount() > 0)
        log("Closing project.", TMasterLog::kVerbose);
    setProjectFileName(VString());
    // What the file brought besides its presets goes with them: routes, default ports and
    // properties, so that a closed project holds no port open.
    router_->removeAllRoutes();
    handler.setDefaultInPorts(VString());
    handler.setDefaultOutPorts(VString());
    projectFile_->properties() = TProjectProperties();
    handler.clearPresets();
    handler.notifyProjectReset();
}

bool TCVMaster::saveProject(const VString& fileName) {
    if (!projectFile_)
        return false;
    // An empty argument saves to the current name. The name changes only after a successful save.
    const VString target = fileName.isEmpty() ? projectFileName_ : fileName;
    if (target.isEmpty())
        return false;
    if (!projectFile_->saveToFile(target, this))
        return false;
    setProjectFileName(target);
    return true;
}

void TCVMaster::projectReset(TPresetHandler* /*handler*/) {
    // Acts only between stage 5 and shutdown. Dropping to stage 5 makes startProject refuse until
    // a project loads again; ports are then reconciled with the new alias usage before deferred
    // device work resumes.
    if (stage_ < 5 || stage_ >= kStageShutDown)
        return;
    stage_ = 5;
    MIDIAliasList used;
    markAliasesUsedInProject(used);
    resolveProjectAliases();
    openCloseDevsAccordingToUsedAliases(false);
    deviceTypes_->runDeferred();
    notifyMasterListeners([](CVMasterListener& l) { l.projectClosed(); });
    // "Project closed." is logged only when no file name is set, as after closeProject cleared it.
    if (projectFileName_.isEmpty())
        engine_->globals().logMessage("Project closed.");
}

// ---- aliases and ports -----------------------------------------------------------------------

void TCVMaster::collectUsedAliases(MIDIAliasList& list) {
    // Reads only flags: aliases that have a type and carry kReferenced, as the last
    // markAliasesUsedInProject left them.
    list.clear();
    Vorn::ScopedLock hold(&aliases_->lock());
    for (MIDIAlias* alias : aliases_->all())
        if (alias->type() != MIDIAlias::kNone && alias->hasFlag(MIDIAlias::kReferenced))
            list.add(alias);
}

// Clears kReferenced on every alias, then gathers the aliases named by the handler's and each
// preset's default ports, by each translator's MIDI actions and by every route, and flags exactly
// those. The presets are read under the preset read lock. The alias lock is taken only to clear
// and to set flags, not while presets are read.
void TCVMaster::markAliasesUsedInProject(MIDIAliasList& list) {
    list.clear();
    {
        Vorn::ScopedLock hold(&aliases_->lock());
        for (MIDIAlias* alias : aliases_->all())
            alias->clearFlags(MIDIAlias::kReferenced);
    }
    auto addPorts = [&](const VString& text, int type) {
        if (text.isEmpty())
            return;
        MIDIAliasList ports;
        try {
            ports.readCompact(text, 0, type, true, aliases_);
        } catch (const std::exception&) {
            // A damaged stored list names what it could read; the loader reported the rest.
        }
        for (MIDIAlias* alias : ports)
            list.add(alias);
    };
    TPresetHandler& handler = engine_->presetHandler();
    {
        Vorn::ReadLockGuard guard(handler.presetLock());
        addPorts(handler.defaultInPorts(), MIDIAlias::kIn);
        addPorts(handler.defaultOutPorts(), MIDIAlias::kOut);
        for (int p = 0; p < handler.presetCount(); ++p) {
            TTransList* preset = handler.preset(p);
            addPorts(preset->defaultInPorts(), MIDIAlias::kIn);
            addPorts(preset->defaultOutPorts(), MIDIAlias::kOut);
            for (int t = 0; t < preset->count(); ++t) {
                TTransMsg* translator = preset->get(t);
                // Only MIDI actions name ports; the dynamic_cast skips every other kind of action.
                for (TTransAction* action : {translator->incoming(), translator->outgoing()})
                    if (auto* midi = dynamic_cast<TTransMidiAction*>(action))
                        for (MIDIAlias* alias : midi->ports())
                            list.add(alias);
            }
        }
    }
    for (int r = 0; r < router_->routeCount(); ++r) {
        MIDIAlias* from = nullptr;
        MIDIAlias* to = nullptr;
        int flags = 0;
        if (router_->getRoute(r, from, to, flags)) {
            if (from)
                list.add(from);
            if (to)
                list.add(to);
        }
    }
    Vorn::ScopedLock hold(&aliases_->lock());
    for (MIDIAlias* alias : list)
        alias->addFlags(MIDIAlias::kReferenced);
}

void TCVMaster::collectProjectAliases(MIDIAliasList& list) {
    markAliasesUsedInProject(list);
}

bool TCVMaster::hasUnassignedAliasesToBeQueried() {
    MIDIAliasList used;
    collectUsedAliases(used);
    // True on the first referenced alias without a device that is neither kInternal nor
    // kPersistent.
    for (MIDIAlias* alias : used)
        if (alias->deviceName().isEmpty() && !alias->hasFlag(MIDIAlias::kInternal) &&
            !alias->hasFlag(MIDIAlias::kPersistent))
            return true;
    return false;
}

bool TCVMaster::hasAliasesToOpen() {
    MIDIAliasList used;
    collectUsedAliases(used);
    for (MIDIAlias* alias : used) {
        // Skips internal aliases, unbound ones, and those whose name already equals their device
        // name ignoring case. True on the first remaining alias whose device entry is open.
        if (alias->hasFlag(MIDIAlias::kInternal) || alias->deviceName().isEmpty() ||
            alias->name().equals(alias->deviceName(), true))
            continue;
        const int slot = midiManager_->findEntry(alias->deviceName(), 0, alias->isIn());
        if (slot >= 0 && midiManager_->entryState(slot, alias->isIn()) == MidiManager::kStateOpen)
            return true;
    }
    return false;
}

// Binds each unbound, non-internal referenced alias to the first listed port of its direction that
// matches by samePortName: an alias "L Out" binds to a listed "C Out". The manager lock is taken
// before the alias lock, as elsewhere in this file.
void TCVMaster::resolveProjectAliases() {
    MIDIAliasList used;
    collectUsedAliases(used);
    // A refresh on another thread binds aliases too: none while this looks for unbound ones.
    Vorn::ScopedLock holdManager(&midiManager_->lock());
    std::vector<MIDIAlias*> unbound;
    {
        Vorn::ScopedLock hold(&aliases_->lock());
        for (MIDIAlias* alias : used)
            if (alias->deviceName().isEmpty() && !alias->hasFlag(MIDIAlias::kInternal))
                unbound.push_back(alias);
    }
    for (MIDIAlias* alias : unbound) {
        Vorn::VStringList ports;
        midiManager_->entryNames(alias->isIn(), ports);
        for (int i = 0; i < ports.count(); ++i) {
            if (samePortName(alias->name(), ports.get(i))) {
                aliases_->setDevice(alias, ports.get(i));
                break;
            }
        }
    }
}

// Gives each distinct pair of device name and direction among referenced, bound aliases.
// Non-internal aliases are always included; internal ones only once the manager lists a virtual
// entry with that name.
std::vector<TCVMaster::PortOfAlias> TCVMaster::portsOfUsedAliases() {
    std::vector<PortOfAlias> ports;
    std::vector<PortOfAlias> virtualPorts;
    {
        Vorn::ScopedLock hold(&aliases_->lock());
        for (MIDIAlias* alias : aliases_->all()) {
            if (alias->type() == MIDIAlias::kNone || !alias->hasFlag(MIDIAlias::kReferenced) ||
                alias->deviceName().isEmpty())
                continue;
            const PortOfAlias port{alias->deviceName(), alias->isIn()};
            auto& list = alias->hasFlag(MIDIAlias::kInternal) ? virtualPorts : ports;
            if (std::find(list.begin(), list.end(), port) == list.end())
                list.push_back(port);
        }
    }
    // The alias of a virtual port is bound as the port is made, which may be before the MIDI
    // manager lists it: it waits for that listing, which opens it, instead of being reported
    // missing.
    for (const PortOfAlias& port : virtualPorts) {
        if (std::find(ports.begin(), ports.end(), port) == ports.end() &&
            midiManager_->findEntry(port.first, MidiDeviceFactory::kTypeVirtual, port.second) >= 0)
            ports.push_back(port);
    }
    return ports;
}

// On the host's thread the master's lock guards only the list of ports opened for aliases and is
// never held while the MIDI manager works: the manager calls back into the master (alias changes
// on its refresh) with its own lock held, and the master's lock comes after it there.
void TCVMaster::openCloseDevsAccordingToUsedAliases(bool ask) {
    const std::vector<PortOfAlias> needed = portsOfUsedAliases();
    std::vector<std::pair<int, bool>> toOpen;
    for (const PortOfAlias& port : needed) {
        const int slot = midiManager_->findOrAddEntry(port.first, 0, port.second);
        // Ports already open or pending are left alone; only the rest are collected for opening.
        if (slot >= 0 && !midiManager_->isPendingOrOpen(port.first, port.second))
            toOpen.emplace_back(slot, port.second);
    }
    if (ask && !toOpen.empty()) {
        VString question("Do you want to open the MIDI ports used in this preset now?");
        for (const auto& [slot, isInput] : toOpen) {
            MidiManagerDev* entry = midiManager_->entry(slot, isInput);
            question +=
                VString::format("\n%s (%d)", entry ? entry->displayName().c_str() : "", slot);
        }
        // When asked, the question lists each port with its slot. An answer of 0 opens none of
        // them, while the closing below still happens.
        if (askQuestion(question) == 0)
            toOpen.clear();
    }
    std::vector<PortOfAlias> toClose;
    {
        Vorn::ScopedLock hold(&lock_);
        for (const PortOfAlias& port : aliasPorts_) {
            // A port opened earlier for aliases closes when no needed pair has the same direction
            // and the same name ignoring case.
            const bool stillNeeded = std::any_of(needed.begin(), needed.end(), [&](auto& want) {
                return want.second == port.second && want.first.equals(port.first, true);
            });
            if (!stillNeeded)
                toClose.push_back(port);
        }
        for (const PortOfAlias& port : toClose)
            aliasPorts_.erase(std::remove(aliasPorts_.begin(), aliasPorts_.end(), port),
                              aliasPorts_.end());
        // Recorded under lock_ but opened only after it is released, following the lock rule
        // above.
        for (const auto& [slot, isInput] : toOpen)
            if (MidiManagerDev* entry = midiManager_->entry(slot, isInput))
                aliasPorts_.emplace_back(entry->displayName(), isInput);
    }
    for (const auto& [slot, isInput] : toOpen)
        midiManager_->open(slot, isInput);
    for (const PortOfAlias& port : toClose) {
        const int slot = midiManager_->findEntry(port.first, 0, port.second);
        if (slot >= 0)
            midiManager_->close(slot, port.second);
    }
}

// Opens the device of each referenced alias flagged kNewlyBound that is not open yet, then
// reconciles every port. busy is per thread, so a nested call caused by its own opening returns at
// once; another thread waits on the manager lock instead.
void TCVMaster::openPortsOfNewlyBoundAliases() {
    // Opening a port changes bindings, which tells the master again on this thread.
    static thread_local bool busy = false;
    // Held throughout, so that a port appearing during shutdown is either opened before the
    // master closes every port or not at all; the manager's lock comes first, as when the
    // manager's refresh tells the master of new bindings.
    Vorn::ScopedLock holdManager(&midiManager_->lock());
    Vorn::ScopedLock hold(&lock_);
    if (busy || shuttingDown_)
        return;
    // Set only after the shutdown check, so a call that returns early leaves it unchanged.
    busy = true;
    std::vector<PortOfAlias> newlyBound;
    {
        Vorn::ScopedLock hold(&aliases_->lock());
        for (MIDIAlias* alias : aliases_->all())
            if (alias->type() != MIDIAlias::kNone && alias->hasFlag(MIDIAlias::kNewlyBound) &&
                alias->hasFlag(MIDIAlias::kReferenced))
                newlyBound.emplace_back(alias->deviceName(), alias->isIn());
    }
    for (const auto& [name, isInput] : newlyBound) {
        const int slot = midiManager_->findEntry(name, 0, isInput);
        if (slot >= 0 && midiManager_->entryState(slot, isInput) != MidiManager::kStateOpen)
            midiManager_->open(slot, isInput);
    }
    openCloseDevsAccordingToUsedAliases(false);
    busy = false;
}

void TCVMaster::aliasListChanged() {
    // Both alias-manager callbacks lead to the same reconciliation, whatever changed.
    openPortsOfNewlyBoundAliases();
}

void TCVMaster::aliasChanged(MIDIAlias* /*alias*/) {
    openPortsOfNewlyBoundAliases();
}

void TCVMaster::addAlias(MIDIAlias* alias) {
    // aliasList_ is a separate list kept by the master; the marking and port logic above use the
    // alias manager instead.
    aliasList_.add(alias);
}

void TCVMaster::removeAlias(MIDIAlias* alias) {
    aliasList_.remove(alias);
}

void TCVMaster::clearAliases() {
    aliasList_.clear();
}

const MIDIAliasList& TCVMaster::aliasList() const {
    return aliasList_;
}

// ---- project documents -----------------------------------------------------------------------

void TCVMaster::getProjectDocExtensions(Vorn::VStringList& list) {
    // Appends to list without clearing it.
    for (const char* extension : {".txt", ".pdf", ".html", ".htm", ".rtf", ".ppt", ".doc", ".url"})
        list.add(extension);
}

// For each extension in the listed order, checks for a file at the project path with that
// extension, and keeps those that exist. Without a project name the list is empty.
Vorn::VStringList TCVMaster::existingProjectDocs() {
    Vorn::VStringList docs;
    if (projectFileName_.isEmpty())
        return docs;
    Vorn::VStringList extensions;
    getProjectDocExtensions(extensions);
    for (int i = 0; i < extensions.count(); ++i) {
        const VString doc = projectFileName_.changeExtension(extensions.get(i));
        if (files_->isFile(doc.c_str()))
            docs.add(doc);
    }
    return docs;
}

bool TCVMaster::hasProjectDocs() {
    return existingProjectDocs().count() > 0;
}

// The blacklist holds project file names, compared ignoring case, and force bypasses it. With ask,
// each document gets its own question, and a nonzero answer opens it. Ticking the checkbox
// blacklists the project even when the answer is yes, so with two documents, ticking on the first
// skips the second.
void TCVMaster::showProjectDocs(bool ask, bool force) {
    const Vorn::VStringList docs = existingProjectDocs();
    const VString project = baseName(projectFileName_).stripExtension();
    auto blacklisted = [&] {
        for (int i = 0; i < docsBlacklist_.count(); ++i)
            if (docsBlacklist_.get(i).equals(projectFileName_, true))
                return true;
        return false;
    };
    for (int i = 0; i < docs.count(); ++i) {
        const VString& doc = docs.get(i);
        if (!force && blacklisted())
            continue;
        if (!ask) {
            openDocument(doc);
            continue;
        }
        // ".url" gets the web page wording. Other types name their extension without the dot, so
        // ".pdf" becomes "pdf".
        const VString extension = doc.substring(doc.lastIndexOf('.'));
        const VString question =
            extension.equals(".url", true)
                ? VString::format("The project '%s' has an associated web page.\nDo you want to "
                                  "see it now?",
                                  project.c_str())
                : VString::format("The project '%s' provides documentation in %s format.\nDo you "
                                  "want to open it now?",
                                  project.c_str(), extension.substring(1).c_str());
        bool checked = false;
        const int answer =
            askQuestionWithCheckbox(question, "do not show documents for this project", checked);
        if (checked && !blacklisted())
            docsBlacklist_.add(projectFileName_);
        if (answer != 0)
            openDocument(doc);
    }
}

void TCVMaster::openDocument(const VString& path) {
    std::string error;
    // The launcher fills error, which is included in the report.
    if (!launcher_->openDocument(path.c_str(), error))
        reportError(VString::format("Cannot open %s: %s", path.c_str(), error.c_str()));
}

// ---- command line ----------------------------------------------------------------------------

bool TCVMaster::hasCloseParameter() {
    // closeFlag_ wins without scanning. Otherwise closeParameterCache_ is 0 before the first scan,
    // 1 when the argument was found and 2 when it was not. Arguments are scanned once, and
    // "--CLOSE" matches because case is ignored.
    if (closeFlag_)
        return true;
    if (closeParameterCache_ == 0) {
        closeParameterCache_ = 2;
        for (int i = 0; i < commandLineArgs_.count(); ++i) {
            const VString& argument = commandLineArgs_.get(i);
            if (argument.equals("-close", true) || argument.equals("--close", true))
                closeParameterCache_ = 1;
        }
    }
    return closeParameterCache_ == 1;
}

} // namespace Tr
