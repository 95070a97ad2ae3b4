/*
 * Gathers records from the engine, MIDI manager, device types, error reports, serial monitor and
 * master listeners into one ring of TCallbackMessage records for the GUI. Each event type has a
 * bit in enabled_; setEventTypeEnabled connects the type's source through connect() and keeps the
 * bit in step with it. post, postText and postHex write a record and release the arrived_
 * semaphore. The reader blocks in waitForRecord and pops with getLogEvent. MIDI bytes pass through
 * a second ring whose sink turns them into hex text. setEngine and setMidiManager supply the
 * sources; stop() disables types 1 to kLastType and drops them.
 */
#include "host/TMBEventQueue.h"

#include <cstring>

#include "devices/DeviceTypes.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "foundation/HandleRegistry.h"
#include "foundation/SystemClock.h"
#include "midi/MidiManager.h"

namespace Tr {

namespace {

// connect() indexes this by type - kLogMessage, so the order follows kLogMessage, kLogIncoming,
// kLogOutgoing, kLogRule.
constexpr int kLogKinds[] = {
    TGlobalTranslateParams::kLogMessages, TGlobalTranslateParams::kLogIncoming,
    TGlobalTranslateParams::kLogOutgoing, TGlobalTranslateParams::kLogRules};

void fillFields(TCallbackMessage& record, int type, int value1, int value2, int value3, int value4,
                int value5) {
    record.type = type;
    record.value1 = value1;
    record.value2 = value2;
    record.value3 = value3;
    record.value4 = value4;
    record.value5 = value5;
}

} // namespace

// MIDI traffic goes through its own ring, whose sink is this queue's midiRecord. kError is on from
// the start because its source needs no engine or manager.
TMBEventQueue::TMBEventQueue()
    : monitor_(this), midiRecords_(std::make_unique<MidiRecordRing>(
                          static_cast<MidiRecordRing::Sink&>(*this), "CV MIDI events")) {
    setEventTypeEnabled(kError, true);
}

TMBEventQueue::~TMBEventQueue() {
    stop();
}

bool TMBEventQueue::post(int type, int value1, int value2, int value3, int value4) {
    return postText(type, value1, value2, value3, value4, 0, nullptr, 0);
}

bool TMBEventQueue::postText(int type, int value1, int value2, int value3, int value4, int value5,
                             const char* text, int length) {
    // A null text posts none; a negative length means a terminated string, measured up to
    // kMaxText.
    if (!text)
        length = 0;
    else if (length < 0)
        length = static_cast<int>(strnlen(text, TCallbackMessage::kMaxText));
    if (length > TCallbackMessage::kMaxText)
        length = TCallbackMessage::kMaxText;
    // The size is the header plus the text plus its terminator: "abc" needs kHeaderSize + 4, and
    // an empty text needs only the header.
    uint32_t size = TCallbackMessage::kHeaderSize + (length > 0 ? length + 1 : 0);
    // A record the ring does not take wakes nobody, and the call returns false.
    return announce(ring_.push(size, [&](TCallbackMessage& record) {
        fillFields(record, type, value1, value2, value3, value4, value5);
        if (length > 0)
            std::memcpy(record.text, text, length);
        record.text[length] = 0;
    }));
}

bool TMBEventQueue::postHex(int type, const uint8_t* data, int length, int value1, int value4) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (!data || length < 0)
        length = 0;
    if (length > kMaxHexBytes)
        length = kMaxHexBytes;
    // Two digits per byte with spaces between them: the bytes 90 3C 7F give "90 3C 7F", which is 3
    // * 3 - 1 = 8 characters, plus the terminator.
    int textLength = length > 0 ? length * 3 - 1 : 0;
    uint32_t size = TCallbackMessage::kHeaderSize + (textLength > 0 ? textLength + 1 : 0);
    return announce(ring_.push(size, [&](TCallbackMessage& record) {
        fillFields(record, type, value1, 0, 0, value4, 0);
        char* out = record.text;
        for (int i = 0; i < length; ++i) {
            if (i > 0)
                *out++ = ' ';
            *out++ = kDigits[data[i] >> 4];
            *out++ = kDigits[data[i] & 15];
        }
        *out = 0;
    }));
}

