/*
 * Plays a MIDI file to one port in real time. It parses the --port and --midi options, reads the
 * file's events and opens an output through SystemPort. It then sends each event once its time,
 * counted from the moment sending starts, has come. Waits wake up regularly to check for a stop
 * request and to let the port follow a lost JACK server. The command exits with failure if any
 * single send failed.
 */
#include "cli/Commands.h"
#include "cli/MidiFiles.h"
#include "cli/StopSignal.h"
#include "cli/SystemPort.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace Cli {

namespace {

const char* const kUsage =
    "Usage: corvane play FILE.mid [--port NAME] [--midi jack|alsa|auto]\n"
    "\n"
    "Sends the MIDI file to a port in real time, from the moment it starts.\n"
    "\n"
    "Options:\n"
    "  --port NAME   the MIDI port to send to, as 'corvane ports' lists it; without it the\n"
    "                file goes out of a port of its own, \"Corvane Play:out\", for other\n"
    "                programs to connect to\n"
    "  --midi KIND   the system's MIDI service: jack, alsa or auto (default)\n"
    "  --help        show this text\n";

// Long enough for the backend to hand the last messages on after the last send.
constexpr auto kDrainTime = std::chrono::milliseconds(200);
// How often a long wait looks whether it was interrupted.
constexpr auto kWakeUp = std::chrono::milliseconds(50);

} // namespace

int runPlay(int argc, char** argv) {
    PortOptions options;
    std::vector<const char*> files;
    if (const int status = takePortOptions(argc, argv, kUsage, options, files); status >= 0)
        return status;
    if (files.size() != 1) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    std::vector<Tr::MidiFileEvent> events;
    if (!readMidiFileReporting(files[0], events))
        return kExitFailure;
    // Constructed before the port is opened, so that any thread the backend starts inherits the
    // blocked signals that StopSignal requires.
    StopSignal stop;
    SystemPort port;
    if (!port.openOutput(options, "Corvane Play", "out"))
        return kExitFailure;
    std::fprintf(stderr, "Playing %s (%zu messages, %lld ms) to %s\n", files[0], events.size(),
                 events.empty() ? 0LL : static_cast<long long>(events.back().millis),
                 port.description().c_str());
    using Clock = std::chrono::steady_clock;
    // Taken after the port is open, so opening time does not eat into the first event; an event at
    // millis 1500 is due 1.5 s after this.
    const Clock::time_point start = Clock::now();
    int failed = 0;
    for (const Tr::MidiFileEvent& event : events) {
        const Clock::time_point due = start + std::chrono::milliseconds(event.millis);
        // Sleeps until the earlier of the due time and 50 ms from now: for an event due in 180 ms,
        // that is 50, 50, 50, then 30 ms, with follow() and a stop check before each.
        while (!stop.requested() && Clock::now() < due) {
            port.follow();
            std::this_thread::sleep_until(std::min(due, Clock::now() + kWakeUp));
        }
        // Also catches a request that arrived while an overdue event skipped the wait entirely.
        if (stop.requested())
            break;
        port.follow();
        const int length = static_cast<int>(event.bytes.size());
        // Up to three bytes not starting with 0xF0 (the MIDI system exclusive start) go as a short
        // message; anything longer, or any SysEx, goes as a long one.
        const Platform::MidiResult result =
            length <= 3 && event.bytes[0] != 0xF0
                ? port.output().sendShort(event.bytes.data(), length)
                : port.output().sendLong(event.bytes.data(), length);
        // A failed send is counted rather than ending playback, so the rest of the file still goes
        // out.
        if (result != Platform::MidiResult::kOk)
            ++failed;
    }
    // Runs after an interrupted play too, before the port closes with the function's return.
    std::this_thread::sleep_for(kDrainTime);
    if (failed > 0) {
        std::fprintf(stderr, "corvane: %d messages could not be sent\n", failed);
        return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace Cli
