/*
 * Copies each message that passes the input filter into a record ring, then turns it into incoming
 * MIDI actions on the ring's thread. midiRecord applies a pending reset, runs capture and hands
 * any actions to the listener. capture tries the templates first unless raw capture is on, and
 * otherwise builds raw actions. A system exclusive that arrives in pieces is collected until it
 * ends.
 */
#include "midi/MidiCapture.h"

#include "engine/Variables.h"
#include "midi/MidiMessageType.h"

namespace Tr {

namespace {

using Info = MidiMessageTypeInfo;

constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;
constexpr uint8_t kTimingClock = 0xF8;
constexpr uint8_t kActiveSensing = 0xFE;

// Any channel, any values, each captured into pp, qq and rr, and any parameter number.
constexpr uint32_t kTemplateFlags = 0x7F;

// A status byte followed by the data bytes its kind has: what a template or a raw action of a
// short message is made of.
bool isCompleteShortMessage(const uint8_t* data, int length) {
    const uint8_t status = data[0];
    if (status < 0x80 || status == kSysexStart || status == kSysexEnd)
        return false;
    // Single-byte messages are the real-time ones F8–FF, tune request F6, and F4/F5.
    if (status >= 0xF8 || status == 0xF6 || status == 0xF4 || status == 0xF5)
        return length == 1;
    // Quarter frame F1, song select F3, program change and channel pressure (C0–DF) take two
    // bytes; anything else takes three. Example: C5 0A is complete, 90 3C is not.
    if (status == 0xF1 || status == 0xF3 || (status >= 0xC0 && status < 0xE0))
        return length == 2;
    return length == 3;
}

} // namespace

MidiCapture::Listener::~Listener() = default;

MidiCapture::MidiCapture(Listener& listener)
    : listener_(listener), records_(*this, "CV MIDI capture") {
    const int pp = variableIndex('p', 'p');
    const int qq = variableIndex('q', 'q');
    const int rr = variableIndex('r', 'r');
    // System exclusive gets no template.
    for (int type = 1; type < kMidiMessageTypeCount; ++type) {
        if (type == kMidiSystemExclusive)
            continue;
        auto pattern = std::make_unique<SimpleMidiMessage>();
        pattern->set(type, VarOrNumber(), VarOrNumber(), VarOrNumber(), 0, 0, kTemplateFlags, pp,
                     qq, rr, true);
        templates_.push_back(std::move(pattern));
    }
}

MidiCapture::~MidiCapture() = default;

void MidiCapture::filterInput(int slot, int64_t& timestamp, const uint8_t*& data, int& length,
                              bool& /*pass*/) {
    if (!data || length <= 0)
        return;
    // Only single-byte messages are dropped here, and pass is never touched.
    if (length == 1 && (data[0] == kActiveSensing ||
                        (data[0] == kTimingClock && !timing_.load(std::memory_order_relaxed))))
        return;
    records_.push(0, slot, timestamp, data, length);
}

void MidiCapture::midiRecord(int /*tag*/, int slot, int64_t /*stamp*/, const uint8_t* data,
                             int length) {
    // A reset requested since the last message is applied once, before this message, on the thread
    // that owns templates_ and sysex_; the exchange pairs with the release store in reset.
    if (reset_.exchange(false, std::memory_order_acq_rel))
        resetNow();
    std::vector<std::unique_ptr<TTransMidiAction>> actions;
    capture(data, length, actions);
    if (!actions.empty())
        listener_.midiCaptured(slot, data, length, actions);
}

void MidiCapture::resetNow() {
    sysex_.clear();
    for (auto& pattern : templates_) // installing again starts the runtime state afresh
        pattern->set(pattern->type(), VarOrNumber(), VarOrNumber(), VarOrNumber(), 0, 0,
                     kTemplateFlags, pattern->channelVar(), pattern->value1Var(),
                     pattern->value2Var(), true);
}

void MidiCapture::capture(const uint8_t* data, int length,
                          std::vector<std::unique_ptr<TTransMidiAction>>& actions) {
    // With raw capture off, a message that any template takes never also becomes a raw action.
    if (!raw_.load(std::memory_order_relaxed)) {
        matchTemplates(data, length, actions);
        if (!actions.empty())
            return;
    }
    if (data[0] == kSysexStart) {
        flushSysex(actions); // an earlier one that never ended
        if (data[length - 1] == kSysexEnd)
            actions.push_back(rawIncomingAction(data, length));
        else
            sysex_.assign(data, data + length);
        return;
    }
    if (isCompleteShortMessage(data, length)) {
        // A complete short message that arrives between pieces ends the pending system exclusive
        // as it stands, ahead of its own action.
        flushSysex(actions);
        actions.push_back(rawIncomingAction(data, length));
        return;
    }
    if (sysex_.empty())
        return; // a fragment of nothing we know
    // Example: F0 43 10 is kept, then 4C 00 F7 is appended, giving one raw action of all six
    // bytes.
    sysex_.insert(sysex_.end(), data, data + length);
    if (data[length - 1] == kSysexEnd)
        flushSysex(actions);
}

void MidiCapture::matchTemplates(const uint8_t* data, int length,
                                 std::vector<std::unique_ptr<TTransMidiAction>>& actions) {
    for (auto& pattern : templates_) {
        // Each template gets fresh zeroed locals, and every template that matches adds its own
        // action.
        int32_t locals[10] = {};
        SimpleMidiMessage::Values actual;
        if (!pattern->matches(data, length, locals, nullptr, actual))
            continue;
        const int type = pattern->type();
        auto action = std::make_unique<TTransMidiAction>(true);
        action->setSimple(type, VarOrNumber::number(actual.channel),
                          VarOrNumber::number(actual.value1), VarOrNumber::number(actual.value2),
                          pattern->selectedParamMsb(), pattern->selectedParamLsb(), 0, -1, -1, -1);
        actions.push_back(std::move(action));
    }
}

void MidiCapture::flushSysex(std::vector<std::unique_ptr<TTransMidiAction>>& actions) {
    if (sysex_.empty())
        return;
    actions.push_back(rawIncomingAction(sysex_.data(), static_cast<int>(sysex_.size())));
    sysex_.clear();
}

std::unique_ptr<TTransMidiAction> rawIncomingAction(const uint8_t* data, int length) {
    Vorn::VString text;
    for (int i = 0; i < length; ++i) {
        if (i > 0)
            text += ' ';
        text += Vorn::VString::toHexByte(data[i]);
    }
    auto action = std::make_unique<TTransMidiAction>(true);
    action->setRaw(text, nullptr);
    return action;
}

} // namespace Tr
