#pragma once

#include "devices/SerialPort.h"
#include "foundation/VString.h"

#include <mutex>

namespace Tr {

// The one process-wide monitor that shows the host what a serial port receives: attached to a
// live port, it turns each chunk into text in the display mode of the port's settings
// (hexadecimal pairs, the text as it is, or text with escapes) and hands it to its sink.
//
// Threads: start, stop and setSink on the host's thread; the sink is called on the port's
// reader thread.
class SerialDataMonitor : private SerialPort::Listener {
public:
    class Sink {
    public:
        virtual ~Sink();
        virtual void serialData(int32_t portId, const Vorn::VString& text) = 0;
    };

    static SerialDataMonitor& instance();

    // Null: what arrives is dropped. Returns once no chunk is being handed to the old sink.
    void setSink(Sink* sink);
    // Watches the port the device resolves to, in place of the one watched before; false (and
    // nothing watched) when it resolves to none.
    bool start(Device* device);
    void stop();

    // The bytes in a display mode (SerialPortSettings::Display): escaped text shows printable
    // ASCII as it is, a backslash doubled, \r \n \t, and any other byte as \xHH.
    static Vorn::VString format(const uint8_t* bytes, int count, int display);

private:
    void dataReceived(SerialPort* port, const uint8_t* bytes, int count) override;

    std::mutex lock_;
    Sink* sink_ = nullptr;
    SerialPort* port_ = nullptr;
};

} // namespace Tr
