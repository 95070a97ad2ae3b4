#pragma once

#include "devices/SerialData.h"
#include "devices/SerialReceiveBuffer.h"
#include "engine/TTransAction.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Tr {

class Device;
class SerialPort;

// Sends bytes to a serial port (outgoing) or matches bytes received from one (incoming). The
// data is a text in one of three syntaxes (SerialData); the port is named by a device alias of
// the serial port kind, so a project names the alias and the user's settings map it to a port.
//
// Threads: matches() on the serial reader threads (the receive buffer is guarded by the
// action's lock), execute() on the engine's threads; the rest on the host's thread.
class SerialPortAction : public TTransAction {
public:
    static constexpr const char* kTag = "SerP";
    static constexpr const char* kKindName = "Serial Port";

    explicit SerialPortAction(bool incoming);
    ~SerialPortAction() override;

    int dataType() const { return dataType_; }
    const Vorn::VString& dataText() const { return dataText_; }
    // Sets and compiles the data; returns the compiler's message, empty for a valid text.
    Vorn::VString setData(int type, const Vorn::VString& text);
    const Vorn::VString& description() const { return description_; }
    void setDescription(const Vorn::VString& text) { description_ = text; }
    // The alias (or port) name; an empty name leaves the action without a port. The device is
    // looked up, an alias of that name made when there is none. The name is the device's own,
    // so an alias renamed since is stored and shown under its new name.
    Vorn::VString portName() const;
    void setPortName(const Vorn::VString& name);
    // The device the action names (null when none), looked up again once it was destroyed.
    Device* device();

    void assign(const TTransAction& other) override;
    Vorn::VString getDescription() const override;
    void attach() override;
    void detach() override;
    Vorn::VString toString() const override;
    // Throws Vorn::VException "corrupt serial port action" for another tag.
    int fromString(const Vorn::VString& text) override;
    int fromStringReporting(const Vorn::VString& text, Vorn::ErrorMessageCallback* errors) override;
    bool readElement(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors) override;
    bool writeElement(Vorn::XmlElement& element) const override;
    bool matches(TTransEvent& event) override;
    bool execute(TTransContext& context) override;
    int getType() const override;
    int getExecutionLevel() const override;
    int getCapabilities() const override;

protected:
    std::unique_ptr<TTransAction> newInstance() const override;

private:
    void compile();
    // Moves the use of a port (which opens it) to the device the action names now.
    void updatePortUse();
    // The serial port the device resolves to, or null.
    SerialPort* resolvedPort();
    Vorn::VString portPart(const SerialPort* port) const;

    int dataType_ = SerialData::kAscii;
    Vorn::VString dataText_;
    Vorn::VString description_;
    Vorn::VString portName_;
    SerialData data_;
    Vorn::VString compileError_;
    std::atomic<Device*> device_{nullptr};
    Device* usedDevice_ = nullptr;
    std::mutex lock_;
    SerialReceiveBuffer received_;
    std::vector<uint8_t> captured_;
    bool overflowReported_ = false;
};

// Registers SerP. Idempotent and thread-safe.
void registerSerialActions();

} // namespace Tr
