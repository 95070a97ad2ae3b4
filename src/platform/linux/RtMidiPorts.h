#pragma once

#include "platform/MidiSystem.h"

#include <RtMidi.h>

#include <memory>
#include <mutex>
#include <vector>

namespace Platform {

// An open RtMidi output as a MidiOutputPort: sends from any thread, one at a time (RtMidi's send
// is not safe from several threads at once); RtMidi's failures become kFailed.
class RtMidiOutputPort final : public MidiOutputPort {
public:
    explicit RtMidiOutputPort(std::unique_ptr<RtMidiOut> midi) : midi_(std::move(midi)) {}

    MidiResult sendShort(const uint8_t* data, int length) override { return send(data, length); }
    MidiResult sendLong(const uint8_t* data, int length) override { return send(data, length); }

private:
    MidiResult send(const uint8_t* data, int length);

    std::mutex mutex_;
    std::unique_ptr<RtMidiOut> midi_;
};

// RtMidi's input callback handing each message to the MidiInputCallback given as user data.
void deliverRtMidiInput(double, std::vector<unsigned char>* message, void* callback);

} // namespace Platform
