#pragma once

#include "platform/MidiSystem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Platform {

// One virtual port as the library lists it. A port has two sides: the first side is where the
// engine sends (other programs read it: the engine's MIDI OUT), the second side is where other
// programs write (the engine's MIDI IN).
struct VirtualMidiPortInfo {
    enum Kind { kFirstSideOnly = 1, kSecondSideOnly = 2, kBothSides = 3 };

    int id = 0; // what removePort takes
    int kind = kBothSides;
    std::string firstName;
    std::string secondName;
    std::string identifier; // ports are listed sorted by it (byte order)
    uint32_t number = 0;
};

// An open side of a virtual port; destroying it disconnects. Once the destructor returns, the
// input callback given to connect is never called again. Destroy it on any thread except inside
// that callback.
class VirtualMidiConnection {
public:
    virtual ~VirtualMidiConnection() = default;
    // Any thread, never blocks; VirtualMidiLibrary::kOk when sent.
    virtual int send(const uint8_t* data, int length) = 0;
};

// The service that creates the engine's own MIDI ports, which other programs see as ordinary
// ports. Every call names the client (the program) it works for. Results are codes: kOk, or a
// code errorText explains. Backends: ports of the engine's JACK client, virtual ports of the ALSA
// sequencer, and the in-process fake for tests. The ports live as long as the library object.
// Every operation may be called from any thread.
class VirtualMidiLibrary {
public:
    enum Side { kFirstSide = 1, kSecondSide = 2 };
    enum Code {
        kOk = 0,
        kFailed = 1,     // the backend refused; errorText says no more than that
        kBadName = 2,    // empty, too long, or taken by another port
        kNoSuchPort = 3, // removing it is as good as done
        kNoSuchSide = 4, // connect: the port has no such side
        kNotConnected = 5,
        kPortInUse = 9, // the side is connected already
    };

    virtual ~VirtualMidiLibrary() = default;

    // The bus the ports live on is there (a JACK server answers, the sequencer exists).
    virtual bool isBusInstalled() = 0;
    virtual int portCount(const std::string& client) = 0;
    // kOk with info filled, for index below portCount.
    virtual int portInfo(const std::string& client, int index, VirtualMidiPortInfo& info) = 0;
    // A port with both sides.
    virtual int addPort(const std::string& client, const std::string& firstName,
                        const std::string& secondName) = 0;
    virtual int removePort(const std::string& client, int portId) = 0;
    // Opens one side of the port at index. The second side delivers what other programs write
    // to callback (on the backend's input thread, as MidiInputCallback says); the first side
    // takes sends. connection holds the open side on kOk.
    virtual int connect(const std::string& client, int index, Side side,
                        MidiInputCallback* callback,
                        std::unique_ptr<VirtualMidiConnection>& connection) = 0;
    virtual std::string errorText(int code) const = 0;
};

} // namespace Platform
