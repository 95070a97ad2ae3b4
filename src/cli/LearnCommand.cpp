/*
 * Implements learn. Splitter takes input from a system port, breaks each delivered block into
 * single messages and feeds them to a MidiCapture. The capture's listener, Printer, turns each
 * captured message into comment lines and a paste-ready translator block on standard output. The
 * main thread parses --count itself and passes the other arguments to the port options. It then
 * opens the port and polls until a stop signal arrives or the message limit is reached.
 */
#include "cli/Commands.h"
#include "cli/StopSignal.h"
#include "cli/SystemPort.h"
#include "foundation/VString.h"
#include "midi/MidiCapture.h"
#include "midi/MidiStreamParser.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace Cli {

namespace {

const char* const kUsage =
    "Usage: corvane learn [--port NAME] [--count N] [--midi jack|alsa|auto]\n"
    "\n"
    "Waits for MIDI messages at a port and prints, for each, the incoming pattern a\n"
    "translator reacts to and a translator block to paste into a preset of a project file\n"
    "(its outgoing action sends the same message; change it to what you want). Lines that\n"
    "start with ';' are comments, so the whole output can be pasted. Ends after N messages,\n"
    "or when interrupted (Ctrl-C).\n"
    "\n"
    "Options:\n"
    "  --port NAME   the MIDI port to listen to, as 'corvane ports' lists it; without it\n"
    "                learn listens on a port of its own, \"Corvane Learn:in\", for other\n"
    "                programs to connect to\n"
    "  --count N     end after N messages (1 or more)\n"
    "  --midi KIND   the system's MIDI service: jack, alsa or auto (default)\n"
    "  --help        show this text\n";

constexpr auto kPollInterval = std::chrono::milliseconds(5);
// The Options value that every printed block carries, written as it stands.
constexpr const char* kOptions = "Actv01Stop00OutO00";

// On the port's input thread: splits what the system delivers into messages (several may come
// in one block) and hands each to the capture, which only copies it.
class Splitter final : public Platform::MidiInputCallback, private Tr::MidiStreamParser::Sink {
public:
    explicit Splitter(Tr::MidiCapture& capture) : capture_(capture) {}
    void midiInput(const uint8_t* data, int length, int64_t timestamp) override {
        // The block's timestamp is kept so that each message split out of it is passed on with it.
        timestamp_ = timestamp;
        parser_.parse(data, length, *this);
    }
    void midiInputLost(bool, const std::string&) override {}

private:
    void midiMessage(const uint8_t* data, int length) override {
        bool pass = true;
        // The pass flag that filterInput may change is not used here.
        capture_.filterInput(-1, timestamp_, data, length, pass);
    }

    Tr::MidiCapture& capture_;
    Tr::MidiStreamParser parser_;
    int64_t timestamp_ = 0;
};

// On the capture thread: prints each message's actions as translator blocks.
class Printer final : public Tr::MidiCapture::Listener {
public:
    explicit Printer(long limit) : limit_(limit) {}

    void midiCaptured(int, const uint8_t* data, int length,
                      std::vector<std::unique_ptr<Tr::TTransMidiAction>>& actions) override {
        // Messages that arrive after the limit is reached are dropped, because the main loop may
        // not have closed the port yet.
        if (done())
            return;
        std::string text = ";";
        for (int i = 0; i < length; ++i)
            text.append(" ").append(Vorn::VString::toHexByte(data[i]).c_str());
        text += '\n';
        for (const auto& incoming : actions) {
            // Built as an outgoing action (false) holding the incoming message, so the block
            // echoes the same message.
            Tr::TTransMidiAction outgoing(false);
            outgoing.copyMessageFrom(*incoming);
            // blocks_ numbers blocks across all messages, so keys such as Name0 and Name1 stay
            // unique even when one message yields several actions.
            const std::string n = std::to_string(blocks_++);
            const Vorn::VString pattern = incoming->toString();
            const Vorn::VString description = incoming->getDescription();
            text.append("; ").append(description.c_str()).append("\n");
            text.append("; pattern: ").append(pattern.c_str()).append("\n");
            text.append("Name" + n + "=").append(description.c_str()).append("\n");
            text.append("Incoming" + n + "=").append(pattern.c_str()).append("\n");
            text.append("Outgoing" + n + "=").append(outgoing.toString().c_str()).append("\n");
            text.append("Options" + n + "=").append(kOptions).append("\n");
        }
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        // Counted only after the output is flushed, so done() turns true only once the last block
        // is printed.
        messages_.fetch_add(1);
    }
    // A limit of 0 means no limit.
    bool done() const { return limit_ > 0 && messages_.load() >= limit_; }

private:
    const long limit_;
    std::atomic<long> messages_{0};
    long blocks_ = 0; // capture thread
};

} // namespace

int runLearn(int argc, char** argv) {
    long count = 0;
    PortOptions options;
    std::vector<const char*> rest;
    std::vector<char*> others;
    // --count first; the port options take the rest
    for (int i = 0; i < argc; ++i) {
        if (isOption(argv[i], "count")) {
            char* end = nullptr;
            // The missing-value test comes first, so end is never read while still null. "3x"
            // fails on end. "0" and an empty value fail on count < 1. An overflow, which strtol
            // clamps to LONG_MAX, is rejected too.
            count = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            if (i + 1 >= argc || *end != 0 || count < 1 || count == LONG_MAX) {
                std::fprintf(stderr, "corvane learn: --count takes a number of 1 or more\n");
                return kExitUsage;
            }
            ++i;
        } else {
            others.push_back(argv[i]);
        }
    }
    // Only the arguments other than --count and its value reach takePortOptions; any positional
    // argument left over is a usage error.
    if (const int status =
            takePortOptions(static_cast<int>(others.size()), others.data(), kUsage, options, rest);
        status >= 0)
        return status;
    if (!rest.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    StopSignal stop; // before any thread starts: every thread inherits the blocked signals
    Printer printer(count);
    // The capture refers to the printer and the splitter to the capture, so each is declared after
    // what it uses; locals are destroyed in reverse order, the port first.
    Tr::MidiCapture capture(printer);
    Splitter splitter(capture);
    SystemPort port;
    if (!port.openInput(options, "Corvane Learn", "in", splitter))
        return kExitFailure;
    std::fprintf(stderr, "Listening on %s\n", port.description().c_str());
    // The port is followed every 5 ms while waiting; printing happens on the capture thread.
    while (!stop.requested() && !printer.done()) {
        port.follow();
        std::this_thread::sleep_for(kPollInterval);
    }
    return kExitSuccess;
}

} // namespace Cli
