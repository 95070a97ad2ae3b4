#pragma once

#include "platform/MidiSystem.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tr {

// The offline port kind: one MIDI IN fed by its owner and one MIDI OUT whose sends go to the
// owner's sink, for translating a file on a virtual clock. The port list never changes.
//
// Threads: usually everything runs on the owner's thread; feed and the sends may come from any
// thread, and the sink is then called on the sending thread.
class OfflineMidiSystem final : public Platform::MidiSystem {
public:
    static constexpr const char* kInputName = "Offline MIDI IN";
    static constexpr const char* kOutputName = "Offline MIDI OUT";

    // Receives every block sent to the MIDI OUT, as it was sent.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void midiSent(const uint8_t* data, int length) = 0;
    };

    // The sink must outlive the system and every port it opened.
    explicit OfflineMidiSystem(Sink& sink);
    ~OfflineMidiSystem() override;

    std::string backendName() const override { return "offline"; }
    std::vector<Platform::MidiPortInfo> ports(bool isInput) override;
    Platform::MidiResult openInput(const std::string& id, Platform::MidiInputCallback& callback,
                                   std::unique_ptr<Platform::MidiInputPort>& port,
                                   std::string& error) override;
    Platform::MidiResult openOutput(const std::string& id,
                                    std::unique_ptr<Platform::MidiOutputPort>& port,
                                    std::string& error) override;
    void setListener(Listener*) override {}

    // Delivers one block to the open MIDI IN on the calling thread (time-stamped "unknown", so
    // the receiver takes the clock's now). False when the input is not open.
    bool feed(const uint8_t* data, int length);

    struct State; // shared with the open ports

private:
    std::shared_ptr<State> state_;
};

} // namespace Tr
