#include "platform/linux/VirtualMidiPorts.h"

#include "platform/linux/RtMidiPorts.h"

namespace Platform {

namespace {

class VirtualInput final : public MidiInputPort {
public:
    explicit VirtualInput(std::unique_ptr<RtMidiIn> midi) : midi_(std::move(midi)) {}
    ~VirtualInput() override { midi_->closePort(); }

private:
    std::unique_ptr<RtMidiIn> midi_;
};

} // namespace

MidiResult openVirtualMidiOutput(const std::string& clientName, const std::string& portName,
                                 std::unique_ptr<MidiOutputPort>& port, std::string& error) {
    try {
        auto midi = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, clientName);
        midi->openVirtualPort(portName);
        port = std::make_unique<RtMidiOutputPort>(std::move(midi));
        return MidiResult::kOk;
    } catch (const RtMidiError& failure) {
        error = failure.getMessage();
        return MidiResult::kFailed;
    }
}

MidiResult openVirtualMidiInput(const std::string& clientName, const std::string& portName,
                                MidiInputCallback& callback, std::unique_ptr<MidiInputPort>& port,
                                std::string& error) {
    try {
        auto midi = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, clientName);
        // System exclusive, timing clock and active sensing all arrive.
        midi->ignoreTypes(false, false, false);
        midi->setCallback(&deliverRtMidiInput, &callback);
        midi->openVirtualPort(portName);
        port = std::make_unique<VirtualInput>(std::move(midi));
        return MidiResult::kOk;
    } catch (const RtMidiError& failure) {
        error = failure.getMessage();
        return MidiResult::kFailed;
    }
}

} // namespace Platform
