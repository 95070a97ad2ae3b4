#pragma once

#include "foundation/VString.h"
#include "midi/MidiFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tr {

// Translates a MIDI file through a project without touching the outside world: the engine, its
// dispatcher and the translator timers run in manual drive on a virtual clock that starts at
// 0 ms; the offline port kind gives one MIDI IN and one MIDI OUT, and every alias the project
// names (its default ports included) is bound to them. Actions on the outside world are reported,
// not performed; the engine's own actions run as they do live.
//
// One at a time per process (it installs the virtual clock and drives the process-wide timer
// managers), on one thread: everything happens inside open and run on the caller's thread.
class OfflineTranslation {
public:
    // What comes out, in the order the engine produces it.
    class Output {
    public:
        virtual ~Output() = default;
        // One complete MIDI message that reached the MIDI OUT (a block sent at once arrives
        // split into its messages; a system exclusive whole).
        virtual void midiMessage(int64_t millis, const uint8_t* data, int length) = 0;
        // An action on the outside world that was not performed.
        virtual void action(int64_t millis, const Vorn::VString& description) = 0;
        // The engine's log lines (the project master logs to standard error itself).
        virtual void log(const Vorn::VString& line) = 0;
    };

    explicit OfflineTranslation(Output& output);
    ~OfflineTranslation();
    OfflineTranslation(const OfflineTranslation&) = delete;
    OfflineTranslation& operator=(const OfflineTranslation&) = delete;

    // Opens the project as the project master does for a run (the settings file left aside),
    // binds its aliases, opens the offline ports and starts the project. False when it could not
    // be opened; the log says why. Problems inside the project go to the log and loading goes on.
    bool open(const std::string& projectPath);

    // Feeds the events at their times (in order; at one millisecond, after the work that fell
    // due then), running each millisecond's immediate work before the clock moves on. After the
    // last event the clock runs on until nothing is pending or tailMillis have passed. False,
    // with the reason in failure, when the project keeps triggering itself without delay.
    bool run(const std::vector<MidiFileEvent>& events, int64_t tailMillis, std::string& failure);
    // The virtual time.
    int64_t now() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace Tr
