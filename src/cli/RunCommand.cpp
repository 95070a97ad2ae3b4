#include "cli/Commands.h"
#include "cli/EventPrinter.h"
#include "foundation/AutoDelete.h"
#include "foundation/ErrorMessages.h"
#include "host/ReceivedCommandLines.h"
#include "host/TMBEventQueue.h"
#include "host/VSingleInstance.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MIDIRouter.h"
#include "midi/MidiManager.h"
#include "midi/MidiSystemFactory.h"
#include "platform/ProgramPath.h"
#include "platform/SerialLine.h"
#include "platform/StopSignals.h"
#include "platform/ThreadControl.h"
#include "platform/linux/HeadlessDialogs.h"
#include "platform/linux/SystemMidiChoice.h"
#include "platform/linux/VirtualMidiChoice.h"
#include "project/CommandLineParameters.h"
#include "project/TCVMaster.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Cli {

namespace {

const char* const usage =
    "Usage: corvane run [PROJECT] [--midi jack|alsa|auto] [--log KINDS] [PARAMETERS...]\n"
    "\n"
    "Opens the project (without PROJECT, the one the settings name), opens the MIDI ports its\n"
    "aliases name and translates live until interrupted (Ctrl-C or SIGTERM). Log lines go to\n"
    "standard output.\n"
    "\n"
    "One run per installed program: while one runs, a second 'corvane run' hands its project\n"
    "and parameters to it (which opens that project) and ends. --multiinstance runs another.\n"
    "\n"
    "Options:\n"
    "  --midi BACKEND  the system MIDI ports: jack, alsa, or auto (JACK when a server\n"
    "                  answers, else the ALSA sequencer; the default)\n"
    "  --log KINDS     the log lines to print, separated by commas: messages, incoming,\n"
    "                  outgoing, rules, midi-in, midi-out, all or none (default: messages)\n"
    "  --help          show this text and exit\n"
    "Further parameters go, in order, to the engine's command line, for example\n"
    "  --settings FILE, --verbose, --debug, --vmidi N, --assignInAlias ALIAS PORT,\n"
    "  --addRoute IN OUT, --midiin PORT.\n";

// The log kinds and the event types that carry them.
struct LogKind {
    const char* name;
    int type;
};
constexpr LogKind kLogKinds[] = {
    {"messages", Tr::TMBEventQueue::kLogMessage},  {"incoming", Tr::TMBEventQueue::kLogIncoming},
    {"outgoing", Tr::TMBEventQueue::kLogOutgoing}, {"rules", Tr::TMBEventQueue::kLogRule},
    {"midi-in", Tr::TMBEventQueue::kMidiIn},       {"midi-out", Tr::TMBEventQueue::kMidiOut},
};

// "incoming,midi-in" as event types; false for an unknown kind.
bool parseLogKinds(const std::string& text, std::vector<int>& types) {
    types.clear();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string kind = text.substr(start, comma - start);
        start = comma + 1;
        if (kind == "none")
            continue;
        bool known = false;
        for (const LogKind& entry : kLogKinds) {
            if (kind == "all" || kind == entry.name) {
                types.push_back(entry.type);
                known = true;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

struct RunOptions {
    std::string project;
    Platform::SystemMidiChoice midi = Platform::SystemMidiChoice::kAuto;
    std::vector<int> logTypes{Tr::TMBEventQueue::kLogMessage};
    Vorn::VStringList parameters;
};

// -1 when the options are ready, else the exit status.
int parseRunArguments(int argc, char** argv, RunOptions& options) {
    bool sawParameter = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-help") {
            std::fputs(usage, stdout);
            return kExitSuccess;
        }
        if (arg == "--midi" || arg == "--log") {
            const bool valid =
                i + 1 < argc &&
                (arg == "--midi" ? Platform::parseSystemMidiChoice(argv[i + 1], options.midi)
                                 : parseLogKinds(argv[i + 1], options.logTypes));
            if (!valid) {
                std::fprintf(stderr, "corvane: %s needs one of the values shown below\n%s",
                             arg.c_str(), usage);
                return kExitUsage;
            }
            ++i;
        } else if (!sawParameter && arg[0] != '-') {
            options.project = arg; // the first word, when it is no parameter
            sawParameter = true;
        } else {
            options.parameters.add(arg.c_str());
            sawParameter = true;
        }
    }
    // The engine would only log a word it does not know, and run on without what was meant.
    Vorn::VStringList unknown;
    unknown.addAll(options.parameters);
    Tr::takeCommandLineParameters(unknown, Tr::CommandLinePass::kOutput);
    Tr::takeCommandLineParameters(unknown, Tr::CommandLinePass::kOther);
    if (!unknown.isEmpty()) {
        std::fprintf(stderr, "corvane: unknown parameter '%s' for run; see 'corvane run --help'\n",
                     unknown.get(0).c_str());
        return kExitUsage;
    }
    // A later run may hand these over to one started elsewhere: file names must not depend on
    // the folder they were given in.
    const auto absolute = [](const std::string& path) {
        std::error_code error;
        const std::filesystem::path full = std::filesystem::absolute(path, error);
        return error ? path : full.lexically_normal().string();
    };
    if (!options.project.empty())
        options.project = absolute(options.project);
    for (int i = 0; i + 1 < options.parameters.count(); ++i) {
        const char* word = options.parameters.get(i).c_str();
        if (isOption(word, "project") || isOption(word, "addproject") ||
            isOption(word, "settings")) {
            options.parameters.set(i + 1, absolute(options.parameters.get(i + 1).c_str()).c_str());
            ++i;
        }
    }
    return -1;
}

// The engine reads its command line before the settings and the project, so an alias the project
// or the settings bring does not exist yet then: "--assignInAlias Keys PORT" would only log that
// Keys does not exist. The parameters on aliases and routes are therefore handed to the engine
// once the project is open, in their order, as a running engine takes a second command line;
// all others go first.
bool needsOpenProject(Tr::CommandLineParameter::Id id) {
    using Id = Tr::CommandLineParameter::Id;
    switch (id) {
    case Id::kAssignInAlias:
    case Id::kAssignOutAlias:
    case Id::kDelInAlias:
    case Id::kDelOutAlias:
    case Id::kAddRoute:
    case Id::kDelRoute:
    case Id::kEnableRoute:
    case Id::kDisableRoute:
    case Id::kDelRouteIndex:
    case Id::kEnableRouteIndex:
    case Id::kDisableRouteIndex:
    case Id::kAssignSerialAlias:
    case Id::kDelSerialAlias:
    case Id::kDelSerialDevice:
        return true;
    default:
        return false;
    }
}

void aliasParameters(const Vorn::VStringList& parameters, Vorn::VStringList& early,
                     Vorn::VStringList& late) {
    Vorn::VStringList words;
    words.addAll(parameters);
    std::vector<Tr::CommandLineParameter> taken =
        Tr::takeCommandLineParameters(words, Tr::CommandLinePass::kOutput);
    for (Tr::CommandLineParameter& parameter :
         Tr::takeCommandLineParameters(words, Tr::CommandLinePass::kOther))
        taken.push_back(std::move(parameter));
    for (const Tr::CommandLineParameter& parameter : taken) {
        Vorn::VStringList& into = needsOpenProject(parameter.id) ? late : early;
        into.add(parameter.written);
        for (const Vorn::VString& argument : parameter.arguments)
            into.add(argument);
    }
    early.addAll(words); // nothing: run refuses unknown words before it starts
}

// The engine's command line of the options: the project as its "project" parameter, then the
// rest in order.
Vorn::VStringList engineCommandLine(const RunOptions& options) {
    Vorn::VStringList arguments;
    if (!options.project.empty()) {
        arguments.add("-project");
        arguments.add(options.project.c_str());
    }
    arguments.addAll(options.parameters);
    return arguments;
}

// Hands the command line to a run of the same program that is going already: the exit status
// then, else -1, and this process takes the command lines of later runs into received.
int handOverToRunningInstance(const RunOptions& options, Tr::ReceivedCommandLines& received) {
    const Vorn::VStringList arguments = engineCommandLine(options);
    const Vorn::VString instance = Vorn::VSingleInstance::instanceName(
        Tr::TCVMaster::kProductName, Platform::executablePath().c_str());
    Vorn::VSingleInstance::HandOver handOver;
    if (Vorn::VSingleInstance::oneInstance(arguments, instance, &received, "multiinstance",
                                           &handOver) == 0)
        return -1;
    if (handOver != Vorn::VSingleInstance::HandOver::kSent) {
        std::fprintf(stderr, "corvane: another 'corvane run' of this program is running, but it "
                             "did not take the command line; --multiinstance runs another\n");
        return kExitFailure;
    }
    std::printf("Handed over to the 'corvane run' of this program that is running: %s\n",
                arguments.getText(" ").c_str());
    return kExitSuccess;
}

// Applies the command lines later runs hand over, one at a time on this thread, until a stop
// request comes.
void serveUntilStopped(Tr::TCVMaster& master, Tr::ReceivedCommandLines& received) {
    std::thread stopWaiter([&received] {
        Platform::systemThreadControl().setCurrentThreadName("corvane stop");
        Platform::waitForStopSignal();
        received.close();
    });
    while (std::optional<Vorn::VStringList> arguments = received.next()) {
        if (arguments->isEmpty()) {
            master.log("Another run started, without a project or parameters.",
                       Tr::TMasterLog::kNormal);
            continue;
        }
        master.log("Another run handed over: " + arguments->getText(" "), Tr::TMasterLog::kNormal);
        try {
            master.applyCommandLine(*arguments);
        } catch (const std::exception& error) {
            master.log(error.what(), Tr::TMasterLog::kError); // this run goes on
        }
    }
    stopWaiter.join();
}

int runProject(const RunOptions& options, Tr::ReceivedCommandLines& received) {
    std::string backendLine;
    const std::unique_ptr<Platform::MidiSystem> system =
        Platform::createSystemMidi(options.midi, "Corvane", backendLine);
    std::printf("%s\n", backendLine.c_str());
    std::fflush(stdout);
    // The program's own virtual ports live on the same backend (ports of the JACK client, or
    // virtual sequencer ports); the master makes as many as the command line or settings ask.
    const std::unique_ptr<Platform::VirtualMidiLibrary> virtualMidi =
        Platform::createVirtualMidi(system.get(), "Corvane");
    Platform::HeadlessDialogs dialogs(
        [](const std::string& line) { Vorn::reportInfo("%s", line.c_str()); });

    Tr::MIDIAliasManager aliases;
    Tr::MidiManager manager{Tr::MidiManager::Options{&aliases, true}};
    std::unique_ptr<Tr::MidiSystemFactory> factory;
    if (system) {
        factory = std::make_unique<Tr::MidiSystemFactory>(*system);
        manager.addFactory(factory.get());
    }
    Tr::MIDIRouter router{Tr::MIDIRouter::Options{&aliases, &manager, true}};
    Tr::TCVMaster::Options masterOptions;
    masterOptions.midiManager = &manager;
    masterOptions.router = &router;
    masterOptions.console = stdout;
    masterOptions.virtualMidi = virtualMidi.get();
    masterOptions.dialogs = &dialogs;
    masterOptions.serialLines = &Platform::systemSerialLines();
    Tr::TCVMaster master(masterOptions);

    Tr::TMBEventQueue queue;
    queue.setEngine(&master.engine());
    queue.setMidiManager(&manager, &aliases);
    // The master prints every error itself; the queue's copy would double each line.
    queue.setEventTypeEnabled(Tr::TMBEventQueue::kError, false);
    for (int type : options.logTypes)
        queue.setEventTypeEnabled(type, true);
    EventPrinter printer(queue, stdout);

    // The engine's command line gets the project as its "project" parameter, then the rest;
    // the parameters on aliases and routes wait until the project is open (see aliasParameters).
    Vorn::VStringList arguments;
    if (!options.project.empty()) {
        arguments.add("-project");
        arguments.add(options.project.c_str());
    }
    Vorn::VStringList late;
    late.add("corvane");
    aliasParameters(options.parameters, arguments, late);
    master.setCommandLineArgs(arguments);
    master.advanceTo(6);
    const bool opened = master.openProject(false, Vorn::VString(), true, false);
    if (!opened && options.project.empty() && master.projectFileName().isEmpty())
        std::fprintf(stderr, "corvane: no project given, and the settings name none\n");
    if (opened && late.count() > 1) {
        // The list of the system's ports is first read on a timer; an assignment needs it now.
        while (manager.isRefreshing())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        manager.refresh(true);
        master.parseCommandLine(late);
    }
    if (opened)
        serveUntilStopped(master, received);
    // Stopping in the master's order: the queue lets go of the engine before it goes.
    queue.stop();
    master.shutdown();
    return opened ? kExitSuccess : kExitFailure;
}

} // namespace

int runRun(int argc, char** argv) {
    RunOptions options;
    const int parsed = parseRunArguments(argc, argv, options);
    if (parsed >= 0)
        return parsed;
    // Before any thread starts, so that every thread leaves the stop requests to this one.
    Platform::blockStopSignals();
    Tr::ReceivedCommandLines received;
    int status = handOverToRunningInstance(options, received);
    if (status < 0)
        status = runProject(options, received);
    // Later runs are turned away before their listener goes.
    Vorn::VSingleInstance::disable();
    // The process-wide parts (timer thread, device registry) end before the program does.
    Vorn::deleteAllAutoDelete();
    return status;
}

} // namespace Cli
