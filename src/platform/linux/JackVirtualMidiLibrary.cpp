/*
 * Makes each virtual port from two of the JACK client's own ports, opened through the system. The
 * port object is the input's callback, and it remembers the server connection it was made on, so a
 * later reconnection marks it dead.
 */
#include "platform/linux/JackVirtualMidiLibrary.h"

#include "platform/linux/JackMidiSystem.h"

namespace Platform {

namespace {

class JackVirtualPort final : public NativeVirtualMidiLibrary::Port {
public:
    explicit JackVirtualPort(const JackMidiSystem& system)
        : system_(system), connection_(system.connectionNumber()) {}
    // The JACK ports close while this object is whole: the input calls it until then.
    ~JackVirtualPort() override {
        in.reset();
        out.reset();
    }
    int sendOut(const uint8_t* data, int length) override {
        return out->sendLong(data, length) == MidiResult::kOk ? VirtualMidiLibrary::kOk
                                                              : VirtualMidiLibrary::kFailed;
    }

    // After a reconnect the system's number grows, so a port made on connection 3 is dead once the
    // system reads 4.
    bool isAlive() const override { return system_.connectionNumber() == connection_; }

    std::unique_ptr<MidiInputPort> in;
    std::unique_ptr<MidiOutputPort> out;

private:
    const JackMidiSystem& system_;
    const uint64_t connection_; // the ports were made on this connection to a server
};

} // namespace

JackVirtualMidiLibrary::JackVirtualMidiLibrary(JackMidiSystem& system) : system_(system) {}

JackVirtualMidiLibrary::~JackVirtualMidiLibrary() {
    dropPorts();
}

bool JackVirtualMidiLibrary::isBusInstalled() {
    return system_.isConnected();
}

std::shared_ptr<NativeVirtualMidiLibrary::Port>
JackVirtualMidiLibrary::createPort(const std::string& firstName, const std::string& secondName,
                                   int& code) {
    // Made first because the port itself is the input's callback.
    auto port = std::make_shared<JackVirtualPort>(system_);
    std::string error;
    // When the input opens but the output fails, returning null drops the last reference and the
    // destructor closes the input.
    if (system_.openOwnInput(secondName + " in", *port, port->in, error) != MidiResult::kOk ||
        system_.openOwnOutput(firstName + " out", port->out, error) != MidiResult::kOk) {
        // A live server means the name was refused; otherwise the server is gone.
        code = system_.isConnected() ? kBadName : kNotConnected;
        return nullptr;
    }
    return port;
}

} // namespace Platform
