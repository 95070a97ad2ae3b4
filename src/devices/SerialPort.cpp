/*
 * Owns one system serial line and the reader thread that drains it. Opening records the wanted
 * directions, then opens the line with retries. A failure or a lost line leaves the port pending
 * in those directions, and setPresent opens it again when the device returns. The line is shared
 * through a shared pointer under lineLock_, so writers and the reader keep it alive while a close
 * swaps it out. openLock_ orders open, close, settings changes and loss handling. Received chunks
 * go to the listeners, then to the manager.
 */
#include "devices/SerialPort.h"

#include "devices/SerialPortManager.h"
#include "foundation/ErrorMessages.h"
#include "platform/SerialLine.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Tr {

using Vorn::VString;

namespace {

// Starts at 1 and is only ever incremented, so no port gets the identifier 0 that a descriptor
// shows for a device without a port.
std::atomic<int32_t> nextPortId{1};

// The reader waits this long for bytes before looking at its stop request again.
constexpr int kReadSliceMillis = 1000;
// How long DTR is held low at the start of each reader run before it is raised again.
constexpr int kDtrPulseMillis = 100;

} // namespace

SerialPort::Listener::~Listener() = default;

SerialPort::SerialPort(SerialPortManager* manager, const VString& name, bool present)
    : Device(manager, name, present ? kPresent : 0), portId_(nextPortId.fetch_add(1)),
      reader_(name + " SerPort Thread", this) {
    // A port that is not present starts unplugged, not closed, until setPresent reports it.
    setState(present ? kClosed : kUnplugged);
}

SerialPort::~SerialPort() {
    // Holding the open lock keeps the teardown from running alongside an open, a close or the
    // reader's handling of a lost line.
    std::lock_guard<std::recursive_mutex> hold(openLock_);
    closeLine();
}

SerialPortManager& SerialPort::serialManager() const {
    return *static_cast<SerialPortManager*>(manager());
}

SerialPortSettings SerialPort::settings() const {
    std::lock_guard<std::mutex> hold(settingsLock_);
    return settings_;
}

bool SerialPort::setSettings(const SerialPortSettings& wanted, bool /*propagate*/) {
    // Aliases have no settings of their own: whatever resolves to this port uses these.
    const SerialPortSettings settings = wanted.bounded();
    std::lock_guard<std::recursive_mutex> hold(openLock_);
    {
        std::lock_guard<std::mutex> holdSettings(settingsLock_);
        // Equal settings return false without closing the line.
        if (settings == settings_)
            return false;
    }
    // The directions are read before closeLine, because closeLine clears inputOpen_ and
    // outputOpen_.
    const bool input = inputOpen_;
    const bool output = outputOpen_;
    const bool reopen = isOpen();
    if (reopen)
        closeLine();
    {
        std::lock_guard<std::mutex> holdSettings(settingsLock_);
        settings_ = settings;
    }
    if (reopen) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kReopenDelayMillis));
        // If this reopen fails, openLine reports the error and leaves the port pending, yet the
        // call still returns true because the settings did change.
        openLine(input, output);
    }
    changed();
    return true;
}

bool SerialPort::open(bool input, bool output) {
    if (isDestroyed() || (!input && !output))
        return false;
    std::lock_guard<std::recursive_mutex> hold(openLock_);
    // The wanted flags are set before the line is tried. A failed open therefore leaves the port
    // pending, and setPresent can reopen it later.
    if (input)
        setProperty(kWantInput, true);
    if (output)
        setProperty(kWantOutput, true);
    // An open line only gains directions and is not reopened: input open, then open(false, true),
    // gives both.
    if (isOpen()) {
        inputOpen_ = inputOpen_ || input;
        outputOpen_ = outputOpen_ || output;
        setState(openState(inputOpen_, outputOpen_));
        return true;
    }
    return openLine(input, output);
}