bool TMBEventQueue::announce(bool queued) {
    if (queued)
        arrived_.release();
    return queued;
}

void TMBEventQueue::waitForRecord() {
    // After waking, the caller pops with getLogEvent until it returns false; records left in the
    // ring get no second wake-up once the count is drained.
    arrived_.acquire();
    while (arrived_.try_acquire()) {
    } // one return serves every record queued so far
}

bool TMBEventQueue::getLogEvent(Event& event) {
    return ring_.pop([&](const TCallbackMessage& record) {
        event.fields[0] = record.type;
        event.fields[1] = record.value1;
        event.fields[2] = record.value2;
        event.fields[3] = record.value3;
        event.fields[4] = record.value4;
        event.fields[5] = record.value5;
        // The text length comes back from the record size: kHeaderSize + 4 gives 3, and a
        // header-only record gives an empty text.
        uint32_t textBytes = static_cast<uint32_t>(record.size) > TCallbackMessage::kHeaderSize
                                 ? record.size - TCallbackMessage::kHeaderSize - 1
                                 : 0;
        event.text = Vorn::VString(record.text, static_cast<int>(textBytes));
    });
}

bool TMBEventQueue::isEventTypeEnabled(int type) const {
    return isType(type) && (enabled_.load(std::memory_order_relaxed) >> type & 1) != 0;
}

void TMBEventQueue::setBit(int type, bool on) {
    uint32_t bit = uint32_t{1} << type;
    if (on)
        enabled_.fetch_or(bit, std::memory_order_relaxed);
    else
        enabled_.fetch_and(~bit, std::memory_order_relaxed);
}

bool TMBEventQueue::setEventTypeEnabled(int type, bool on) {
    if (!isType(type))
        return false;
    // Types 12 to 18 cannot be turned on here; turning them off goes through.
    if (on && type >= 12 && type <= 18)
        return false;
    // Asking for the current state reconnects nothing, so no source gets this queue twice from
    // here.
    if (isEventTypeEnabled(type) == on)
        return true;
    // The bit is cleared before the source is disconnected and set only after it is connected.
    // When a disconnect fails the call still reports true; when a connect fails it reports false
    // and the bit stays clear, for example when kProject is enabled before setEngine.
    if (!on)
        setBit(type, false);
    if (!connect(type, on))
        return !on;
    if (on)
        setBit(type, true);
    return true;
}

// Every source here is reached on the host thread; a missing one fails only when enabling.
bool TMBEventQueue::connect(int type, bool on) {
    switch (type) {
    case kError:
        if (on)
            Vorn::addErrorCallback(this);
        else
            Vorn::removeErrorCallback(this);
        return true;
    case kProject:
        if (!engine_)
            return false;
        if (on)
            engine_->presetHandler().addRawListener(this);
        else
            engine_->presetHandler().removeRawListener(this);
        return true;
    case kDeviceList:
        if (!midiManager_)
            return false;
        if (on)
            midiManager_->addDeviceListListener(this);
        else
            midiManager_->removeDeviceListListener(this);
        return true;
    case kActivity:
        if (!engine_)
            return false;
        if (on)
            monitor_.attach(engine_);
        else
            monitor_.detach();
        return true;
    case kLogMessage:
    case kLogIncoming:
    case kLogOutgoing:
    case kLogRule:
        if (!engine_)
            return false;
        // The listener is set on enable only; disabling just turns the switch off, and stop()
        // clears the listener.
        if (on)
            engine_->globals().setLogListener(this);
        engine_->globals().setLogSwitch(kLogKinds[type - kLogMessage], on ? 1 : 0);
        return true;
    case kMidiIn:
    case kMidiOut:
        if (!midiManager_)
            return false;
        // The filters hand the bytes to midiRecords_, and midiRecord later posts them as hex.
        if (type == kMidiIn && on)
            midiManager_->addInputFilter(this);
        else if (type == kMidiIn)
            midiManager_->removeInputFilter(this);
        else if (on)
            midiManager_->addOutputFilter(this);
        else
            midiManager_->removeOutputFilter(this);
        return true;
    case kDeviceManager:
    case kDeviceChanged:
        // One registration serves both types; it stays while either is enabled.
        if (!deviceTypes_)
            return false;
        // The removal test sees the bit already cleared by setEventTypeEnabled, so the listener
        // goes only when both types are off.
        if (on)
            deviceTypes_->addListener(this);
        else if (!isEventTypeEnabled(kDeviceManager) && !isEventTypeEnabled(kDeviceChanged))
            deviceTypes_->removeListener(this);
        return true;
    case kSerialData:
        SerialDataMonitor::instance().setSink(on ? this : nullptr);
        return true;
    case kMaster:
        if (on)
            addMasterListener(this);
        else
            removeMasterListener(this);
        return true;
    default:
        return true;
    }
}

