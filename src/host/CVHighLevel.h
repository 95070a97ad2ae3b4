#pragma once

#include "foundation/VString.h"
#include "host/ActionExecutedReporter.h"
#include "host/KeystrokeRecorder.h"
#include "host/MyTargetWindow.h"
#include "host/ReceivedCommandLines.h"
#include "host/TMBEventQueue.h"
#include "host/TrayIconSupport.h"
#include "midi/MidiSystemFactory.h"
#include "platform/MidiSystem.h"
#include "platform/linux/HeadlessDialogs.h"
#include "project/TCVMaster.h"
#include "project/TProjectProperties.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace Tr {

// The facade the front end drives: the project master with the GUI event queue, the version
// text the front end shows and the outcome of initialisation. One exists per process, from the
// first getFacade() until deleteFacade(); after that none is made again, so a late call from the
// front end finds none and does nothing.
//
// Threads: the front end calls from several threads at once. Host calls reach the facade through
// CVHighLevel::Access, which serialises them and keeps deleteFacade() waiting until the calls in
// progress are done; polling the event queue is serialised apart, so the front end keeps polling
// while a long call (opening a project) runs. A later start's command line (single instance)
// is applied on a thread of its own ("CV Command Line"), under the host-call lock.
class CVHighLevel : public TCVMaster {
public:
    // The initialisation error code until initialize succeeds.
    static constexpr int kInitializationFailed = 6;

    // A host call's hold on the facade (null when it was deleted). Polling holds keep off
    // deletion only; the others also take the host-call lock.
    class Access {
    public:
        enum class Kind { kHostCall, kPolling };
        explicit Access(Kind kind = Kind::kHostCall);
        ~Access();
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;
        explicit operator bool() const { return facade_ != nullptr; }
        CVHighLevel* operator->() const { return facade_; }
        CVHighLevel& operator*() const { return *facade_; }

    private:
        CVHighLevel* facade_;
        Kind kind_;
    };

    // The process-wide facade, created on first use; null once deleteFacade ran.
    static CVHighLevel* getFacade();
    // Shuts the facade down and destroys it and the process-wide singletons, for good: a JVM
    // never unloads the library, so this is where the teardown of unloading happens.
    static void deleteFacade();
    static bool isShuttingDown();

    explicit CVHighLevel(Options options);
    ~CVHighLevel() override;

    // The program's path (empty: "corvane" beside the running program), before stage 1: from
    // there on the settings and log file names are fixed.
    void useExecutablePath(const Vorn::VString& path);
    int initializationError() const { return initError_.load(); }
    TMBEventQueue& eventQueue() { return *eventQueue_; }
    // Takes the oldest event; the queue has one consumer, so threads that poll at once take
    // turns. False when the queue is empty.
    bool pollEvent(TMBEventQueue::Event& event);
    void setVersion(const Vorn::VString& version);
    Vorn::VString version() const;

    // The project: started since it was opened; its MIDI actions name ports (or it has none);
    // the project properties' texts (empty once shut down), each changed only when it differs.
    bool isProjectStarted() const { return projectStarted_.load(); }
    bool midiActionsNamePorts();
    Vorn::VString property(Vorn::VString TProjectProperties::*field);
    void setProperty(Vorn::VString TProjectProperties::*field, const Vorn::VString& text);
    // "true"/"false" for each preset's activity before its name (withActivity), or the names.
    Vorn::VStringList presetList(bool withActivity);

    // Folders the front end offers presets from: the installed data folder's "presets" (beside
    // the program in a build tree), and "Vorn Corvane/Presets" in the user's documents.
    Vorn::VString installedPresetsDir();
    Vorn::VString defaultPresetsDir();
    // The platform's file dialog; empty when cancelled or when none can be shown (logged).
    Vorn::VString askUserForFile(const Platform::Dialogs::FileChoice& choice);
    // Type 2: asks the front end to raise its own window; value1 is 1 when a later start of
    // the program asked for it.
    void bringToFront(bool byLaterStart = false);

    // Hands the command line to an instance of the same program that runs already and tells
    // whether this one should stop; else this one takes the command lines of later starts
    // (unless a "multiinstance" parameter switched that off). The instance is the one of the
    // executable path given at start-up.
    bool shouldStopBecauseOtherInstanceIsRunning();
    // Records the keys typed anywhere into the keystroke action of the handle; one recording
    // at a time, so a running one ends first. False when the handle names no keystroke action
    // or the keys cannot be captured.
    bool startKeyRecording(int64_t action);
    // Ends the recording of that action, if it is the one being recorded.
    void stopKeyRecording(int64_t action);

    // The tray icon (TrayIconSupport), made on the first request to show it and kept until
    // shutdown. Hiding without an icon succeeds; without an icon it is not visible and shows no
    // balloon.
    bool setTrayIcon(bool show);
    bool isTrayIconVisible();
    void displayTrayBalloon(const Vorn::VString& text);
    // The folder's icon (FolderIcon.h), a relative icon path beside the program.
    bool setFolderIcon(const Vorn::VString& folder, const Vorn::VString& icon);
    // Starts picking a target window (MyTargetWindow), ending a capture that runs; false when
    // the pointer cannot be captured. Stopping sends no further events.
    bool startTargetCapture(bool pointOnly, bool withText, int id, int context1, int context2);
    void stopTargetCapture();

    // TCVMaster
    bool initialize() override;
    bool openProject(bool append, const Vorn::VString& unused, bool startAfterLoading,
                     bool docsShown) override;
    bool startProject(const Vorn::VString& fileName, bool quiet) override;
    void restartProject() override;
    void log(const Vorn::VString& text, int level) override;
    void reportError(const Vorn::VString& text) override;
    void reportWarning(const Vorn::VString& text) override;
    void shutdown() override;
    void openDevices(bool withMidi) override;
    void startDevices() override;
    // Shutting down saves no settings: the front end saves them when it wants.
    void advanceTo(int stage) override;

private:
    static std::mutex& hostCallLock();
    static Vorn::VString defaultExecutablePath();
    void openSystemMidi();
    // On the command-line thread, under the host-call lock.
    void applyReceivedCommandLine(const Vorn::VStringList& arguments);
    void stopReceivingCommandLines();

    Platform::HeadlessDialogs dialogs_;
    // The system's MIDI ports (JACK, else the ALSA sequencer), made at initialisation; both
    // outlive the MIDI manager, which is destroyed before the facade.
    std::unique_ptr<Platform::MidiSystem> midiSystem_;
    std::unique_ptr<MidiSystemFactory> midiPorts_;
    std::unique_ptr<TMBEventQueue> eventQueue_; // 256 KiB: not on the stack of its creator
    ActionExecutedReporter actionsExecuted_{*eventQueue_};
    std::unique_ptr<TrayIconSupport> tray_;
    std::unique_ptr<MyTargetWindow> targetCapture_;
    std::unique_ptr<KeystrokeRecorder> keyRecorder_; // ends before the engine
    std::mutex pollLock_;
    std::atomic<int> initError_{kInitializationFailed};
    std::atomic<bool> projectStarted_{false};
    std::atomic<bool> engineGoing_{false}; // set as shutdown begins: the engine is about to go
    mutable std::mutex versionLock_;
    Vorn::VString version_;
    ReceivedCommandLines receivedCommandLines_;
    std::thread commandLineThread_; // started once this process serves later starts
};

} // namespace Tr