bool SerialPort::openLine(bool input, bool output) {
    const SerialPortSettings portSettings = settings();
    const std::string path = serialManager().lines().pathOf(name().c_str());
    Platform::SerialLines::OpenError error = Platform::SerialLines::kOpened;
    int systemError = 0;
    std::unique_ptr<Platform::SerialLine> line;
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        line = serialManager().lines().open(path, portSettings.line, error, systemError);
        // Only access-denied and timeout errors are tried again, up to kOpenAttempts times with
        // kOpenRetryMillis between tries. Any other error ends the loop at once.
        const bool retry = error == Platform::SerialLines::kAccessDenied ||
                           error == Platform::SerialLines::kTimedOut;
        if (line || !retry || attempt == kOpenAttempts)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kOpenRetryMillis));
    }
    if (!line) {
        // Reported once per run of failures: the manager retries a pending port on every refresh.
        if (!failureReported_.exchange(true)) {
            const char* portName = name().c_str();
            switch (error) {
            case Platform::SerialLines::kNotFound:
                Vorn::reportError("error opening the serial port %s [does not exist]", portName);
                break;
            case Platform::SerialLines::kAccessDenied:
                Vorn::reportError("error opening the serial port %s [access denied]", portName);
                break;
            case Platform::SerialLines::kTimedOut:
                Vorn::reportError("error opening the serial port %s [semaphore timeout]", portName);
                break;
            case Platform::SerialLines::kSettingsRead:
                Vorn::reportError("Serial Port %s: error getting serial port config", portName);
                break;
            case Platform::SerialLines::kSettingsRefused:
                Vorn::reportError("Serial Port %s: cannot set serial port config. Please use "
                                  "different settings.",
                                  portName);
                break;
            default:
                Vorn::reportError("error %d when opening serial port [%s]", systemError, portName);
                break;
            }
        }
        // The pending state comes from the wanted flags, not the arguments, so it also keeps
        // directions that were wanted earlier.
        setState(pendingState(hasProperty(kWantInput), hasProperty(kWantOutput)));
        return false;
    }
    if (failureReported_.exchange(false))
        Vorn::reportInfo("SerialPort %s: opened successfully.", name().c_str());
    {
        std::lock_guard<std::mutex> holdLine(lineLock_);
        line_ = std::move(line);
    }
    // The open directions are replaced by the arguments, not merged with the old ones.
    inputOpen_ = input;
    outputOpen_ = output;
    setProperty(kPresent, true);
    reader_.stop(); // a reader that lost the previous line has ended; collect it
    reader_.start();
    setState(openState(input, output));
    afterOpen();
    return true;
}

void SerialPort::close(bool input, bool output) {
    std::lock_guard<std::recursive_mutex> hold(openLock_);
    if (input) {
        setProperty(kWantInput, false);
        inputOpen_ = false;
    }
    if (output) {
        setProperty(kWantOutput, false);
        outputOpen_ = false;
    }
    // While either direction stays open, the line is kept and only the state changes.
    if (inputOpen_ || outputOpen_) {
        setState(openState(inputOpen_, outputOpen_));
        return;
    }
    closeLine();
    // A destroyed port gets no new state after its line closes.
    if (isDestroyed())
        return;
    const bool wantInput = hasProperty(kWantInput);
    const bool wantOutput = hasProperty(kWantOutput);
    // A direction still wanted but not open, such as one left pending after a failed open, keeps
    // the port pending.
    if (wantInput || wantOutput)
        setState(pendingState(wantInput, wantOutput));
    else
        setState(isPresent() ? kClosed : kUnplugged);
}

void SerialPort::closeLine() {
    std::shared_ptr<Platform::SerialLine> line;
    {
        std::lock_guard<std::mutex> holdLine(lineLock_);
        // The line is taken out under lineLock_, so no writer or reader can pick it up afterwards.
        // A writer that already holds a copy keeps the object alive.
        line = std::move(line_);
    }
    inputOpen_ = false;
    outputOpen_ = false;
    reader_.requestStop();
    // Waking the line cuts short a read that would otherwise block for up to kReadSliceMillis, so
    // the stop below does not wait that long.
    if (line)
        line->wake();
    // The reader never closes its own port through here, so this never waits for itself.
    reader_.stop();
}

bool SerialPort::isOpen() const {
    // Open means a line is held, whatever directions are open.
    return currentLine() != nullptr;
}

std::shared_ptr<Platform::SerialLine> SerialPort::currentLine() const {
    std::lock_guard<std::mutex> hold(lineLock_);
    return line_;
}

bool SerialPort::write(const uint8_t* bytes, int count) {
    // A port open only for input refuses to write, even though the line exists.
    if (!outputOpen_)
        return false;
    const std::shared_ptr<Platform::SerialLine> line = currentLine();
    // The local copy keeps the line alive for this write, even if another thread closes the port
    // during it.
    return line && line->write(bytes, count);
}

void SerialPort::run(Vorn::VThread* thread) {
    // The line is fetched once. A close that happened before the thread got here leaves nothing to
    // read, and the thread ends.
    const std::shared_ptr<Platform::SerialLine> line = currentLine();
    if (!line)
        return;
    const char* portName = name().c_str();
    // Boards that reset on DTR (many microcontroller boards do) start afresh with the port. A
    // line without modem lines (a pseudo-terminal) has no pulse to give.
    const Platform::SerialLine::ModemResult cleared = line->setDtr(false);
    if (cleared == Platform::SerialLine::kModemFailed)
        Vorn::reportError("Serial Port %s: serial port clear DTR", portName);
    if (cleared != Platform::SerialLine::kNoModemLines) {
        // The wait can end early when the line is woken, for example by closeLine.
        thread->waitForWake(kDtrPulseMillis);
        if (line->setDtr(true) == Platform::SerialLine::kModemFailed)
            Vorn::reportError("Serial Port %s: serial port set DTR", portName);
    }
    std::vector<uint8_t> buffer(size_t(settings().bufferSize) + 1);
    // The buffer has one byte more than bufferSize, and each read asks for at most bufferSize
    // bytes.
    const int size = int(buffer.size()) - 1;
    while (!thread->isStopRequested()) {
        const int n = line->read(buffer.data(), size, kReadSliceMillis);
        if (n > 0) {
            // Bytes that arrive while input is not open are dropped, and the manager does not get
            // them either.
            if (inputOpen_)
                deliver(buffer.data(), n);
        } else if (n == Platform::SerialLine::kLost) {
            // A stop request means a close is already handling the line, so a lost read is only
            // treated as a lost line when no stop was asked for.
            if (!thread->isStopRequested())
                lineLost(line.get());
            return;
        }
    }
}

