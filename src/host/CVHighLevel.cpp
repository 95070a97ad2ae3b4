/*
 * Runs the facade's lifetime and its host calls. One process-wide instance is made lazily by
 * getFacade under creationLock and torn down once by deleteFacade, which takes the lifetime lock
 * exclusively and so waits for every Access in progress; after that shuttingDown keeps getFacade
 * returning null. An Access holds the lifetime lock shared and, for host calls, also the host-call
 * lock, while pollEvent is serialised by pollLock_ alone. Most operations compare stage() with
 * kStageShutDown and return an empty or neutral result once shut down. Shutdown stops the helpers
 * that post events before it stops the queue and the master.
 */
#include "host/CVHighLevel.h"

#include "actions/TTransKeyAction.h"
#include "devices/SerialDataMonitor.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "foundation/AutoDelete.h"
#include "foundation/HandleRegistry.h"
#include "foundation/VException.h"
#include "foundation/VRWLock.h"
#include "host/FolderIcon.h"
#include "host/VSingleInstance.h"
#include "midi/MidiManager.h"
#include "midi/TTransMidiAction.h"
#include "platform/ProgramPath.h"
#include "platform/SerialLine.h"
#include "platform/ThreadControl.h"
#include "platform/Tray.h"
#include "platform/UserFolders.h"
#include "platform/linux/SystemMidiChoice.h"
#include "project/TProjectFile.h"

#include <algorithm>
#include <shared_mutex>

