// Loading and saving a project of 10,000 translators (10 presets of 1,000), from and to its
// file text; loading one of 100,000 translators (100 presets of 1,000), and one whose single
// translator sends a system exclusive of 1 MB. The resident-set peak of the process is reported
// as a counter (kilobytes).
#include "engine/TGlobalTranslateParams.h"
#include "engine/TPresetHandler.h"
#include "foundation/TIniFile.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MIDIRouter.h"
#include "platform/fake/FakeFileSystem.h"
#include "project/RegisterAllActions.h"
#include "project/TProjectFile.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

namespace {

constexpr int kPresets = 10;
constexpr int kLargePresets = 100;
constexpr int kTranslatorsPerPreset = 1000;
constexpr int kSysExBytes = 1 << 20;

std::string projectText(int presets = kPresets) {
    std::string text = "[Project]\nVersion=2\nAuthor=Bench\nDefaultInPorts=MIDA00010004Keys\n";
    char line[160];
    for (int p = 0; p < presets; ++p) {
        text += "[Preset." + std::to_string(p) + "]\nName=Preset " + std::to_string(p) +
                "\nActive=1\nPresetSwitchIgnore=0\n";
        // Message t of a preset gets status 0x90 + t % 16 and note t % 128. For t = 17 that is
        // 0x91 and 0x11. Only every tenth translator (t = 0, 10, ...) gets the delay option. The
        // longest line, at t = 999, is about 100 characters, so the 160-byte buffer holds it.
        for (int t = 0; t < kTranslatorsPerPreset; ++t) {
            std::snprintf(line, sizeof line,
                          "Name%d=t%d\nIncoming%d=MID1%02X%02X40\nOutgoing%d=MID1B0%02Xpp\n"
                          "Options%d=Actv01Stop00OutO00%s\n",
                          t, t, t, 0x90 + t % 16, t % 128, t, t % 128, t,
                          t % 10 == 0 ? "Dlay10:Millis" : "");
            text += line;
        }
    }
    return text;
}

// One translator whose outgoing raw text is a system exclusive of kSysExBytes bytes.
std::string sysExProjectText() {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "[Project]\nVersion=2\nAuthor=Bench\nDefaultInPorts=MIDA00010004Keys\n"
                       "[Preset.0]\nName=Dump\nActive=1\nPresetSwitchIgnore=0\n"
                       "Name0=dump\nIncoming0=MID1903C40\nOutgoing0=MID1F0";
    // Each data byte takes two hex digits; the 64 spare bytes cover the closing text.
    text.reserve(text.size() + 2 * kSysExBytes + 64);
    // Starting at 1 and stopping before kSysExBytes - 1 leaves room for F0 and F7, so the message
    // is exactly kSysExBytes bytes.
    for (int i = 1; i < kSysExBytes - 1; ++i) {
        // Masking the high digit with 7 keeps each data byte below 0x80, as MIDI requires inside a
        // system exclusive. For example, i = 0x1A5 writes "25".
        text += digits[(i >> 4) & 7];
        text += digits[i & 15];
    }
    text += "F7\nOptions0=Actv01Stop00OutO00\n";
    return text;
}

// Members are built in declaration order, so aliases, router, globals, handler and files all exist
// before file takes references to them.
struct Project {
    Tr::MIDIAliasManager aliases;
    Tr::MIDIRouter router{Tr::MIDIRouter::Options{&aliases, nullptr, false}};
    Tr::TGlobalTranslateParams globals;
    Tr::TPresetHandler handler{&globals};
    Platform::FakeFileSystem files;
    Tr::TProjectFile file{handler, &router, files};
};

void reportPeak(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes and is the peak of the whole process so far. A benchmark
    // run after a larger one therefore reports that one's peak as well.
    state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

void loadText(benchmark::State& state, const std::string& text) {
    Project project;
    project.files.setFile("/bench.crvp", text);
    // Every iteration loads the same text into the same project. The timing includes whatever
    // loadFromFile does with what the previous load left behind.
    for (auto _ : state) {
        const int presets = project.file.loadFromFile("/bench.crvp", nullptr, false);
        benchmark::DoNotOptimize(presets);
    }
    reportPeak(state);
}

void BM_LoadProject(benchmark::State& state) {
    Tr::registerAllActions();
    loadText(state, projectText());
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

void BM_LoadLargeProject(benchmark::State& state) {
    Tr::registerAllActions();
    loadText(state, projectText(kLargePresets));
}
BENCHMARK(BM_LoadLargeProject)->Unit(benchmark::kMillisecond);

void BM_LoadSysExProject(benchmark::State& state) {
    Tr::registerAllActions();
    loadText(state, sysExProjectText());
}
BENCHMARK(BM_LoadSysExProject)->Unit(benchmark::kMillisecond);

// Saves the project of text, loaded once, into the text of a file.
void saveText(benchmark::State& state, const std::string& text) {
    Project project;
    project.files.setFile("/bench.crvp", text);
    // The load happens once, outside the timed loop, so only saveToIni and toText are measured.
    project.file.loadFromFile("/bench.crvp", nullptr, false);
    for (auto _ : state) {
        // A fresh TIniFile in each iteration keeps saves from building on the previous one.
        Tr::TIniFile ini;
        project.file.saveToIni(ini);
        std::string saved = ini.toText();
        benchmark::DoNotOptimize(saved);
    }
    reportPeak(state);
}

void BM_SaveSysExProject(benchmark::State& state) {
    Tr::registerAllActions();
    saveText(state, sysExProjectText());
}
BENCHMARK(BM_SaveSysExProject)->Unit(benchmark::kMillisecond);

void BM_SaveProject(benchmark::State& state) {
    Tr::registerAllActions();
    saveText(state, projectText());
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

} // namespace
