/*
 * Implements a translator action on a serial port. As an incoming action it gathers bytes from
 * events of its port and matches them against a compiled pattern, storing captured bytes in
 * variables. As an outgoing action it fills the pattern with variable values and writes the bytes.
 * The port name is resolved through the registered serial port manager, which creates an alias for
 * an unknown name. While the action has an owner, it holds a use of that device in its direction.
 * The action is saved as an element with Message, Description and PortAlias children.
 */
#include "devices/SerialPortAction.h"

#include "devices/SerialPort.h"
#include "devices/SerialPortManager.h"
#include "devices/SerialPortUsers.h"
#include "engine/ActionFields.h"
#include "engine/ActionTypes.h"
#include "engine/OfflineReport.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "engine/Variables.h"
#include "foundation/ErrorMessageCollector.h"
#include "foundation/ErrorMessages.h"
#include "foundation/VException.h"
#include "foundation/XmlElement.h"

#include <mutex>

namespace Tr {

using Vorn::VString;

namespace {

constexpr const char* kCorrupt = "corrupt serial port action";
// A long outgoing log line shows this many bytes, then "..." and the last one.
constexpr int kLoggedBytes = 20;

void report(Vorn::ErrorMessageCallback* errors, const VString& text) {
    if (errors)
        errors->message(1, text);
}

// The byte count is shown from 4 bytes up. Up to 21 bytes are all shown. With 30 bytes, the first
// 20 are shown, then " ... ", then the last byte.
VString outgoingBytesText(const std::vector<uint8_t>& bytes) {
    const int count = int(bytes.size());
    VString text = count < 4 ? VString("Serial: ") : VString::format("Serial %d bytes: ", count);
    if (count <= kLoggedBytes + 1)
        return text + SerialData::hexText(bytes.data(), count, count);
    return text + SerialData::hexText(bytes.data(), count, kLoggedBytes) + " ... " +
           SerialData::hexText(bytes.data() + count - 1, 1, 1);
}

} // namespace

SerialPortAction::SerialPortAction(bool incoming) : TTransAction(incoming) {}

SerialPortAction::~SerialPortAction() {
    // The device is released in the action's direction, and usedDevice_ is cleared so the release
    // happens only once.
    SerialPortUsers::release(std::exchange(usedDevice_, nullptr), isIncoming(), !isIncoming());
}

VString SerialPortAction::setData(int type, const VString& text) {
    dataType_ = type;
    dataText_ = text;
    compile();
    // The result is empty when the text compiled.
    return compileError_;
}

void SerialPortAction::compile() {
    // Compiling happens outside the lock, and the result is swapped in under it. matches therefore
    // never sees a half-built pattern. Bytes gathered for the old pattern are discarded.
    SerialData compiled;
    VString error;
    SerialData::compile(dataType_, dataText_, compiled, error);
    std::lock_guard<std::mutex> hold(lock_);
    data_ = std::move(compiled);
    compileError_ = error;
    received_.clear();
}

void SerialPortAction::setPortName(const VString& name) {
    portName_ = name;
    Device* device = nullptr;
    // An empty name, or no registered manager, leaves no device, and the name is kept only as
    // text. An unknown name gets a new alias.
    if (SerialPortManager* ports = name.isEmpty() ? nullptr : SerialPortManager::registered()) {
        device = ports->find(name);
        if (!device)
            device = ports->createAlias(name, false);
    }
    device_.store(device);
    // This moves the held use to the new device.
    updatePortUse();
}

VString SerialPortAction::portName() const {
    const Device* named = device_.load();
    // The device's name wins over the stored text.
    return named ? named->name() : portName_;
}

Device* SerialPortAction::device() {
    Device* device = device_.load();
    if (device && device->isDestroyed()) {
        // The manager keeps a deleted device, so the pointer stays valid; a device of the same
        // name made since takes its place.
        SerialPortManager* ports = SerialPortManager::registered();
        Device* again = ports ? ports->find(device->name()) : nullptr;
        // The compare-exchange leaves the pointer alone if setPortName stored another device in
        // the meantime. If no replacement is found, null is returned and the old pointer stays.
        if (again)
            device_.compare_exchange_strong(device, again);
        return again;
    }
    return device;
}

SerialPort* SerialPortAction::resolvedPort() {
    Device* named = device();
    return dynamic_cast<SerialPort*>(named ? named->resolve() : nullptr);
}

void SerialPortAction::attach() {
    updatePortUse();
}

void SerialPortAction::detach() {
    SerialPortUsers::release(std::exchange(usedDevice_, nullptr), isIncoming(), !isIncoming());
}

void SerialPortAction::updatePortUse() {
    // Only an attached action holds a use. An incoming action uses the port's input, and an
    // outgoing one its output. Asking for the same device again changes nothing, so the use is
    // never taken twice.
    Device* wanted = owner() ? device_.load() : nullptr;
    if (wanted == usedDevice_)
        return;
    SerialPortUsers::release(usedDevice_, isIncoming(), !isIncoming());
    usedDevice_ = wanted;
    SerialPortUsers::use(usedDevice_, isIncoming(), !isIncoming());
}

void SerialPortAction::assign(const TTransAction& other) {
    if (const auto* serial = dynamic_cast<const SerialPortAction*>(&other)) {
        description_ = serial->description_;
        setData(serial->dataType_, serial->dataText_);
        // The port is copied by name, so the copy resolves the name, or creates the alias, itself.
        setPortName(serial->portName());
    }
}

VString SerialPortAction::getDescription() const {
    VString text = "Serial: ";
    text += dataText_.isEmpty() ? VString("(none)") : dataText_;
    const VString port = portName();
    if (port.isEmpty())
        return text + " [no port]";
    return text + (isIncoming() ? " from " : " to ") + port;
}

VString SerialPortAction::toString() const {
    return elementFormToString(*this, kTag);
}

int SerialPortAction::fromString(const VString& text) {
    return fromStringReporting(text, nullptr);
}

int SerialPortAction::fromStringReporting(const VString& text, Vorn::ErrorMessageCallback* errors) {
    // Text that does not begin with the tag throws instead of returning an error code.
    if (!text.startsWith(kTag))
        throw Vorn::VException(kCorrupt);
    return elementFormFromString(*this, text, kKindName, errors);
}

bool SerialPortAction::writeElement(Vorn::XmlElement& element) const {
    element.setAttribute("Action", kKindName);
    auto message = std::make_unique<Vorn::XmlElement>("Message");
    message->setAttribute("Type", SerialData::typeName(dataType_));
    message->setAttribute("data", dataText_);
    element.appendChild(std::move(message));
    if (!description_.isEmpty())
        element.addTextChild("Description", description_);
    if (const VString port = portName(); !port.isEmpty())
        element.addTextChild("PortAlias", port);
    return true;
}

bool SerialPortAction::readElement(const Vorn::XmlElement& element,
                                   Vorn::ErrorMessageCallback* errors) {
    // The parts are read into locals first, so a failed read leaves the action unchanged.
    int type = -1;
    VString data;
    VString description;
    VString port;
    for (const Vorn::XmlElement* child = element.firstChild(); child;
         child = child->nextSibling()) {
        if (child->isTextNode())
            continue;
        if (child->name() == "Message") {
            if (!child->hasAttribute("Type")) {
                report(errors, "Serial Port Action: type missing");
                return false;
            }
            const VString typeName = child->attribute("Type");
            type = SerialData::typeOf(typeName);
            if (type < 0) {
                report(errors, "serial Port Action: unknown type: " + typeName);
                return false;
            }
            data = child->attribute("data");
        } else if (child->name() == "Description") {
            description = child->text();
        } else if (child->name() == "PortAlias") {
            port = child->text();
        } else {
            // An unknown child is reported, and reading goes on.
            report(errors, "Serial Port Action: ignored tag: " + child->name());
        }
    }
    // This catches an element with no Message child at all.
    if (type < 0) {
        report(errors, "Serial Port Action: type missing");
        return false;
    }
    description_ = description;
    const VString error = setData(type, data);
    // A compile error is reported, but the element still counts as read.
    if (!error.isEmpty())
        report(errors, error);
    setPortName(port);
    return true;
}

bool SerialPortAction::matches(TTransEvent& event) {
    // An event with neither data nor a rerun is never matched.
    if (!event.data && !event.rerun)
        return false;
    SerialPort* port = resolvedPort();
    if (!port || port->portId() != event.portId)
        return false;
    std::lock_guard<std::mutex> hold(lock_);
    const std::vector<uint32_t>& pattern = data_.slots;
    if (pattern.empty())
        return false;
    // A rerun matches the bytes already buffered, without adding the event's data again.
    if (!event.rerun) {
        const int dropped = received_.append(event.data, event.dataLength);
        if (dropped > 0 && !overflowReported_)
            Vorn::reportError("Serial Port Action: receive buffer full (%d bytes), %d received "
                              "bytes dropped.",
                              SerialReceiveBuffer::kCapacity, dropped);
        // Overflow is reported once per run of overflowing events; the flag resets when an append
        // drops nothing.
        overflowReported_ = dropped > 0;
    }
    if (!received_.match(pattern, captured_))
        return false;
    VString variables;
    const bool logging =
        event.globals && event.globals->isLogging(TGlobalTranslateParams::kLogIncoming);
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (!SerialData::isVariable(pattern[i]))
            continue;
        const int index = SerialData::variableOf(pattern[i]);
        // Without globals, only local variables below kLocalVariableCount receive captured bytes.
        if (event.globals)
            event.globals->setVariable(index, captured_[i], event.locals);
        else if (index < kLocalVariableCount)
            event.locals[index] = captured_[i];
        if (logging)
            variables += VString::format(" %s=0x%02X", variableName(index).c_str(), captured_[i]);
    }
    // If the buffer still holds at least a pattern's length of bytes after the match, a rerun is
    // requested so they are tried again.
    if (received_.size() >= int(pattern.size()))
        event.rerunRequest = 1;
    if (logging)
        event.globals->logIncoming(variables.isEmpty()
                                       ? getDescriptionWithDelay()
                                       : getDescriptionWithDelay() + "," + variables,
                                   event);
    return true;
}