void SerialPort::lineLost(const Platform::SerialLine* line) {
    // Whoever holds the open lock may be closing this port and waiting for this thread: give
    // way to it rather than wait.
    std::unique_lock<std::recursive_mutex> hold(openLock_, std::try_to_lock);
    // This polls every millisecond and gives up once a stop is requested, because the lock holder
    // is then closing the port.
    while (!hold.owns_lock()) {
        if (reader_.isStopRequested())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hold.try_lock();
    }
    // If the line was closed or replaced while this thread waited, the loss no longer applies.
    if (currentLine().get() != line)
        return;
    {
        std::lock_guard<std::mutex> holdLine(lineLock_);
        line_.reset();
    }
    inputOpen_ = false;
    outputOpen_ = false;
    setProperty(kPresent, false);
    // Setting the flag keeps retries during the absence silent, and makes the next successful open
    // report that it recovered.
    failureReported_ = true;
    Vorn::reportError("%s: ERROR repeatedly reading from serial port failed.",
                      reader_.name().c_str());
    // The port becomes pending in its wanted directions, and setPresent(true) opens it again.
    setState(pendingState(hasProperty(kWantInput), hasProperty(kWantOutput)));
}

void SerialPort::deliver(const uint8_t* bytes, int count) {
    {
        Vorn::ScopedLock hold(&listenersLock_);
        // Listeners that remove themselves during the calls are only blanked. The nulls are erased
        // once the outermost delivery ends.
        ++delivering_;
        // Indexing and reading size() again on each pass keep the loop valid if the vector grows
        // during a call.
        for (size_t i = 0; i < listeners_.size(); ++i)
            if (Listener* listener = listeners_[i])
                listener->dataReceived(this, bytes, count);
        if (--delivering_ == 0)
            listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr),
                             listeners_.end());
    }
    // The manager gets every chunk after the listeners, and outside the listener lock.
    serialManager().portData(this, bytes, count);
}

void SerialPort::addListener(Listener* listener) {
    Vorn::ScopedLock hold(&listenersLock_);
    // Null listeners and ones already in the list are ignored.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void SerialPort::removeListener(Listener* listener) {
    // Another thread waits here until a delivery ends; the delivering thread itself (a listener
    // leaving from its call) only blanks its entry, so the others are still called.
    Vorn::ScopedLock hold(&listenersLock_);
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found == listeners_.end())
        return;
    if (delivering_ > 0)
        *found = nullptr;
    else
        listeners_.erase(found);
}

void SerialPort::setPresent(bool present) {
    std::lock_guard<std::recursive_mutex> hold(openLock_);
    if (isDestroyed())
        return;
    if (!present) {
        // An open port keeps its presence and state here; losing the line is handled by the
        // reader. Only a closed state turns into unplugged, and a pending state stays.
        if (isPresent() && !isOpen()) {
            setProperty(kPresent, false);
            const int current = state();
            if (current == kClosed)
                setState(kUnplugged);
        }
        return;
    }
    setProperty(kPresent, true);
    const bool wantInput = hasProperty(kWantInput);
    const bool wantOutput = hasProperty(kWantOutput);
    if (isOpen())
        return;
    // A returning port that is wanted in any direction is opened. Otherwise an unplugged port
    // becomes closed again.
    if (wantInput || wantOutput)
        openLine(wantInput, wantOutput);
    else if (state() == kUnplugged)
        setState(kClosed);
}

bool SerialPort::writeSettings(Vorn::XmlElement& element) const {
    return settings().write(element);
}

void SerialPort::copySettings(const Device& other, bool propagate) {
    if (const auto* port = dynamic_cast<const SerialPort*>(&other))
        setSettings(port->settings(), propagate);
}

void SerialPort::readSettings(const Vorn::XmlElement& element, bool propagate) {
    SerialPortSettings read = settings();
    // A failed read leaves the settings untouched.
    if (read.read(element))
        setSettings(read, propagate);
}

} // namespace Tr
