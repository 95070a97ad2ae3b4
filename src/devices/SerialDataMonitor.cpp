/*
 * Keeps one watched port and one sink under a single mutex. start swaps the watched port and
 * subscribes to it, and stop unsubscribes. Each chunk the port delivers is formatted by the port's
 * display setting and passed to the sink while the mutex is held.
 */
#include "devices/SerialDataMonitor.h"

#include "devices/SerialData.h"

#include <utility>

namespace Tr {

SerialDataMonitor::Sink::~Sink() = default;

SerialDataMonitor& SerialDataMonitor::instance() {
    static SerialDataMonitor monitor;
    return monitor;
}

void SerialDataMonitor::setSink(Sink* sink) {
    std::lock_guard<std::mutex> hold(lock_);
    sink_ = sink;
}

bool SerialDataMonitor::start(Device* device) {
    // Stopping first means at most one port has the monitor as a listener.
    stop();
    auto* port = dynamic_cast<SerialPort*>(device ? device->resolve() : nullptr);
    if (!port)
        return false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        port_ = port;
    }
    port->addListener(this);
    return true;
}

void SerialDataMonitor::stop() {
    SerialPort* port = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        port = std::exchange(port_, nullptr);
    }
    if (port)
        port->removeListener(this);
}

Vorn::VString SerialDataMonitor::format(const uint8_t* bytes, int count, int display) {
    if (display == SerialPortSettings::kText)
        return Vorn::VString(std::string_view(reinterpret_cast<const char*>(bytes), size_t(count)));
    // Any display other than the two text modes falls back to hexadecimal pairs.
    if (display != SerialPortSettings::kEscapedText)
        return SerialData::hexText(bytes, count, count);
    Vorn::VString text = Vorn::VString::withCapacity(count);
    for (int i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (byte == '\\')
            text += "\\\\";
        else if (byte == '\r')
            text += "\\r";
        else if (byte == '\n')
            text += "\\n";
        else if (byte == '\t')
            text += "\\t";
        else if (byte >= 0x20 && byte < 0x7F)
            text += char(byte);
        else
            text += Vorn::VString::format("\\x%02X", byte);
    }
    return text;
}

void SerialDataMonitor::dataReceived(SerialPort* port, const uint8_t* bytes, int count) {
    // The lock is held during the sink call, which is how setSink waits out a chunk in progress.
    std::lock_guard<std::mutex> hold(lock_);
    if (sink_)
        sink_->serialData(port->portId(), format(bytes, count, port->settings().display));
}

} // namespace Tr
