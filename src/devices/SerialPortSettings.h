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

    // How the data monitor shows what the port receives.
    enum Display { kHex = 0, kText = 1, kEscapedText = 2 };
    static constexpr int kDisplayCount = 3;

    Platform::SerialLineSettings line;
    int bufferSize = kDefaultBufferSize;
    int display = kHex;

    bool operator==(const SerialPortSettings& other) const;
    bool operator!=(const SerialPortSettings& other) const { return !(*this == other); }
    bool isDefault() const { return *this == SerialPortSettings(); }
    // Values out of range become the nearest valid ones (an unusable rate the default).
    SerialPortSettings bounded() const;

    // A parity name ("none" ... "space", any case) or digit "0"-"4"; anything else is none.
    static int parseParity(const Vorn::VString& text);

    // "hex", "text", "escaped"; "" for another value.
    static const char* displayName(int display);
    // A display name (any case); anything else is hexadecimal.
    static int parseDisplay(const Vorn::VString& text);

    // Writes the attributes: false (and nothing written) when every value is the default;
    // "BufferSize" and "Display" only when they are not the default.
    bool write(Vorn::XmlElement& element) const;
    // False, leaving the settings as they are, for an element without "BaudRate".
    bool read(const Vorn::XmlElement& element);
};

} // namespace Tr
