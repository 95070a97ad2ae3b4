#pragma once

#include "midi/MidiDeviceBase.h"

#include <cstdint>

namespace Tr {

// An output device: sends byte blocks. send may be called from several threads at once (input
// threads translating, the host's thread) and must not block.
class MidiOutputBase : public MidiDeviceBase {
public:
    using MidiDeviceBase::MidiDeviceBase;

    // A send that could not be made because the port, while open, has no room now (a cycle's
    // buffer is full): the message was dropped and counted (droppedMessages).
    static constexpr int kSendDropped = -1;

    // 1 when sent, 0 when not (the port is closed or failed), or kSendDropped.
    virtual int send(const uint8_t* data, int length) = 0;
    // Messages dropped since the open for want of room; any thread, never waits.
    virtual uint64_t droppedMessages() const { return 0; }
    virtual intptr_t nativeHandle() const { return 0; }
};

} // namespace Tr
