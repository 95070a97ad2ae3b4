/*
 * Implements the MIDI manager's port entries. The base class creates its device from the last
 * enumerated descriptor, and closes and deletes it on drop or destruction. The input subclass also
 * hands its data listener and two pass flags to a newly made device and keeps the flags in step
 * with it. Both subclasses write their settings as a short options text of 'T'/'F' flags and 8
 * hexadecimal digits of the type code, and read that text back. On reading, a text without valid
 * digits falls back to the virtual and internal flags.
 */
#include "midi/MidiManagerDev.h"

#include "foundation/HexDigit.h"
#include "midi/MidiDeviceFactory.h"
#include "midi/MidiOutputBase.h"

namespace Tr {

using Vorn::VString;

namespace {
char flag(bool value) {
    return value ? 'T' : 'F';
}

// The type code at position as 8 hexadecimal digits; false when they are not all there.
bool readTypeCode(const VString& options, int position, uint32_t& code) {
    // The 8 digits must fit inside the text. For an input, virtualAt is 2, so the digits sit at
    // positions 4 to 11 and the text needs at least 12 characters.
    if (options.length() < position + 8)
        return false;
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
        const int digit = Vorn::hexDigitValue(options.charAt(position + i));
        if (digit < 0)
            return false;
        // Each digit is shifted in below the earlier ones, first digit highest, so "0000001A"
        // gives 0x1A.
        value = value << 4 | uint32_t(digit);
    }
    // code is written only on success, so a failed read leaves the caller's default in place.
    code = value;
    return true;
}

// Positions virtualAt and virtualAt + 1 ("VMID", "IntM") stand in for a missing type code.
uint32_t kindFrom(const VString& options, int virtualAt) {
    uint32_t code = MidiDeviceFactory::kTypeSystem;
    // Valid digits decide the kind and the two flags in front of them are ignored.
    if (readTypeCode(options, virtualAt + 2, code))
        return code;
    // Without digits, the virtual flag wins over the internal one, and neither flag means the
    // system kind.
    if (options.charAt(virtualAt) == 'T')
        return MidiDeviceFactory::kTypeVirtual;
    if (options.charAt(virtualAt + 1) == 'T')
        return MidiDeviceFactory::kTypeInternal;
    return MidiDeviceFactory::kTypeSystem;
}

// Both flags are derived from the code, so a text written here always reads back through its
// digits.
void appendKind(VString& text, uint32_t typeCode) {
    text += flag(typeCode == MidiDeviceFactory::kTypeVirtual);
    text += flag(typeCode == MidiDeviceFactory::kTypeInternal);
    text += VString::format("%08X", typeCode);
}
} // namespace

MidiManagerDev::MidiManagerDev(int slot, bool isInput, const VString& displayName,
                               uint32_t typeCode)
    : slot_(slot), isInput_(isInput), displayName_(displayName), typeCode_(typeCode) {}

MidiManagerDev::~MidiManagerDev() {
    dropDevice();
}

bool MidiManagerDev::isOpen() const {
    // Open only when a device exists and it reports itself open.
    return device_ && device_->isOpen();
}

bool MidiManagerDev::createDevice(MidiDeviceFactory& factory,
                                  MidiInputBase::DataListener* /*listener*/) {
    // An existing device is kept and counts as success; the listener is not used by the base
    // class.
    if (device_)
        return true;
    // A port that was never enumerated has no descriptor to create a device from.
    if (!descriptor_)
        return false;
    device_ = factory.createDevice(*descriptor_);
    if (!device_)
        return false;
    device_->setSlot(slot_);
    return true;
}

void MidiManagerDev::dropDevice() {
    if (!device_)
        return;
    // The device is closed before the unique_ptr deletes it.
    device_->close();
    device_.reset();
}

MMDevIn::MMDevIn(int slot, const VString& displayName, uint32_t typeCode)
    : MidiManagerDev(slot, true, displayName, typeCode) {}

MidiInputBase* MMDevIn::input() const {
    return static_cast<MidiInputBase*>(device_.get());
}

bool MMDevIn::createDevice(MidiDeviceFactory& factory, MidiInputBase::DataListener* listener) {
    // The existing state is recorded first, so the listener and pass flags are set only on a
    // device made by this call.
    const bool existed = device_ != nullptr;
    if (!MidiManagerDev::createDevice(factory, listener))
        return false;
    if (!existed) {
        MidiInputBase* in = input();
        in->setDataListener(listener);
        // The stored flags are applied, so values set while there was no device reach the new one.
        in->setPassTimingClock(passTimingClock());
        in->setPassActiveSensing(passActiveSensing());
    }
    return true;
}

void MMDevIn::setPassTimingClock(bool pass) {
    // The flag is stored before the device is touched. A device created later reads it in
    // createDevice, and input() is null while there is no device.
    passTimingClock_.store(pass);
    if (MidiInputBase* in = input())
        in->setPassTimingClock(pass);
}

void MMDevIn::setPassActiveSensing(bool pass) {
    passActiveSensing_.store(pass);
    if (MidiInputBase* in = input())
        in->setPassActiveSensing(pass);
}

void MMDevIn::resetPassFlags() {
    // These match the fields' initial values: timing clock passed, active sensing not.
    setPassTimingClock(true);
    setPassActiveSensing(false);
}

VString MMDevIn::optionsText() const {
    VString text;
    // Layout: 0 active sensing, 1 timing clock, 2 virtual, 3 internal, 4 to 11 type code, 12
    // wanted, 13 characters in all.
    text += flag(passActiveSensing());
    text += flag(passTimingClock());
    appendKind(text, typeCode());
    text += flag(isPendingOrOpen());
    return text;
}

void MMDevIn::readOptions(const VString& options) {
    // Flags missing from a short text keep their current values.
    if (options.length() > 0)
        setPassActiveSensing(options.charAt(0) == 'T');
    if (options.length() > 1)
        setPassTimingClock(options.charAt(1) == 'T');
    setTypeCode(kindFrom(options, 2));
    // The wanted flag sits at position 12. A text of 12 characters or fewer leaves the entry
    // pending.
    setPending(options.length() <= 12 || options.charAt(12) == 'T');
}

MMDevOut::MMDevOut(int slot, const VString& displayName, uint32_t typeCode)
    : MidiManagerDev(slot, false, displayName, typeCode) {}

MidiOutputBase* MMDevOut::output() const {
    return static_cast<MidiOutputBase*>(device_.get());
}

VString MMDevOut::optionsText() const {
    VString text;
    // Layout: 0 virtual, 1 internal, 2 to 9 type code, 10 wanted.
    appendKind(text, typeCode());
    text += flag(isPendingOrOpen());
    return text;
}

void MMDevOut::readOptions(const VString& options) {
    setTypeCode(kindFrom(options, 0));
    // As for inputs, a text too short to hold the wanted flag leaves the entry pending.
    setPending(options.length() <= 10 || options.charAt(10) == 'T');
}

} // namespace Tr
