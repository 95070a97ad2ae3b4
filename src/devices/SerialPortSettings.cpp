/*
 * Normalizes, compares, parses and stores serial port settings. read fills a fresh set from the
 * attributes, with defaults for missing ones, and passes it through bounded, so a settings file
 * cannot leave out-of-range values. write skips an all-default set entirely. The name tables are
 * indexed by the parity and display values.
 */
#include "devices/SerialPortSettings.h"

#include "foundation/XmlElement.h"

#include <algorithm>

namespace Tr {

using Vorn::VString;

namespace {

// Indexed by parity value; kParityCount is this table's length.
constexpr const char* kParityNames[] = {"none", "odd", "even", "mark", "space"};
constexpr int kParityCount = 5;
constexpr const char* kDisplayNames[] = {"hex", "text", "escaped"};

} // namespace

bool SerialPortSettings::operator==(const SerialPortSettings& other) const {
    return line.baudRate == other.line.baudRate && line.dataBits == other.line.dataBits &&
           line.parity == other.line.parity && line.stopBits == other.line.stopBits &&
           bufferSize == other.bufferSize && display == other.display;
}

SerialPortSettings SerialPortSettings::bounded() const {
    SerialPortSettings result = *this;
    // Only a zero or negative rate is replaced; any positive rate passes unchanged, e.g. 31250
    // stays.
    if (result.line.baudRate <= 0)
        result.line.baudRate = Platform::SerialLineSettings().baudRate;
    // e.g. 9 data bits become 8, 3 become 5; stop bits below are clamped to 0..2 the same way.
    result.line.dataBits = std::clamp(result.line.dataBits, 5, 8);
    if (result.line.parity < 0 || result.line.parity >= kParityCount)
        result.line.parity = Platform::SerialLineSettings::kNone;
    result.line.stopBits = std::clamp(result.line.stopBits, 0, 2);
    if (result.bufferSize <= 0)
        result.bufferSize = kDefaultBufferSize;
    // e.g. BufferSize 100000 becomes 16384, and 0 becomes 512 above.
    result.bufferSize = std::min(result.bufferSize, kMaxBufferSize);
    if (result.display < 0 || result.display >= kDisplayCount)
        result.display = kHex;
    return result;
}

int SerialPortSettings::parseParity(const VString& text) {
    // A single digit is the index itself, e.g. "2" gives 2; "5" fails the range, matches no name
    // and gives none.
    if (text.length() == 1 && text.charAt(0) >= '0' && text.charAt(0) < '0' + kParityCount)
        return text.charAt(0) - '0';
    for (int parity = 0; parity < kParityCount; ++parity)
        if (text.equals(kParityNames[parity], true))
            return parity;
    return Platform::SerialLineSettings::kNone;
}

const char* SerialPortSettings::displayName(int display) {
    return display >= 0 && display < kDisplayCount ? kDisplayNames[display] : "";
}

int SerialPortSettings::parseDisplay(const VString& text) {
    for (int display = 0; display < kDisplayCount; ++display)
        if (text.equals(kDisplayNames[display], true))
            return display;
    return kHex;
}

bool SerialPortSettings::write(Vorn::XmlElement& element) const {
    if (isDefault())
        return false;
    element.setIntAttribute("BaudRate", line.baudRate);
    element.setIntAttribute("DataBits", line.dataBits);
    // The clamp keeps any parity value inside the table, e.g. 7 writes "space".
    element.setAttribute("Parity", kParityNames[std::clamp(line.parity, 0, kParityCount - 1)]);
    element.setIntAttribute("StopBits", line.stopBits);
    if (bufferSize != kDefaultBufferSize)
        element.setIntAttribute("BufferSize", bufferSize);
    if (display != kHex)
        element.setAttribute("Display", displayName(display));
    return true;
}

bool SerialPortSettings::read(const Vorn::XmlElement& element) {
    // BaudRate marks an element that holds settings; without it this set is not touched.
    if (!element.hasAttribute("BaudRate"))
        return false;
    // Filling a fresh set rather than this one means a missing attribute takes the default, not an
    // earlier value; a missing Parity or Display reads as empty text and parses to none and hex.
    const SerialPortSettings defaults;
    SerialPortSettings read;
    read.line.baudRate = element.intAttribute("BaudRate", defaults.line.baudRate);
    read.line.dataBits = element.intAttribute("DataBits", defaults.line.dataBits);
    read.line.parity = parseParity(element.attribute("Parity"));
    read.line.stopBits = element.intAttribute("StopBits", defaults.line.stopBits);
    read.bufferSize = element.intAttribute("BufferSize", defaults.bufferSize);
    read.display = parseDisplay(element.attribute("Display"));
    *this = read.bounded();
    return true;
}

} // namespace Tr
