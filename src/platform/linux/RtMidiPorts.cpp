#include "platform/linux/RtMidiPorts.h"

namespace Platform {

MidiResult RtMidiOutputPort::send(const uint8_t* data, int length) {
    if (!data || length <= 0)
        return MidiResult::kFailed;
    std::lock_guard<std::mutex> hold(mutex_);
    try {
        midi_->sendMessage(data, static_cast<size_t>(length));
    } catch (const RtMidiError&) {
        return MidiResult::kFailed;
    }
    return MidiResult::kOk;
}

void deliverRtMidiInput(double, std::vector<unsigned char>* message, void* callback) {
    if (message && !message->empty())
        static_cast<MidiInputCallback*>(callback)->midiInput(message->data(),
                                                             static_cast<int>(message->size()), -1);
}

} // namespace Platform