// For example, an alias named Synth that resolves to port COM3 gives " to COM3 [Synth]".
VString SerialPortAction::portPart(const SerialPort* port) const {
    Device* named = device_.load();
    VString text = " to " + port->name();
    if (named && named != port)
        text += " [" + named->name() + "]";
    return text;
}

bool SerialPortAction::execute(TTransContext& context) {
    // An action reported as offline counts as done.
    if (reportedOffline(*this, context))
        return true;
    TGlobalTranslateParams* globals = context.globals;
    const bool logging = globals && globals->isLogging(TGlobalTranslateParams::kLogOutgoing);
    if (!compileError_.isEmpty()) {
        if (logging)
            globals->logOutgoing(VString::format("Error parsing text '%s':", dataText_.c_str()) +
                                     compileError_,
                                 kTypeSerialPort, context);
        return false;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(data_.slots.size());
    for (const uint32_t slot : data_.slots) {
        // A variable slot takes its value from the globals, or 0 without globals. A plain slot is
        // its own value.
        const int32_t value =
            SerialData::isVariable(slot) && globals
                ? globals->getVariable(SerialData::variableOf(slot), context.locals)
            : SerialData::isVariable(slot) ? 0
                                           : int32_t(slot);
        // Only the low byte is sent: a variable holding 300 (0x12C) sends 0x2C.
        bytes.push_back(uint8_t(value & 0xFF));
    }
    SerialPort* port = resolvedPort();
    VString failure;
    // The checks run in this order, so a missing name is reported before an unresolved port, and
    // that before a closed one.
    if (portName().isEmpty())
        failure = " NOT SENT: no port set";
    else if (!port)
        failure = " NOT SENT: not assigned";
    else if (!port->isOpen())
        failure = " NOT SENT: port closed";
    if (!failure.isEmpty()) {
        if (logging)
            globals->logOutgoing(outgoingBytesText(bytes) + failure, kTypeSerialPort, context);
        return false;
    }
    const VString portText = portPart(port);
    if (!port->write(bytes.data(), int(bytes.size()))) {
        // A failed write is reported even when outgoing logging is off.
        Vorn::reportError(
            "Error: cannot write: '%s'%s",
            SerialData::hexText(bytes.data(), int(bytes.size()), kLoggedBytes).c_str(),
            portText.c_str());
        return false;
    }
    if (logging)
        globals->logOutgoing(outgoingBytesText(bytes) + portText, kTypeSerialPort, context);
    return true;
}

int SerialPortAction::getType() const {
    return kTypeSerialPort;
}

int SerialPortAction::getExecutionLevel() const {
    return kLevelInput;
}

int SerialPortAction::getCapabilities() const {
    return kCapabilityIncoming | kCapabilityOutgoing;
}

std::unique_ptr<TTransAction> SerialPortAction::newInstance() const {
    return std::make_unique<SerialPortAction>(isIncoming());
}

void registerSerialActions() {
    // call_once makes repeated calls register the action only once.
    static std::once_flag once;
    std::call_once(once, [] {
        registerAction({SerialPortAction::kTag,
                        [](bool incoming) -> std::unique_ptr<TTransAction> {
                            return std::make_unique<SerialPortAction>(incoming);
                        },
                        kTypeSerialPort, kCapabilityIncoming | kCapabilityOutgoing});
    });
}

} // namespace Tr