void TMBEventQueue::serialData(int32_t portId, const Vorn::VString& text) {
    postText(kSerialData, portId, 0, 0, 0, 0, text.c_str(), text.length());
}

void TMBEventQueue::setEngine(TTransEngine* engine) {
    engine_ = engine;
    // stop() turns kError off too; setting an engine turns it back on, and does nothing when it is
    // already on.
    setEventTypeEnabled(kError, true);
}

void TMBEventQueue::setMidiManager(MidiManager* manager, MIDIAliasManager* aliases) {
    // Only the alias registration moves here; MIDI types connected earlier keep the manager they
    // were connected to.
    if (aliases_)
        aliases_->removeListener(this);
    midiManager_ = manager;
    aliases_ = aliases;
    if (aliases_)
        aliases_->addListener(this);
}

void TMBEventQueue::stop() {
    // Every type is disconnected while the sources are still known; the engine and the managers
    // are dropped only afterwards.
    for (int type = 1; type <= kLastType; ++type)
        setEventTypeEnabled(type, false);
    monitor_.detach();
    // Disabling a log type leaves the log listener set, so it is cleared here when it is still
    // this queue.
    if (engine_ && engine_->globals().logListener() == this)
        engine_->globals().setLogListener(nullptr);
    engine_ = nullptr;
    setMidiManager(nullptr, nullptr);
}

int TMBEventQueue::stamp() const {
    // Milliseconds, cut to int, when time stamps are logged; otherwise 0.
    return logTimeStamps() ? static_cast<int>(Vorn::systemMillis()) : 0;
}

void TMBEventQueue::midiDeviceListChanged() {
    post(kDeviceList, 0, 0, 0, 0);
}

// The alias manager tells the queue from setMidiManager on; the record shows only while type 4
// is enabled.
void TMBEventQueue::aliasListChanged() {
    if (isEventTypeEnabled(kDeviceList))
        post(kDeviceList, 0, 0, 0, 0);
}

void TMBEventQueue::filterInput(int slot, int64_t& /*timestamp*/, const uint8_t*& data, int& length,
                                bool& /*pass*/) {
    // Runs in the MIDI filter chain: the bytes are handed to midiRecords_ instead of being posted
    // here, and pass is left untouched.
    midiRecords_->push(kMidiIn, slot, stamp(), data, length);
}

void TMBEventQueue::filterOutput(int slot, const uint8_t*& data, int& length, bool& /*pass*/) {
    midiRecords_->push(kMidiOut, slot, stamp(), data, length);
}

void TMBEventQueue::midiRecord(int tag, int slot, int64_t stamp, const uint8_t* data, int length) {
    // tag is kMidiIn or kMidiOut; value1 holds the slot and value4 the time stamp.
    postHex(tag, data, length, slot, static_cast<int>(stamp));
}

