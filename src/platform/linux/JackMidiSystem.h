#pragma once

#include "platform/MidiSystem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Platform {

// MIDI over a JACK server: one client for the whole engine, one JACK port of the client per open
// MIDI port, connected to the other client's port it stands for. The ports of every other client
// are the system ports (a MIDI IN of ours is another client's output port); the client's own
// ports are never listed.
//
// Threads: inputs deliver on the JACK process thread. A send made on that thread while an input
// is being delivered goes out in the same cycle at the input event's frame offset; sends from
// other threads pass through a lock-free ring per output into the next cycle, at the offset that
// matches their send time. The process thread never allocates and never waits for a lock.
// Port-list changes arrive on JACK's notification thread. An open port whose peer vanishes stays
// open, connected to nothing (sends to it fail with kClosed); when a port of the peer's name
// registers again before the owner closes it, the two are connected again. When the server goes
// away every open
// input is told it vanished, sends fail with kClosed, the listener is told, and the client
// reconnects when a server answers again (the listener is told once more).
//
// Closing the client while the server runs has one hazard that lives in libjack: it cancels
// the client's notification thread wherever it is, and if another client is being added or
// removed at that instant, the library's lock goes with the thread and the next close or open
// of a client in this process waits forever. A client closed after its server stopped (the
// reconnect path, and owners that stop the server first) waits for that thread to end instead.
class JackMidiSystem final : public MidiSystem {
public:
    struct Options {
        std::string clientName = "Corvane";
        // How often a lost or absent server is tried again; 0: never.
        int reconnectMillis = 500;
        // Off: the client only lists ports (it is never activated, so nothing can be opened).
        // A client that lives for a moment then stays clear of the burst of notifications an
        // activation brings, which its close could otherwise cut into (see above).
        bool activate = true;
    };

    JackMidiSystem();
    explicit JackMidiSystem(const Options& options);
    ~JackMidiSystem() override;
    JackMidiSystem(const JackMidiSystem&) = delete;
    JackMidiSystem& operator=(const JackMidiSystem&) = delete;

    // Whether the client is connected to a server now (JACK_DEFAULT_SERVER, else the default one).
    bool isConnected() const;
    // Counts the client's connections to a server: ports of the client made under an earlier
    // number went with the server that was lost.
    uint64_t connectionNumber() const;
    // The name the server gave the client (may differ from the one asked for); empty while
    // not connected.
    std::string clientName() const;
    // Why the last attempt to reach a server failed, in JACK's words ("cannot connect to the
    // server, overall failure"); empty once connected.
    std::string connectFailure() const;

    // MidiSystem
    std::string backendName() const override { return "jack"; }
    std::vector<MidiPortInfo> ports(bool isInput) override;
    MidiResult openInput(const std::string& id, MidiInputCallback& callback,
                         std::unique_ptr<MidiInputPort>& port, std::string& error) override;
    MidiResult openOutput(const std::string& id, std::unique_ptr<MidiOutputPort>& port,
                          std::string& error) override;
    void setListener(Listener* listener) override;
    // Outputs of this client connected straight to inputs of this client.
    std::vector<MidiLoop> loops() override;

    // A port of the client's own, named name (without the client's prefix) and connected to
    // nothing: other clients connect to it (the engine's virtual ports). It delivers and sends
    // like the other ports, inline sends included, and is never listed by ports().
    MidiResult openOwnInput(const std::string& name, MidiInputCallback& callback,
                            std::unique_ptr<MidiInputPort>& port, std::string& error);
    MidiResult openOwnOutput(const std::string& name, std::unique_ptr<MidiOutputPort>& port,
                             std::string& error);

    struct State; // shared with the open port objects

private:
    void wakeSupervisor();
    // Under the state's mutex with a live client; an empty source or target: an own port.
    MidiResult registerInputLocked(const std::string& shortName, const std::string& source,
                                   MidiInputCallback& callback,
                                   std::unique_ptr<MidiInputPort>& port, std::string& error);
    MidiResult registerOutputLocked(const std::string& shortName, const std::string& target,
                                    std::unique_ptr<MidiOutputPort>& port, std::string& error);

    std::shared_ptr<State> state_;
};

} // namespace Platform
