// What a user waits for with `corvane translate` of a 100,000-event MIDI file through a project
// of 100 translators: the program itself, started, reading both files, translating on the
// virtual clock and printing every line (to /dev/null). Each translator matches one note (every
// tenth with a 10 ms delay); the note-offs match none, so every event walks all 100.
#include "midi/MidiFile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kTranslators = 100;
constexpr int kEvents = 100000;

std::string projectText() {
    std::string text = "[Project]\nVersion=2\nDefaultInPorts=MIDA00010004Keys\n"
                       "DefaultOutPorts=MIDA00010005Synth\n[Preset.0]\nName=Bench\nActive=1\n"
                       "PresetSwitchIgnore=0\n";
    char line[160];
    for (int t = 0; t < kTranslators; ++t) {
        std::snprintf(line, sizeof line,
                      "Name%d=t%d\nIncoming%d=MID190%02Xpp\nOutgoing%d=MID1B0%02Xpp\n"
                      "Options%d=Actv01Stop00OutO00%s\n",
                      t, t, t, t, t, t, t, t % 10 == 0 ? "Dlay10:Millis" : "");
        text += line;
    }
    return text;
}

// Note on and off by turns over all 128 notes, one event a millisecond.
std::vector<uint8_t> midiFile() {
    std::vector<Tr::MidiFileEvent> events;
    events.reserve(kEvents);
    for (int i = 0; i < kEvents; ++i) {
        const uint8_t note = uint8_t((i / 2) % 128);
        events.push_back({i, {uint8_t(i % 2 ? 0x80 : 0x90), note, 0x40}});
    }
    return Tr::writeMidiFile(events);
}

// Runs the program with both output streams to /dev/null; its exit status. cpuSeconds grows by
// the processor time it used, which a busy machine does not inflate as it does the wall time.
int runProgram(const std::string& project, const std::string& input, double& cpuSeconds) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = CORVANE_PROGRAM;
    std::string command = "translate";
    std::string projectArg = project;
    std::string inputArg = input;
    char* argv[] = {program.data(), command.data(), projectArg.data(), inputArg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
        return -1;
    cpuSeconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WEXITSTATUS(status);
}

void BM_TranslateCommand(benchmark::State& state) {
    const std::string base = "/tmp/corvane-translate-bench-" + std::to_string(getpid());
    const std::string project = base + ".crvp";
    const std::string input = base + ".mid";
    std::ofstream(project) << projectText();
    const std::vector<uint8_t> file = midiFile();
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (runProgram(project, input, cpuSeconds) != 0) {
            state.SkipWithError("corvane translate failed");
            break;
        }
    }
    state.counters["program_cpu_ms"] =
        benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["events_per_s"] =
        benchmark::Counter(double(kEvents), benchmark::Counter::kIsIterationInvariantRate);
    std::remove(project.c_str());
    std::remove(input.c_str());
}
BENCHMARK(BM_TranslateCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
