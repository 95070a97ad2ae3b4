// What `corvane translate` does with a 100,000-event MIDI file and a project of 100 translators:
// read the file, open and start the project through the master, run it on the virtual clock and
// format every output line. Each translator matches one note (every tenth with a 10 ms delay);
// the note-offs match none, so every event walks all 100.
#include "midi/MidiFile.h"
#include "project/OfflineTranslation.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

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

// The lines as the command formats them, kept in one buffer that is reused.
class Lines final : public Tr::OfflineTranslation::Output {
public:
    void midiMessage(int64_t millis, const uint8_t* data, int length) override {
        static const char digits[] = "0123456789ABCDEF";
        line.assign(std::to_string(millis));
        for (int i = 0; i < length; ++i) {
            const char hex[3] = {' ', digits[data[i] >> 4], digits[data[i] & 15]};
            line.append(hex, 3);
        }
        ++count;
    }
    void action(int64_t, const Vorn::VString&) override { ++count; }
    void log(const Vorn::VString&) override {}
    std::string line;
    int64_t count = 0;
};

void BM_TranslateFile(benchmark::State& state) {
    const std::string base = "/tmp/corvane-translate-bench-" + std::to_string(getpid());
    const std::string project = base + ".crvp";
    std::ofstream(project) << projectText();
    const std::vector<uint8_t> file = midiFile();
    int64_t lines = 0;
    for (auto _ : state) {
        std::vector<Tr::MidiFileEvent> events;
        std::string error;
        if (!Tr::readMidiFile(file.data(), file.size(), events, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        Lines output;
        Tr::OfflineTranslation translation(output);
        if (!translation.open(project) || !translation.run(events, 10000, error)) {
            state.SkipWithError("translation failed");
            break;
        }
        lines = output.count;
    }
    state.counters["output_lines"] = static_cast<double>(lines);
    state.counters["events_per_s"] =
        benchmark::Counter(double(kEvents), benchmark::Counter::kIsIterationInvariantRate);
    std::remove(project.c_str());
}
BENCHMARK(BM_TranslateFile)->Unit(benchmark::kMillisecond);

} // namespace
