#pragma once

#include "engine/TProjectOpener.h"
#include "engine/TProjectRawListener.h"
#include "engine/TTransEngine.h"
#include "foundation/AutoDelete.h"
#include "foundation/ErrorMessages.h"
#include "foundation/VLock.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"
#include "midi/MIDIAliasList.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MidiManagerListeners.h"
#include "platform/Autostart.h"
#include "project/CVMasterListener.h"
#include "project/ProjectOpenWorker.h"
#include "project/TMasterLog.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Platform {
class Dialogs;
class FileSystem;
class ProcessLauncher;
class SerialLines;
class VirtualMidiLibrary;
} // namespace Platform

namespace Tr {

class DeviceManager;
class DeviceTypes;
class SerialEngineLink;
class SerialMIDIFactory;
class SerialPortManager;
struct CommandLineParameter;
class MIDIRouter;
class MidiManager;
class TIniFile;
class TProjectFile;
class VMIDIFactory;

// The application object: owns the translation engine, drives the start-up of the whole engine in
// ordered stages, opens, starts, restarts, saves and closes projects, opens the MIDI ports a
// project's aliases name, keeps what the command line and the settings file set, and tells the
// master listeners about each step.
//
// Stages: 0 created, 1 started, 2 initialised (listeners wired), 3 command line applied,
// 4 settings applied, 5 devices open, 6 a project is loaded, 7 shut down.
//
// Threads: every operation runs on the host's thread, except the error-message callback and the
// listener operations (MIDI manager, alias manager, project), which run on the reporting thread.
// The master's lock guards the list of ports opened for aliases and the shutdown mark.
class TCVMaster : public Vorn::AutoDelete,
                  public Vorn::ErrorMessageCallback,
                  public TProjectRawListener,
                  public MidiManagerDeviceControlListener,
                  public MIDIAliasManager::Listener,
                  public TProjectOpener {
public:
    static constexpr const char* kProductName = "Vorn Corvane";
    static constexpr const char* kLegacyProductName = "Vorn's Corvane";
    static constexpr const char* kProjectExtension = ".crvp";
    static constexpr int kStageShutDown = 7;

    // Project file and settings file named on the command line; consumed when used.
    struct StartupRecord {
        Vorn::VString projectFile;
        Vorn::VString settingsFile;
    };

    struct Options {
        // The engine's options: manualDrive for a master driven on a virtual clock.
        TTransEngine::Options engine;
        // Null: the process-wide instances.
        MidiManager* midiManager = nullptr;
        MIDIRouter* router = nullptr;
        Platform::FileSystem* files = nullptr;
        // Opens project documents; null: the system's launcher.
        Platform::ProcessLauncher* launcher = nullptr;
        // Beside it lie the default project and the legacy settings file; empty: the running
        // program.
        Vorn::VString executablePath;
        // Where log lines are printed; null: standard output.
        std::FILE* console = nullptr;
        // Installs the start at logon; null: the system's.
        Platform::Autostart* autostart = nullptr;
        // False: stage 4 reads no settings file and shutting down saves none (offline work,
        // tests), so the user's settings are never touched.
        bool useSettingsFile = true;
        // The library the program's own virtual MIDI ports are made with, and the dialogs
        // their port-count procedure asks. With both, the master makes the virtual port kind
        // over them and adds it to the MIDI manager, so that the command line and the settings
        // make the ports; both must outlive the master. Null: no virtual port kind of its own.
        Platform::VirtualMidiLibrary* virtualMidi = nullptr;
        Platform::Dialogs* dialogs = nullptr;
        // The serial lines the serial port kind opens: with them, the master registers the
        // kind (once per process) and hands what its ports read to the engine. Null: no serial
        // ports (offline work, tests that bring their own).
        Platform::SerialLines* serialLines = nullptr;
    };

    // The process-wide master (null when none exists or the process shuts down).
    static TCVMaster* instance();

    TCVMaster();
    explicit TCVMaster(const Options& options);
    // shutdown, then every registration is undone.
    ~TCVMaster() override;
    TCVMaster(const TCVMaster&) = delete;
    TCVMaster& operator=(const TCVMaster&) = delete;

    // --- Slots 1-42 ---------------------------------------------------------------------------
    virtual bool start();                                                // 1: stage 1
    virtual void advanceTo(int stage);                                   // 2
    virtual void outputFlagsChanged() {}                                 // 3
    virtual std::unique_ptr<StartupRecord> createStartupRecord();        // 4
    virtual void parseWindowOptions(Vorn::VStringList& /*arguments*/) {} // 5
    virtual bool initialize();                                           // 6: stage 2
    virtual void openDevices(bool withMidi);                             // 7: stage 5
    virtual void startDevices();                                         // 8
    virtual void shutdown();                                             // 9: stage 7
    // 10: the command line; arguments[0] is the application name, recognised parameters are
    // taken out of the list, what remains is unknown.
    virtual void parseCommandLine(Vorn::VStringList& arguments);
    // 11: levels 0 debug, 1 verbose, 2 error, 3 normal.
    virtual void log(const Vorn::VString& text, int level);
    // 12, 13: no front end answers: 0. checked is the check box state in and out.
    virtual int askQuestion(const Vorn::VString& text);
    virtual int askQuestionWithCheckbox(const Vorn::VString& text,
                                        const Vorn::VString& checkboxText, bool& checked);
    virtual void reportWarning(const Vorn::VString& text); // 14
    virtual void reportError(const Vorn::VString& text);   // 15
    // 16: opens the project file named by the startup record or projectFileName(). The unused
    // text is kept for the host's signature; docsShown false means the project's documents are
    // still to be offered when it starts.
    virtual bool openProject(bool append, const Vorn::VString& unused, bool startAfterLoading,
                             bool docsShown);
    virtual bool isProjectNonEmpty();                                     // 17
    virtual bool startProject(const Vorn::VString& fileName, bool quiet); // 18
    virtual void restartProject();                                        // 19
    virtual void resolveProjectAliases();                                 // 20
    virtual bool hasUnassignedAliasesToBeQueried();                       // 21
    virtual bool hasAliasesToOpen();                                      // 22
    virtual void collectUsedAliases(MIDIAliasList& list);                 // 23
    virtual void markAliasesUsedInProject(MIDIAliasList& list);           // 24
    virtual void collectProjectAliases(MIDIAliasList& list);              // 25
    virtual void openCloseDevsAccordingToUsedAliases(bool ask);           // 26
    virtual void addAlias(MIDIAlias* alias);                              // 27
    virtual void removeAlias(MIDIAlias* alias);                           // 28
    virtual void clearAliases();                                          // 29
    virtual const MIDIAliasList& aliasList() const;                       // 30
    virtual void showProjectDocs(bool ask, bool force);                   // 31
    virtual bool hasProjectDocs();                                        // 32
    virtual void getProjectDocExtensions(Vorn::VStringList& list);        // 33
    virtual Vorn::VString getSettingsFilenameForReading();                // 34
    virtual Vorn::VString getSettingsFilenameForWriting();                // 35
    virtual void setSettingsFilename(const Vorn::VString& fileName);      // 36
    virtual bool readSettings();                                          // 37: stage 4
    virtual void applySettings(TIniFile& ini);                            // 38
    virtual bool saveSettings(bool force);                                // 39
    virtual void storeSettings(TIniFile& ini);                            // 40
    virtual void importSettings(const Vorn::VString& fileName);           // 41
    virtual void exportSettings(const Vorn::VString& fileName);           // 42

    // --- Projects -----------------------------------------------------------------------------
    // openProject for that file, as the command line's project parameter does: the current
    // project and its file name stay as they are when the file does not exist.
    bool openProjectFile(const Vorn::VString& fileName, bool append, bool startAfterLoading);
    // TProjectOpener: posts openProjectFile in place of the current project, started, to the
    // project opener thread; any thread.
    bool openProjectFromAction(const Vorn::VString& fileName) override;
    // Waits until the projects actions asked for are open (or failed to open).
    void waitForActionOpens() { projectOpener_.waitIdle(); }
    // TProjectOpener: projectFileName(), safe on any thread.
    Vorn::VString currentProjectFile() const override;
    // Empties the file name and removes every preset (which reports the project reset).
    void closeProject();
    // Saves the project to its file (or fileName when given, which then becomes its file).
    // False, with the reason reported, when it could not be written; the file is then as it was.
    bool saveProject(const Vorn::VString& fileName = Vorn::VString());
    const Vorn::VString& projectFileName() const { return projectFileName_; }
    // The project the command line named is not opened in place of projectFileName().
    void forgetCommandLineProject() {
        if (startupRecord_)
            startupRecord_->projectFile = Vorn::VString();
    }
    void setProjectFileName(const Vorn::VString& fileName);
    TProjectFile& projectFile() { return *projectFile_; }

    // --- Command line (stage 3) ---------------------------------------------------------------
    // Set by the host before stage 3: the arguments after the program's name.
    void setCommandLineArgs(const Vorn::VStringList& arguments) { commandLineArgs_ = arguments; }
    const Vorn::VStringList& commandLineArgs() const { return commandLineArgs_; }
    // Replaces the argument list and applies it as the command-line stage does, also on a
    // master that runs already (a later start's command line).
    void applyCommandLine(const Vorn::VStringList& arguments);
    // Whether the command line holds the close parameter (decided once).
    bool hasCloseParameter();
    bool isAutostart();
    bool setAutostart(bool on);

    // --- State ----------------------------------------------------------------------------------
    int stage() const { return stage_; }
    const Vorn::VString& applicationName() const { return applicationName_; }
    TTransEngine& engine() { return *engine_; }
    MidiManager& midiManager() { return *midiManager_; }
    MIDIAliasManager& aliases() { return *aliases_; }
    MIDIRouter& router() { return *router_; }
    DeviceTypes& deviceTypes() { return *deviceTypes_; }
    Platform::FileSystem& files() override { return *files_; }
    // Starts programs and opens the project's documents; its opener command is configurable
    // (setOpener).
    Platform::ProcessLauncher& launcher() override { return *launcher_; }
    TMasterLog& masterLog() { return masterLog_; }
    const Vorn::VStringList& docsBlacklist() const { return docsBlacklist_; }
    bool isVerbose() const { return verbose_; }
    bool isDebugOutput() const { return debugOutput_; }
    // The output flags of the command line; each also reaches the log and outputFlagsChanged.
    void setVerbose(bool on);
    void setDebugOutput(bool on);
    void setTimeStamps(bool on);

    // --- Listener operations --------------------------------------------------------------------
    // ErrorMessageCallback: the loader's errors and warnings are logged.
    void message(int level, const Vorn::VString& text) override;
    // TProjectRawListener: a reset while devices are open follows the project's aliases.
    void projectReset(TPresetHandler* handler) override;
    // MidiManagerDeviceControlListener: messages and problems go to the error callbacks.
    void message(int slot, bool isInput, const Vorn::VString& text) override;
    void problem(int slot, bool isInput, Vorn::ErrorLevel level,
                 const Vorn::VString& text) override;
    // MIDIAliasManager::Listener: ports of newly bound, referenced aliases are opened.
    void aliasListChanged() override;
    void aliasChanged(MIDIAlias* alias) override;

protected:
    void setStage(int stage) { stage_ = stage; }
    // Stage 3: hands the command line to parseCommandLine and logs what it left.
    void processCommandLine();
    // Opens a document with the platform's opener.
    void openDocument(const Vorn::VString& path);
    // Stage 1: the settings file name (from the program's name and the settings home).
    void determineSettingsFilename();
    const Vorn::VString& executablePath() const { return executablePath_; }
    void setExecutablePath(const Vorn::VString& path) { executablePath_ = path; }

    // --- Command-line state ------------------------------------------------------------------
    bool verbose_ = false;
    bool debugOutput_ = false;
    bool timeStamps_ = false;
    int silentState_ = 0; // 0 unset, 1 silent, 2 not silent
    bool closeFlag_ = false;
    bool noShow_ = false;
    bool multiInstance_ = false;
    bool commandLineProcessed_ = false;
    std::unique_ptr<StartupRecord> startupRecord_;
    int closeParameterCache_ = 0; // 0 not decided, 1 close given, 2 not given

    // --- Settings ------------------------------------------------------------------------------
    Vorn::VString settingsFileName_;
    Vorn::VStringList docsBlacklist_;
    bool showDocs_ = true;
    bool confirmDocs_ = true;
    bool docsShownForProject_ = false;
    // The settings' document opener command as written; empty: the platform's default.
    Vorn::VString documentOpener_;

    // --- Settings file, command line and autostart (TCVMasterSettings.cpp,
    //     TCVMasterCommandLine.cpp) ------------------------------------------------------------
public:
    int silentState() const { return silentState_; }
    bool isNoShow() const { return noShow_; }
    bool isMultiInstance() const { return multiInstance_; }
    bool isTimeStamps() const { return timeStamps_; }
    bool isCommandLineProcessed() const { return commandLineProcessed_; }
    const StartupRecord* startupRecord() const { return startupRecord_.get(); }
    // The settings read had no (or an empty) "FirstTime": this is the program's first run.
    bool isFirstRun() const { return firstRun_; }
    // The settings ask for the short virtual port name prefix.
    bool wantsShortVirtualMidiNames() const { return virtualMidiShortNames_; }
    // Writes the kind's aliases into the settings file at once, the rest of the file as it is.
    // Nothing before the settings were read (their aliases would be lost) or without a settings
    // file.
    void saveDeviceAliases(const DeviceManager& manager);

protected:
    // What the command line changed, for the steps after its passes.
    struct CommandLineChanges {
        bool aliases = false;
        bool devices = false;
    };
    void applyOutputOption(const CommandLineParameter& parameter);
    void applyParameter(const CommandLineParameter& parameter, CommandLineChanges& changes);
    void useSettingsFile(const Vorn::VString& fileName);
    void openProjectParameter(const Vorn::VString& fileName, bool append);
    void openMidiPortParameter(const Vorn::VString& name, bool isInput);
    bool assignAliasParameter(const Vorn::VString& alias, const Vorn::VString& device,
                              bool isInput);
    bool deleteAliasParameter(const Vorn::VString& alias, bool isInput);
    // A route end as written ("<" IN, ">" OUT, else by its side); null, with the message logged,
    // when there is no such alias.
    MIDIAlias* routeEnd(const Vorn::VString& written, bool isSource);
    void routeParameter(int id, const Vorn::VString& source, const Vorn::VString& destination);
    void routeIndexParameter(int id, int index);
    void createTestRoutes();
    void setVirtualMidiPortsParameter(int count, bool atLeast);
    DeviceManager* serialPorts();
    bool assignSerialAliasParameter(const Vorn::VString& alias, const Vorn::VString& device);
    bool deleteSerialParameter(const Vorn::VString& name, bool device);
    // Stores the MIDI, alias and device sections alone into the settings file.
    void saveMidiAndAliasSettings();
    Platform::Autostart& autostart();

    // Makes the number of virtual ports a vmidi or vmidiAtLeast parameter asked for before the
    // settings were read: in place of the stored count (vmidiAtLeast: on top of it).
    void applyStartupVirtualMidi();

    bool firstRun_ = false;
    bool virtualMidiShortNames_ = false;
    // A vmidi parameter waiting for the settings (count -1: none).
    struct VirtualMidiRequest {
        int count = -1;
        bool atLeast = false;
    } startupVirtualMidi_;
    int autostartCache_ = -1; // -1 not asked yet, else whether it is installed
    std::unique_ptr<Platform::Autostart> ownAutostart_;
    // --- end of the settings block -------------------------------------------------------------

private:
    void wireListeners();
    void unwireListeners();
    // The documents that exist beside the project file, in extension order.
    Vorn::VStringList existingProjectDocs();
    // Resets the runtime state and the preset activation, then reports the project opened.
    void startEngine();
    // A MIDI port by display name and direction (true: input).
    using PortOfAlias = std::pair<Vorn::VString, bool>;
    // The ports the referenced aliases are bound to, each once.
    std::vector<PortOfAlias> portsOfUsedAliases();
    // Ports that referenced aliases were just bound to are opened (on the thread that bound).
    void openPortsOfNewlyBoundAliases();

    Options options_;
    std::atomic<int> stage_{0};     // read by listener operations on other threads
    Vorn::VString projectFileName_; // written under projectFileLock_
    mutable std::mutex projectFileLock_;
    Vorn::VString applicationName_{kProductName};
    Vorn::VString executablePath_;
    Vorn::VLock lock_;
    Vorn::VStringList commandLineArgs_;
    MIDIAliasList aliasList_;
    TMasterLog masterLog_;
    MidiManager* midiManager_;
    MIDIAliasManager* aliases_;
    MIDIRouter* router_;
    DeviceTypes* deviceTypes_;
    Platform::FileSystem* files_;
    Platform::ProcessLauncher* launcher_;
    std::unique_ptr<VMIDIFactory> virtualPorts_; // when the options give a library
    SerialPortManager* serialPorts_ = nullptr;   // when the options give serial lines
    std::unique_ptr<SerialEngineLink> serialLink_;
    std::unique_ptr<SerialMIDIFactory> serialMidi_;
    std::unique_ptr<TTransEngine> engine_;
    std::unique_ptr<TProjectFile> projectFile_;
    bool wired_ = false;
    bool aliasListening_ = false;
    // Ports opened because a used alias named them; guarded by lock_.
    std::vector<PortOfAlias> aliasPorts_;
    bool shuttingDown_ = false; // guarded by lock_
    // Last member: stopped first, before anything an open in progress uses goes away.
    ProjectOpenWorker projectOpener_;
};

} // namespace Tr
