/*
 * Implements monitor. Arrivals collects raw bytes from the port's input thread under a mutex.
 * Every 2 ms the main loop swaps them out, splits them into messages with a stream parser, and
 * prints each through Printer with the elapsed milliseconds, the hex bytes and a description. The
 * loop also follows the port and resets the parser when following fails. It ends with status 1
 * when the port is lost and not reopened.
 */
#include "cli/Commands.h"
#include "cli/StopSignal.h"
#include "cli/SystemPort.h"
#include "foundation/VString.h"
#include "midi/MidiMessageText.h"
#include "midi/MidiStreamParser.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Cli {

namespace {

const char* const kUsage =
    "Usage: corvane monitor [--port NAME] [--midi jack|alsa|auto]\n"
    "\n"
    "Prints what arrives at a MIDI port until interrupted, one line per message: the\n"
    "milliseconds since the start, the bytes, and the message in words.\n"
    "\n"
    "Options:\n"
    "  --port NAME   the MIDI port to listen to, as 'corvane ports' lists it; without it\n"
    "                the monitor listens on a port of its own, \"Corvane Monitor:in\", for\n"
    "                other programs to connect to\n"
    "  --midi KIND   the system's MIDI service: jack, alsa or auto (default)\n"
    "  --help        show this text\n";

constexpr auto kPollInterval = std::chrono::milliseconds(2);

// Takes what the port delivers on the backend's thread; the printing happens on the main thread.
class Arrivals final : public Platform::MidiInputCallback {
public:
    void midiInput(const uint8_t* data, int length, int64_t) override {
        std::lock_guard<std::mutex> hold(mutex_);
        // Bytes are appended as delivered; message boundaries are found later, on the main thread.
        bytes_.insert(bytes_.end(), data, data + length);
    }
    void midiInputLost(bool, const std::string& reason) override {
        std::lock_guard<std::mutex> hold(mutex_);
        // An empty reason still marks the port lost, because take tests lost_ for emptiness.
        lost_ = reason.empty() ? "the port is gone" : reason;
    }
    // The port was opened again after its loss.
    void reopened() {
        std::lock_guard<std::mutex> hold(mutex_);
        lost_.clear();
    }
    // What arrived since the last call; false once the port was lost (reason set).
    bool take(std::vector<uint8_t>& bytes, std::string& reason) {
        // Clearing before the swap hands the caller's old buffer back as the new, empty collection
        // buffer, keeping its capacity.
        bytes.clear();
        std::lock_guard<std::mutex> hold(mutex_);
        bytes.swap(bytes_);
        reason = lost_;
        return lost_.empty();
    }

private:
    std::mutex mutex_;
    std::vector<uint8_t> bytes_;
    std::string lost_;
};

class Printer final : public Tr::MidiStreamParser::Sink {
public:
    explicit Printer(std::chrono::steady_clock::time_point start) : start_(start) {}

    void midiMessage(const uint8_t* data, int length) override {
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start_)
                                .count();
        Vorn::VString raw;
        std::string line = std::to_string(millis);
        for (int i = 0; i < length; ++i) {
            // The hex pairs are also joined without spaces into raw, the form that
            // friendlyMidiDescription is given.
            const Vorn::VString pair = Vorn::VString::toHexByte(data[i]);
            raw += pair;
            line += ' ';
            line += pair.c_str();
        }
        line += "  ";
        line += Tr::friendlyMidiDescription(raw).c_str();
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }

private:
    std::chrono::steady_clock::time_point start_;
};

} // namespace

int runMonitor(int argc, char** argv) {
    PortOptions options;
    std::vector<const char*> rest;
    if (const int status = takePortOptions(argc, argv, kUsage, options, rest); status >= 0)
        return status;
    if (!rest.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    Arrivals arrivals;
    StopSignal stop;
    SystemPort port;
    if (!port.openInput(options, "Corvane Monitor", "in", arrivals))
        return kExitFailure;
    std::fprintf(stderr, "Listening on %s\n", port.description().c_str());
    Tr::MidiStreamParser parser;
    Printer printer(std::chrono::steady_clock::now());
    std::vector<uint8_t> bytes;
    std::string lost;
    while (!stop.requested()) {
        // Bytes taken in the same call that reports a loss are still parsed and printed first.
        const bool open = arrivals.take(bytes, lost);
        parser.parse(bytes.data(), static_cast<int>(bytes.size()), printer);
        // The open count is read before follow, so a reopen inside follow shows as a changed
        // count.
        const int opens = port.opens();
        const bool following = port.follow();
        if (!following)
            parser.reset(); // a message the server's end cut off never completes
        // A loss seen while follow fails is left alone until following succeeds again.
        if (!open && following) {
            // the server takes the port away before it says the port is lost: a port lost
            // while the server stays is lost for good
            if (port.opens() == opens) {
                std::fprintf(stderr, "corvane: %s: %s\n", port.description().c_str(), lost.c_str());
                return kExitFailure;
            }
            // Clearing the reason lets take return true again for the reopened port.
            arrivals.reopened();
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return kExitSuccess;
}

} // namespace Cli
