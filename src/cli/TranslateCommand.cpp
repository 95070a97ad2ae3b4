/*
 * Runs the translate command: it parses the project and input paths plus -o and --tail, reads the
 * MIDI file, loads the project into an OfflineTranslation and runs the events through it. The
 * translation's output is a LineOutput. It prints each outgoing MIDI message and each action as a
 * timestamped line on standard output and sends log lines to standard error. When -o was given it
 * also keeps the MIDI messages, which are written to the file only after the run succeeds.
 * Standard output is flushed before a failure message goes to standard error and before the file
 * is written.
 */
#include "cli/Commands.h"
#include "cli/MidiFiles.h"
#include "cli/ProgressLine.h"
#include "foundation/VString.h"
#include "project/OfflineTranslation.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Cli {

namespace {

const char* const kUsage =
    "Usage: corvane translate PROJECT INPUT.mid [-o OUTPUT.mid] [--tail MS]\n"
    "\n"
    "Feeds a MIDI file through the project on a virtual clock that starts at 0 ms, with one\n"
    "offline MIDI IN and one offline MIDI OUT to which every port the project names is bound.\n"
    "Standard output gets one line per outgoing MIDI message, \"<ms> <HEX BYTES>\", and one line\n"
    "per action on the outside world, which is not performed, \"<ms> ACTION <description>\".\n"
    "Log lines go to standard error.\n"
    "\n"
    "Options:\n"
    "  -o OUTPUT.mid   also write the MIDI output as a format-0 file at 1 ms per tick\n"
    "  --tail MS       after the input, run on until nothing is pending or MS milliseconds\n"
    "                  have passed (default 10000)\n"
    "  --help          show this text\n";

// The parsed command line: the paths point into argv, a null output means no output file, and
// tailMillis defaults to the 10000 ms the usage text names.
struct Arguments {
    const char* project = nullptr;
    const char* input = nullptr;
    const char* output = nullptr;
    int64_t tailMillis = 10000;
};

// -1 when the arguments are ready, else the exit status.
int parse(int argc, char** argv, Arguments& args) {
    std::vector<const char*> positional;
    // takeOptions feeds each named option's value to its callback and collects the other arguments
    // in positional; a non-negative status ends the command with that status.
    const int status = takeOptions(
        argc, argv, kUsage,
        {{"o",
          [&](const char* value) {
              args.output = value;
              return true;
          }},
         {"tail",
          [&](const char* value) {
              // The whole value must be consumed and the number must not be negative: "250" gives
              // 250, while "250ms" stops at 'm' and "-5" parses but fails the range check, so both
              // print the message and return false.
              const char* end = value + std::strlen(value);
              const auto [stop, error] = std::from_chars(value, end, args.tailMillis);
              if (error == std::errc() && stop == end && args.tailMillis >= 0)
                  return true;
              std::fprintf(stderr, "corvane: --tail needs milliseconds, not '%s'\n", value);
              return false;
          }}},
        positional);
    if (status >= 0)
        return status;
    // Exactly the project and the input are required; any other count prints the usage to standard
    // error and returns the usage status.
    if (positional.size() != 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    args.project = positional[0];
    args.input = positional[1];
    return -1;
}

// Lines to standard output, the MIDI also kept for the output file; log lines to standard error.
class LineOutput final : public Tr::OfflineTranslation::Output {
public:
    explicit LineOutput(bool keepMidi) : keepMidi_(keepMidi) {}

    // Builds "<ms>" followed by a space and two uppercase hex digits per byte: millis 12 with
    // bytes 0x90 0x3C 0x64 gives "12 90 3C 64".
    void midiMessage(int64_t millis, const uint8_t* data, int length) override {
        static const char digits[] = "0123456789ABCDEF";
        line_ = std::to_string(millis);
        for (int i = 0; i < length; ++i) {
            // The high nibble and then the low nibble index the digit table.
            const char hex[3] = {' ', digits[data[i] >> 4], digits[data[i] & 15]};
            line_.append(hex, 3);
        }
        line_ += '\n';
        std::fwrite(line_.data(), 1, line_.size(), stdout);
        // A copy is kept only when an output file was asked for; runTranslate later hands midi to
        // writeMidiFileReporting.
        if (keepMidi_)
            midi.push_back({millis, std::vector<uint8_t>(data, data + length)});
    }
    // One line per action: a line break or another control character in the description (the
    // text of a serial message, say) is written as an escape.
    void action(int64_t millis, const Vorn::VString& description) override {
        static const char digits[] = "0123456789ABCDEF";
        line_ = std::to_string(millis) + " ACTION ";
        // Reads the description up to its first NUL byte; control bytes other than the three named
        // ones become \x escapes (0x1B gives "\x1B", 0x7F gives "\x7F"), and bytes from 0x80 up
        // pass through unchanged.
        for (const char* c = description.c_str(); *c; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            if (byte == '\n')
                line_ += "\\n";
            else if (byte == '\r')
                line_ += "\\r";
            else if (byte == '\t')
                line_ += "\\t";
            else if (byte < 0x20 || byte == 0x7F)
                line_ += {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
            else
                line_ += *c;
        }
        line_ += '\n';
        std::fwrite(line_.data(), 1, line_.size(), stdout);
    }
    // Each log line becomes one line on standard error, kept apart from the translation lines on
    // standard output.
    void log(const Vorn::VString& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }

    // Public so runTranslate can write it to the output file after the run; it stays empty when
    // keepMidi_ is false.
    std::vector<Tr::MidiFileEvent> midi;

private:
    bool keepMidi_;
    // Scratch text shared by midiMessage and action; each call overwrites it before writing.
    std::string line_;
};

} // namespace

int runTranslate(int argc, char** argv) {
    Arguments args;
    if (const int status = parse(argc, argv, args); status >= 0)
        return status;
    std::vector<Tr::MidiFileEvent> events;
    if (!readMidiFileReporting(args.input, events))
        return kExitFailure;
    LineOutput output(args.output != nullptr);
    // Receives the reason text when run fails.
    std::string failure;
    {
        // The translation lives in this inner scope, so it is destroyed before the final flush and
        // the output file write.
        Tr::OfflineTranslation translation(output);
        // The ProgressLine is local to the lambda, so it exists only while open runs and is gone
        // before run starts.
        const bool opened = [&] {
            const ProgressLine progress("loading", args.project);
            return translation.open(args.project);
        }();
        if (!opened)
            return kExitFailure; // the log says why
        if (!translation.run(events, args.tailMillis, failure)) {
            // Buffered output lines are flushed first, so they come out before the error line.
            std::fflush(stdout);
            std::fprintf(stderr, "corvane: %s\n", failure.c_str());
            return kExitFailure;
        }
    }
    std::fflush(stdout);
    // The output file is written only after a successful run.
    if (args.output && !writeMidiFileReporting(args.output, output.midi))
        return kExitFailure;
    return kExitSuccess;
}

} // namespace Cli
