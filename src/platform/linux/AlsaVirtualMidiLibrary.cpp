/*
 * Makes each virtual port as a pair of RtMidi virtual ports on the ALSA sequencer. Its input side
 * hands incoming bytes to midiInput on RtMidi's reader thread, and sendOut serializes writes on
 * its output side.
 */
#include "platform/linux/AlsaVirtualMidiLibrary.h"

#include "platform/linux/AlsaSequencerMidiSystem.h"

#include <RtMidi.h>

#include <mutex>

namespace Platform {

namespace {

class AlsaVirtualPort final : public NativeVirtualMidiLibrary::Port {
public:
    // RtMidi's reader stops while this object is whole: it calls it until then.
    ~AlsaVirtualPort() override {
        in.reset();
        out.reset();
    }
    int sendOut(const uint8_t* data, int length) override {
        std::lock_guard<std::mutex> hold(sending_);
        try {
            out->sendMessage(data, static_cast<size_t>(length));
            return VirtualMidiLibrary::kOk;
        } catch (const RtMidiError&) {
            return VirtualMidiLibrary::kFailed;
        }
    }
    // Null or empty messages are dropped; self is the AlsaVirtualPort given to setCallback.
    static void deliver(double, std::vector<unsigned char>* message, void* self) {
        if (message && !message->empty())
            static_cast<AlsaVirtualPort*>(self)->midiInput(message->data(),
                                                           static_cast<int>(message->size()), -1);
    }

    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<RtMidiOut> out;

private:
    // One lock per port, so different ports still send in parallel.
    std::mutex sending_; // RtMidi's output is not safe for concurrent sends
};

} // namespace

AlsaVirtualMidiLibrary::AlsaVirtualMidiLibrary(const std::string& clientName)
    : clientName_(clientName), available_(AlsaSequencerMidiSystem::sequencerAnswers()) {}

AlsaVirtualMidiLibrary::~AlsaVirtualMidiLibrary() {
    dropPorts();
}

std::shared_ptr<NativeVirtualMidiLibrary::Port>
AlsaVirtualMidiLibrary::createPort(const std::string& firstName, const std::string& secondName,
                                   int& code) {
    // Without a sequencer at construction, no port is ever made.
    if (!available_) {
        code = kNotConnected;
        return nullptr;
    }
    auto port = std::make_shared<AlsaVirtualPort>();
    try {
        // Each client's name starts with the engine's client name, so the engine's prefix filter
        // hides these ports from its own listing.
        port->in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, clientName_ + " " + secondName);
        port->in->ignoreTypes(false, false, false);
        // The raw pointer stays valid because the port owns in and resets it first in its
        // destructor.
        port->in->setCallback(&AlsaVirtualPort::deliver, port.get());
        port->in->openVirtualPort(secondName);
        port->out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, clientName_ + " " + firstName);
        port->out->openVirtualPort(firstName);
    } catch (const RtMidiError&) {
        // The half-built port is destroyed with the last shared_ptr, closing whatever was already
        // opened.
        code = kFailed;
        return nullptr;
    }
    return port;
}

} // namespace Platform
