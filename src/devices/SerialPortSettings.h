#pragma once

#include "foundation/VString.h"
#include "platform/SerialLine.h"

namespace Vorn {
class XmlElement;
}

namespace Tr {

// The settings of a serial port: its line settings and the bytes one read may take. Stored as
// attributes of the port's configuration element ("BaudRate", "DataBits", "Parity", "StopBits",
// "BufferSize").
struct SerialPortSettings {
    static constexpr int kDefaultBufferSize = 512;
    // One read's buffer is made of this size: a larger "BufferSize" from a settings file would
    // ask for any amount of memory.
    static constexpr int kMaxBufferSize = 16384;

    Platform::SerialLineSettings line;
    int bufferSize = kDefaultBufferSize;

    bool operator==(const SerialPortSettings& other) const;
    bool operator!=(const SerialPortSettings& other) const { return !(*this == other); }
    bool isDefault() const { return *this == SerialPortSettings(); }
    // Values out of range become the nearest valid ones (an unusable rate the default).
    SerialPortSettings bounded() const;

    // "None", "Odd", "Even", "Mark", "Space"; "" for another value.
    static const char* parityDisplayName(int parity);
    // A parity name ("none" ... "space", any case) or digit "0"-"4"; anything else is none.
    static int parseParity(const Vorn::VString& text);

    // Writes the attributes that differ from nothing-at-all: false (and nothing written) when
    // every value is the default; "BufferSize" only when it is not the default.
    bool write(Vorn::XmlElement& element) const;
    // False, leaving the settings as they are, for an element without "BaudRate".
    bool read(const Vorn::XmlElement& element);
};

} // namespace Tr
