#include "platform/linux/VirtualMidiPorts.h"

#include "platform/linux/JackMidiSystem.h"

#include <RtMidi.h>

#include <mutex>

namespace Platform {

namespace {

RtMidi::Api apiFor(SystemMidiChoice choice) {
    if (choice == SystemMidiChoice::kJack ||
        (choice == SystemMidiChoice::kAuto && JackMidiSystem::serverAnswers()))
        return RtMidi::UNIX_JACK;
    return RtMidi::LINUX_ALSA;
}

class VirtualOutput final : public MidiOutputPort {
public:
    explicit VirtualOutput(std::unique_ptr<RtMidiOut> midi) : midi_(std::move(midi)) {}

    MidiResult sendShort(const uint8_t* data, int length) override { return send(data, length); }
    MidiResult sendLong(const uint8_t* data, int length) override { return send(data, length); }

private:
    MidiResult send(const uint8_t* data, int length) {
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

    std::mutex mutex_; // RtMidi's send is not safe from several threads at once
    std::unique_ptr<RtMidiOut> midi_;
};

class VirtualInput final : public MidiInputPort {
public:
    explicit VirtualInput(std::unique_ptr<RtMidiIn> midi) : midi_(std::move(midi)) {}
    ~VirtualInput() override { midi_->closePort(); }

    static void deliver(double, std::vector<unsigned char>* message, void* callback) {
        if (message && !message->empty())
            static_cast<MidiInputCallback*>(callback)->midiInput(
                message->data(), static_cast<int>(message->size()), -1);
    }

private:
    std::unique_ptr<RtMidiIn> midi_;
};

} // namespace

MidiResult openVirtualMidiOutput(SystemMidiChoice choice, const std::string& clientName,
                                 const std::string& portName, std::unique_ptr<MidiOutputPort>& port,
                                 std::string& error) {
    try {
        auto midi = std::make_unique<RtMidiOut>(apiFor(choice), clientName);
        midi->openVirtualPort(portName);
        port = std::make_unique<VirtualOutput>(std::move(midi));
        return MidiResult::kOk;
    } catch (const RtMidiError& failure) {
        error = failure.getMessage();
        return MidiResult::kFailed;
    }
}

MidiResult openVirtualMidiInput(SystemMidiChoice choice, const std::string& clientName,
                                const std::string& portName, MidiInputCallback& callback,
                                std::unique_ptr<MidiInputPort>& port, std::string& error) {
    try {
        auto midi = std::make_unique<RtMidiIn>(apiFor(choice), clientName);
        // System exclusive, timing clock and active sensing all arrive.
        midi->ignoreTypes(false, false, false);
        midi->setCallback(&VirtualInput::deliver, &callback);
        midi->openVirtualPort(portName);
        port = std::make_unique<VirtualInput>(std::move(midi));
        return MidiResult::kOk;
    } catch (const RtMidiError& failure) {
        error = failure.getMessage();
        return MidiResult::kFailed;
    }
}

} // namespace Platform