// Project records carry a subtype in value1: 1 opened, 2 reset, 0 suspend ended, 3 list changed,
// and 6 activation with the index in value2. Subtypes 4 (state) and 5 (content) put the preset's
// index in value2, or -1 without a handler.
void TMBEventQueue::projectOpened(TPresetHandler* /*handler*/) {
    post(kProject, 1, 0, 0, 0);
}
void TMBEventQueue::projectReset(TPresetHandler* /*handler*/) {
    post(kProject, 2, 0, 0, 0);
}
void TMBEventQueue::suspendEnded(TPresetHandler* /*handler*/) {
    post(kProject, 0, 0, 0, 0);
}
void TMBEventQueue::presetListChanged(TPresetHandler* /*handler*/) {
    post(kProject, 3, 0, 0, 0);
}
void TMBEventQueue::presetActivationChanged(TPresetHandler* /*handler*/, TTransList* /*preset*/,
                                            int index) {
    post(kProject, 6, index, 0, 0);
}
void TMBEventQueue::presetStateChanged(TPresetHandler* handler, TTransList* preset) {
    post(kProject, 4, handler ? handler->indexOf(preset) : -1, 0, 0);
}
void TMBEventQueue::presetChanged(TPresetHandler* handler, TTransList* preset) {
    post(kProject, 5, handler ? handler->indexOf(preset) : -1, 0, 0);
}

void TMBEventQueue::postMaster(int subType, const Vorn::VString* fileName) {
    // Master records keep their subtype in value1; subtypes 4 to 6 add the project's file name as
    // text.
    if (fileName)
        postText(kMaster, subType, 0, 0, 0, 0, fileName->c_str(), fileName->length());
    else
        post(kMaster, subType, 0, 0, 0);
}

void TMBEventQueue::devicesOpening() {
    postMaster(0);
}
void TMBEventQueue::devicesOpened() {
    postMaster(1);
}
void TMBEventQueue::hostNotification3() {
    postMaster(2);
}
void TMBEventQueue::settingsApplied() {
    postMaster(3);
}
void TMBEventQueue::projectLoading(const Vorn::VString& fileName) {
    postMaster(4, &fileName);
}
void TMBEventQueue::projectLoaded(const Vorn::VString& fileName) {
    postMaster(5, &fileName);
}
void TMBEventQueue::projectStarted(const Vorn::VString& fileName) {
    postMaster(6, &fileName);
}
void TMBEventQueue::projectClosed() {
    postMaster(7);
}
void TMBEventQueue::settingsStored() {
    postMaster(8);
}
void TMBEventQueue::shutdownBegins() {
    postMaster(9);
}
void TMBEventQueue::shutdownEnded() {
    postMaster(10);
}

void TMBEventQueue::managerNotification(DeviceManager* /*manager*/, int value) {
    // Both device types share one registration, so each posts only while its own bit is on.
    if (isEventTypeEnabled(kDeviceManager))
        post(kDeviceManager, value, 0, 0, 0);
}

// value3 is the device's identity: its address, cut to the record's 32 bits.
void TMBEventQueue::postDevice(DeviceManager* manager, Device* device) {
    if (isEventTypeEnabled(kDeviceChanged))
        post(kDeviceChanged, static_cast<int>(manager->kind()), 0,
             static_cast<int>(Vorn::HandleRegistry::instance().idOf(device)), 0);
}

void TMBEventQueue::deviceAdded(DeviceManager* manager, Device* device) {
    postDevice(manager, device);
}
void TMBEventQueue::deviceChanged(DeviceManager* manager, Device* device) {
    postDevice(manager, device);
}

void TMBEventQueue::message(int level, const Vorn::VString& text) {
    postText(kError, level, 0, 0, 0, 0, text.c_str(), text.length());
}

void TMBEventQueue::logMessage(const Vorn::VString& text) {
    // Log records keep their time stamp in value4.
    postText(kLogMessage, 0, 0, 0, stamp(), 0, text.c_str(), text.length());
}
void TMBEventQueue::logIncoming(const Vorn::VString& text, int value1, int value2, int value3) {
    postText(kLogIncoming, value1, value2, value3, stamp(), 0, text.c_str(), text.length());
}
void TMBEventQueue::logOutgoing(const Vorn::VString& text, int value1, int value2, int value3) {
    postText(kLogOutgoing, value1, value2, value3, stamp(), 0, text.c_str(), text.length());
}
void TMBEventQueue::logRule(const Vorn::VString& text, int value1, int value2, int value3) {
    postText(kLogRule, value1, value2, value3, stamp(), 0, text.c_str(), text.length());
}

} // namespace Tr