namespace Tr {

using Vorn::VString;

namespace {

// Shared by every host call in progress, taken exclusively by deleteFacade.
std::shared_mutex& lifetimeLock() {
    // A function-local static: built on first use, whatever order other statics are initialised
    // in.
    static std::shared_mutex lock;
    return lock;
}

// Orders creation in getFacade against the flag and exchange in deleteFacade, so no facade can be
// created after the exchange.
std::mutex creationLock;
// Read without a lock on getFacade's fast path; shuttingDown is never reset here, so deletion is
// final.
std::atomic<CVHighLevel*> facade{nullptr};
std::atomic<bool> shuttingDown{false};

// The name after the last '/', without its extension.
std::string programName(const VString& path) {
    // Example: "/opt/corvane/bin/corvane.sh" gives "corvane.sh", then "corvane".
    const VString name = path.substring(path.lastIndexOf('/') + 1);
    // dot > 0 keeps a leading dot: ".corvane" is taken whole rather than becoming empty.
    const int dot = name.lastIndexOf('.');
    return (dot > 0 ? name.substring(0, dot) : name).c_str();
}

} // namespace

// ---- lifetime --------------------------------------------------------------------------------

std::mutex& CVHighLevel::hostCallLock() {
    static std::mutex lock;
    return lock;
}

// The shared lock comes first and the host-call lock second; the destructor releases them in
// reverse order. A null Access takes only the shared lock.
CVHighLevel::Access::Access(Kind kind) : kind_(kind) {
    lifetimeLock().lock_shared();
    facade_ = getFacade();
    if (facade_ && kind_ == Kind::kHostCall)
        hostCallLock().lock();
}

CVHighLevel::Access::~Access() {
    // The same test as the constructor, so the host-call lock is unlocked only when it was locked.
    if (facade_ && kind_ == Kind::kHostCall)
        hostCallLock().unlock();
    lifetimeLock().unlock_shared();
}

CVHighLevel* CVHighLevel::getFacade() {
    // Double-checked creation: the fast path takes no lock, and the check is repeated under
    // creationLock before a facade is made.
    if (CVHighLevel* existing = facade.load())
        return existing;
    std::lock_guard hold(creationLock);
    // Once deleteFacade has started, a missing facade stays missing and callers get null.
    if (shuttingDown.load())
        return nullptr;
    if (!facade.load()) {
        Options options;
        options.console = stdout;
        options.executablePath = defaultExecutablePath();
        options.serialLines = &Platform::systemSerialLines();
        // Registered with AutoDelete: deleteFacade destroys it with the other singletons.
        facade.store(new CVHighLevel(options));
    }
    return facade.load();
}

void CVHighLevel::deleteFacade() {
    // Exclusive: waits until every Access, which holds this lock shared, has ended, and keeps new
    // ones out until teardown ends.
    std::unique_lock hold(lifetimeLock());
    CVHighLevel* current = nullptr;
    {
        std::lock_guard creating(creationLock);
        shuttingDown.store(true);
        current = facade.exchange(nullptr);
    }
    // The facade is shut down explicitly before deleteAllAutoDelete destroys it with the other
    // singletons.
    if (current)
        current->shutdown();
    // The facade, the MIDI manager, the timer thread and the other singletons, newest first.
    Vorn::deleteAllAutoDelete();
}

bool CVHighLevel::isShuttingDown() {
    return shuttingDown.load();
}

// actionsExecuted_ is declared after eventQueue_, so its initializer dereferences a queue that
// already exists; reordering those members would break this.
CVHighLevel::CVHighLevel(Options options)
    : TCVMaster(options),
      dialogs_([this](const std::string& line) { log(line.c_str(), TMasterLog::kNormal); }),
      eventQueue_(std::make_unique<TMBEventQueue>()) {}

CVHighLevel::~CVHighLevel() {
    // Joins the command-line thread before any member it uses is destroyed.
    stopReceivingCommandLines();
    // The queue goes first: the master's destructor must not post into a queue being freed.
    CVHighLevel::shutdown();
    eventQueue_->stop();
    Vorn::removeErrorCallback(eventQueue_.get());
    removeMasterListener(eventQueue_.get());
}

VString CVHighLevel::defaultExecutablePath() {
    // The running program is the JVM: the files named after the program (settings, log,
    // default project) take the product's program name, beside it.
    const VString running(Platform::executablePath().c_str());
    // Example: "/usr/lib/jvm/bin/java" gives "/usr/lib/jvm/bin/corvane".
    return running.substring(0, running.lastIndexOf('/') + 1) + "corvane";
}

void CVHighLevel::useExecutablePath(const VString& given) {
    // From stage 1 on the path is ignored.
    if (stage() >= 1)
        return;
    const VString path = given.isEmpty() ? defaultExecutablePath() : given;
    setExecutablePath(path);
    Platform::UserFolders folders = Platform::systemUserFolders();
    const std::string logPath = TLogFile::defaultPath(folders, programName(path));
    // An empty log path means no log file is set up; otherwise the folder is created before the
    // file is handed to the master log.
    if (!logPath.empty()) {
        auto file = std::make_unique<TLogFile>(logPath, files());
        file->createFolder();
        masterLog().setLogFile(std::move(file));
    }
}

bool CVHighLevel::pollEvent(TMBEventQueue::Event& event) {
    std::lock_guard hold(pollLock_);
    // Actions that real-time threads left are posted before the event is taken, and only while the
    // engine they refer to still exists.
    if (stage() < kStageShutDown)
        actionsExecuted_.postPending(engine().presetHandler());
    return eventQueue_->getLogEvent(event);
}

void CVHighLevel::setVersion(const VString& version) {
    // The version is read and written from several front-end threads.
    std::lock_guard hold(versionLock_);
    version_ = version;
}

VString CVHighLevel::version() const {
    std::lock_guard hold(versionLock_);
    return version_;
}

// ---- stages ----------------------------------------------------------------------------------

bool CVHighLevel::initialize() {
    // A repeated call after stage 2 reports the stored outcome instead of initialising again.
    if (stage() >= 2)
        return initError_.load() == 0;
    try {
        // The queue, the MIDI wiring and the executed-action listener are set up before the master
        // initialises.
        eventQueue_->setEngine(&engine());
        eventQueue_->setMidiManager(&midiManager(), &aliases());
        eventQueue_->setDeviceTypes(&deviceTypes());
        engine().globals().setActionExecutedListener(&actionsExecuted_);
        openSystemMidi();
        // No named mutex: installers on this platform do not look for one.
        const bool ok = TCVMaster::initialize();
        initError_.store(ok ? 0 : kInitializationFailed);
        return ok;
    } catch (...) {
        // Any exception records the failure and is replaced by a VException with a fixed message.
        initError_.store(kInitializationFailed);
        throw Vorn::VException("Severe initialization error");
    }
}

void CVHighLevel::openSystemMidi() {
    // A second call does nothing once a MIDI system exists.
    if (midiSystem_)
        return;
    std::string backend;
    midiSystem_ = Platform::createSystemMidi(Platform::SystemMidiChoice::kAuto, "Corvane", backend);
    // The backend text is logged even when creation fails; without a MIDI system no port factory
    // is added.
    log(backend.c_str(), TMasterLog::kNormal);
    if (!midiSystem_)
        return;
    midiPorts_ = std::make_unique<MidiSystemFactory>(*midiSystem_);
    midiManager().addFactory(midiPorts_.get());
}

void CVHighLevel::shutdown() {
    // Both post into the queue: they go before it stops.
    targetCapture_.reset();
    tray_.reset();
    if (stage() >= kStageShutDown)
        return;
    stopReceivingCommandLines();
    engineGoing_.store(true); // log lines from other threads stop reaching the engine
    keyRecorder_.reset();
    // The listener is detached first, then the ring is emptied.
    engine().globals().setActionExecutedListener(nullptr);
    actionsExecuted_.discardPending(); // translators it holds go before their engine
    eventQueue_->stop();
    Tr::SerialDataMonitor::instance().stop(); // its port goes with the device registry
    TCVMaster::shutdown();
}

void CVHighLevel::openDevices(bool withMidi) {
    TCVMaster::openDevices(withMidi);
    aliases().notifyListChanged(); // the MIDI manager binds every alias afresh
}

void CVHighLevel::startDevices() {
    TCVMaster::startDevices();
    aliases().notifyListChanged(); // the MIDI manager binds every alias afresh
}

void CVHighLevel::advanceTo(int stage) {
    // Stages at or beyond shutdown are refused, so only shutdown() ends the master.
    if (stage >= kStageShutDown)
        return;
    TCVMaster::advanceTo(stage);
}

// ---- the project ----------------------------------------------------------------------------

bool CVHighLevel::openProject(bool append, const VString& unused, bool startAfterLoading,
                              bool docsShown) {
    // Cleared before loading, so the flag stays false until startProject succeeds.
    projectStarted_.store(false);
    return TCVMaster::openProject(append, unused, startAfterLoading, docsShown);
}

bool CVHighLevel::startProject(const VString& fileName, bool quiet) {
    const bool started = TCVMaster::startProject(fileName, quiet);
    projectStarted_.store(started);
    return started;
}

void CVHighLevel::restartProject() {
    TCVMaster::restartProject();
    // True only when the master stands at stage 6 after the restart.
    projectStarted_.store(stage() == 6);
}

bool CVHighLevel::midiActionsNamePorts() {
    // Once shut down, the answer is true.
    if (stage() >= kStageShutDown)
        return true;
    TPresetHandler& presets = engine().presetHandler();
    Vorn::ReadLockGuard hold(presets.presetLock());
    bool anyMidiAction = false;
    for (int p = 0; p < presets.presetCount(); ++p) {
        const TTransList* preset = presets.preset(p);
        for (int t = 0; t < preset->count(); ++t) {
            const TTransMsg* translator = preset->get(t);
            for (const TTransAction* action : {translator->incoming(), translator->outgoing()}) {
                auto midi = dynamic_cast<const TTransMidiAction*>(action);
                if (!midi)
                    continue;
                // One MIDI action that names a port settles the answer as true.
                if (midi->ports().count() > 0)
                    return true;
                anyMidiAction = true;
            }
        }
    }
    // Example: two MIDI actions, neither naming a port, give false; a project without MIDI actions
    // gives true.
    return !anyMidiAction;
}

// The pointer to member picks which property text is read or written.
VString CVHighLevel::property(VString TProjectProperties::*field) {
    return stage() >= kStageShutDown ? VString() : projectFile().properties().*field;
}

void CVHighLevel::setProperty(VString TProjectProperties::*field, const VString& text) {
    if (stage() >= kStageShutDown)
        return;
    VString& current = projectFile().properties().*field;
    // An unchanged text leaves the modified flag and listeners alone.
    if (current == text)
        return;
    current = text;
    TPresetHandler& presets = engine().presetHandler();
    presets.setModified(true);
    presets.notifyPresetChanged(nullptr);
}

Vorn::VStringList CVHighLevel::presetList(bool withActivity) {
    Vorn::VStringList list;
    if (stage() >= kStageShutDown)
        return list;
    TPresetHandler& presets = engine().presetHandler();
    Vorn::ReadLockGuard hold(presets.presetLock());
    for (int p = 0; p < presets.presetCount(); ++p) {
        const TTransList* preset = presets.preset(p);
        // Example with two presets and withActivity: "true", "A", "false", "B".
        if (withActivity)
            list.add(preset->isActive() ? "true" : "false");
        list.add(preset->displayName());
    }
    return list;
}

// ---- the desktop ----------------------------------------------------------------------------

VString CVHighLevel::installedPresetsDir() {
    const VString path = executablePath();
    // Example: "/opt/corvane/bin/corvane" gives "/opt/corvane/bin/../share/corvane/presets" when
    // that folder exists, else "/opt/corvane/bin/presets".
    const VString folder = path.substring(0, std::max(path.lastIndexOf('/'), 0));
    const VString installed = folder + "/../share/corvane/presets";
    if (files().isDirectory(installed.c_str()))
        return installed;
    return folder + "/presets";
}

VString CVHighLevel::defaultPresetsDir() {
    const std::string documents = Platform::userDocumentsFolder();
    // No documents folder gives an empty path.
    if (documents.empty())
        return VString();
    return VString(documents.c_str()) + "/Vorn Corvane/Presets";
}

VString CVHighLevel::askUserForFile(const Platform::Dialogs::FileChoice& choice) {
    std::string failure;
    const std::string chosen = dialogs_.chooseFile(choice, failure);
    // A failure is logged, and whatever was chosen is still returned.
    if (!failure.empty())
        log(failure.c_str(), TMasterLog::kNormal);
    return VString(chosen.c_str());
}

void CVHighLevel::bringToFront(bool byLaterStart) {
    // Nothing is posted unless the front end enabled the type.
    if (eventQueue_->isEventTypeEnabled(TMBEventQueue::kToFront))
        eventQueue_->post(TMBEventQueue::kToFront, byLaterStart ? 1 : 0, 0, 0, 0);
}

// ---- one instance ----------------------------------------------------------------------------

bool CVHighLevel::shouldStopBecauseOtherInstanceIsRunning() {
    // Inside a JVM the running program is the JVM, shared by every Java program: the instance
    // is named after the program path the front end gave.
    const VString name = Vorn::VSingleInstance::instanceName(kProductName, executablePath());
    const int stop = Vorn::VSingleInstance::oneInstance(commandLineArgs(), name,
                                                        &receivedCommandLines_, "multiinstance");
    const Vorn::VSingleInstance* instance = Vorn::VSingleInstance::current();
    // The thread starts only when this process goes on, serves later starts and has no such thread
    // yet; stop == 1 means another instance took the command line.
    if (stop == 0 && instance && instance->isServing() && !commandLineThread_.joinable()) {
        commandLineThread_ = std::thread([this] {
            Platform::systemThreadControl().setCurrentThreadName("CV Command Line");
            // Ends when next() yields no value, which follows close() in
            // stopReceivingCommandLines.
            while (std::optional<Vorn::VStringList> arguments = receivedCommandLines_.next()) {
                // Each command line is applied under the host-call lock, so it never runs
                // alongside a host call.
                std::lock_guard hold(hostCallLock());
                try {
                    applyReceivedCommandLine(*arguments);
                } catch (const std::exception& error) {
                    log(error.what(), TMasterLog::kError); // the next start is served still
                }
            }
        });
    }
    return stop == 1;
}

void CVHighLevel::applyReceivedCommandLine(const Vorn::VStringList& arguments) {
    if (stage() >= kStageShutDown)
        return;
    if (arguments.isEmpty()) {
        bringToFront(true);
        return;
    }
    // Before stage 3 the later arguments are appended to this process's own command line and
    // applied with it.
    if (stage() < 3) {
        // This process has not read its own command line yet: the later one follows it.
        Vorn::VStringList joined = commandLineArgs();
        joined.addAll(arguments);
        setCommandLineArgs(joined);
        return;
    }
    applyCommandLine(arguments);
}

void CVHighLevel::stopReceivingCommandLines() {
    // Called without the host-call lock, which the thread may be waiting for.
    receivedCommandLines_.close();
    // No join when called on the command-line thread itself, since a thread cannot join itself.
    if (commandLineThread_.joinable() && commandLineThread_.get_id() != std::this_thread::get_id())
        commandLineThread_.join();
}

// ---- tray icon, folder icon, target window --------------------------------------------------

bool CVHighLevel::setTrayIcon(bool show) {
    // Hiding when no icon exists succeeds without creating one.
    if (!tray_ && !show)
        return true;
    if (!tray_)
        tray_ = std::make_unique<TrayIconSupport>(
            Platform::systemTray(), *eventQueue_, applicationName(),
            [this](const std::string& line) { log(line.c_str(), TMasterLog::kNormal); });
    return tray_->setVisible(show);
}

bool CVHighLevel::isTrayIconVisible() {
    return tray_ && tray_->isVisible();
}

void CVHighLevel::displayTrayBalloon(const VString& text) {
    if (tray_)
        tray_->displayBalloon(text);
}

bool CVHighLevel::setFolderIcon(const VString& folder, const VString& icon) {
    return Tr::setFolderIcon(folder, icon, executablePath());
}

bool CVHighLevel::startTargetCapture(bool pointOnly, bool withText, int id, int context1,
                                     int context2) {
    // Any running capture ends first, so only one exists.
    stopTargetCapture();
    targetCapture_ =
        std::make_unique<MyTargetWindow>(*eventQueue_, pointOnly, withText, id, context1, context2);
    if (targetCapture_->start())
        return true;
    targetCapture_.reset();
    return false;
}

void CVHighLevel::stopTargetCapture() {
    // cancel() returns once no listener call runs any more: the object may go.
    if (targetCapture_)
        targetCapture_->cancel();
    targetCapture_.reset();
}

bool CVHighLevel::startKeyRecording(int64_t action) {
    // The previous recording ends even when the new one fails to start.
    keyRecorder_.reset();
    TPresetHandler& presets = engine().presetHandler();
    {
        // The handle is looked up under the preset read lock; an unknown handle or a non-keystroke
        // action gives false.
        Vorn::ReadLockGuard guard(presets.presetLock());
        if (!dynamic_cast<TTransKeyAction*>(
                Vorn::HandleRegistry::instance().find<TTransAction>(action)))
            return false;
    }
    auto recorder = std::make_unique<KeystrokeRecorder>(presets, *eventQueue_, action);
    if (!recorder->start())
        return false;
    // Kept only when start succeeded.
    keyRecorder_ = std::move(recorder);
    return true;
}

void CVHighLevel::stopKeyRecording(int64_t action) {
    // A handle other than the one being recorded is ignored.
    if (keyRecorder_ && keyRecorder_->action() == action)
        keyRecorder_.reset();
}

// ---- logging ---------------------------------------------------------------------------------

void CVHighLevel::log(const VString& text, int level) {
    TCVMaster::log(text, level);
    // Errors also go to the front end as type kError events when that type is enabled.
    if (level == TMasterLog::kError && eventQueue_->isEventTypeEnabled(TMBEventQueue::kError))
        eventQueue_->postText(TMBEventQueue::kError, 0, 0, 0, 0, 0, text.c_str(), text.length());
    // Errors and above always reach the engine; verbose and debug lines only with their switches
    // on.
    const bool toEngine = level >= TMasterLog::kError ||
                          (level == TMasterLog::kVerbose && isVerbose()) ||
                          (level == TMasterLog::kDebug && isDebugOutput());
    // Only from stage 1 on and before shutdown sets engineGoing_.
    if (toEngine && stage() >= 1 && !engineGoing_.load())
        engine().globals().logMessage(text);
}

void CVHighLevel::reportError(const VString& text) {
    log(text, TMasterLog::kError);
}

void CVHighLevel::reportWarning(const VString& text) {
    // Warnings are logged at verbose level, so they reach the engine only when verbose output is
    // on.
    log(text, TMasterLog::kVerbose);
}

} // namespace Tr
