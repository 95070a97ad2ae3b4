/*
 * Holds one MIDI translator action: at most one message, either a SimpleMidiMessage or a
 * RawMidiMessage (each setter drops the other form), plus an optional description and port list.
 * Incoming, matches() filters an event on its bytes and on the ports in force, then captures
 * values; outgoing, execute() builds or expands the bytes and sends them through a MidiManager, to
 * the resolved ports or to all ports. Both paths fill a TLogLine only while the matching log kind
 * is on, and logText() turns that line back into text later. Actions persist in a compact tagged
 * string and in an XML element, and registerMidiActions() registers the three tags once.
 */
#include "midi/TTransMidiAction.h"

#include "engine/ActionFields.h"
#include "engine/ActionTypes.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TLogLine.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "engine/TTransList.h"
#include "foundation/ErrorMessages.h"
#include "foundation/TIniFile.h"
#include "foundation/VException.h"
#include "foundation/XmlElement.h"
#include "midi/MIDIAlias.h"
#include "midi/MidiManager.h"
#include "midi/MidiMessageText.h"
#include "platform/HotCode.h"

#include <mutex>

namespace Tr {

using Vorn::VString;

namespace {

// Thrown by fromStringReporting when the text starts with none of the three known tags.
constexpr const char* kInvalidMessage = "invalid MIDI message";
// Marker after the raw tags saying that a description text field follows.
constexpr const char* kDescriptionMagic = "MIDD";
// The tags and the description marker are all read at this width.
constexpr int kTagLength = 4;

// Process-wide switch read by getDescription for raw messages; relaxed ordering is enough because
// it only picks a text form and guards no other data.
std::atomic<bool> friendlyDescriptions{false};

// Without global parameters nothing is logged, so callers may pass null.
bool loggingOf(const TGlobalTranslateParams* globals, int kind) {
    return globals && globals->isLogging(kind);
}

} // namespace

TTransMidiAction::~TTransMidiAction() = default;

void TTransMidiAction::setFriendlyDescription(bool on) {
    friendlyDescriptions.store(on, std::memory_order_relaxed);
}

bool TTransMidiAction::friendlyDescription() {
    return friendlyDescriptions.load(std::memory_order_relaxed);
}

// Port aliases are looked up in the table for the action's direction.
int TTransMidiAction::aliasType() const {
    return isIncoming() ? MIDIAlias::kIn : MIDIAlias::kOut;
}

// The message is built and normalised in full before it replaces the current one, and the raw form
// is dropped so only one form is held.
void TTransMidiAction::setSimple(int type, VarOrNumber channel, VarOrNumber value1,
                                 VarOrNumber value2, int paramMsb, int paramLsb, uint32_t flags,
                                 int channelVar, int value1Var, int value2Var) {
    auto simple = std::make_unique<SimpleMidiMessage>();
    simple->set(type, channel, value1, value2, paramMsb, paramLsb, flags, channelVar, value1Var,
                value2Var, isIncoming());
    simple_ = std::move(simple);
    raw_.reset();
}

// The raw message is installed whatever setText returned; the result only passes on whether the
// text was accepted.
bool TTransMidiAction::setRaw(const VString& text, Vorn::ErrorMessageCallback* errors) {
    auto raw = std::make_unique<RawMidiMessage>();
    const bool installed = raw->setText(text, errors);
    raw_ = std::move(raw);
    simple_.reset();
    return installed;
}

// Copies the message alone, not the description or ports. Through setSimple a simple message
// starts with runtime state 0 and is normalised for this action's direction; a raw one is copied
// by its text without error reports. False, with nothing changed, when other holds no message.
bool TTransMidiAction::copyMessageFrom(const TTransMidiAction& other) {
    if (const SimpleMidiMessage* simple = other.simple_.get()) {
        setSimple(simple->type(), simple->channel(), simple->value1(), simple->value2(),
                  simple->paramMsb(), simple->paramLsb(), simple->flags(), simple->channelVar(),
                  simple->value1Var(), simple->value2Var());
        return true;
    }
    if (other.raw_) {
        setRaw(other.raw_->text(), nullptr);
        return true;
    }
    return false;
}

// Unlike copyMessageFrom this copies message, description and ports, and a simple message goes
// through the copy constructor, so its multi-message runtime state comes along. Non-MIDI actions
// and self-assignment are ignored.
void TTransMidiAction::assign(const TTransAction& other) {
    const auto* midi = dynamic_cast<const TTransMidiAction*>(&other);
    if (!midi || midi == this)
        return;
    if (midi->raw_) {
        setRaw(midi->raw_->text(), nullptr);
    } else {
        raw_.reset();
        simple_ = midi->simple_ ? std::make_unique<SimpleMidiMessage>(*midi->simple_) : nullptr;
    }
    description_ = midi->description_;
    ports_.clear();
    for (MIDIAlias* alias : midi->ports_)
        ports_.add(alias);
}

// An explicit description wins; otherwise the text is generated from the message, and raw text is
// either made friendly or shown as spaced byte pairs.
VString TTransMidiAction::getDescription() const {
    VString text = description_;
    if (text.isEmpty()) {
        if (simple_)
            text = simple_->describe();
        else if (raw_ && !raw_->text().isEmpty())
            text = friendlyDescription() ? friendlyMidiDescription(raw_->text())
                                         : "MIDI " + spacedPairs(raw_->text());
    }
    // The port suffix is added only to a non-empty text, e.g. "..., to ports " followed by the
    // ports' display text.
    if (text.isEmpty() || ports_.isEmpty())
        return text;
    const bool several = ports_.count() > 1;
    if (isIncoming())
        text += several ? ", on ports " : ", on port ";
    else
        text += several ? ", to ports " : ", to port ";
    text += ports_.displayText();
    return text;
}

// Simple messages use the element form under kTagElement. Raw ones use the compact form: tag,
// optional "MIDD" plus description field, optional ports, then the raw text to the end of the
// string. No message gives an empty string.
VString TTransMidiAction::toString() const {
    if (simple_)
        return elementFormToString(*this, kTagElement);
    if (!raw_)
        return VString();
    VString text = ports_.isEmpty() ? kTagRaw : kTagRawWithPorts;
    // A raw text that itself begins with "MIDD" (the variable "MI" and the byte DD) would read
    // back as a description: an empty description field keeps it apart.
    const bool rawLooksLikeDescription =
        ports_.isEmpty() && raw_->text().startsWith(kDescriptionMagic);
    if (!description_.isEmpty() || rawLooksLikeDescription) {
        text += kDescriptionMagic;
        appendTextField(text, description_);
    }
    // The ports go before the raw text because the reader takes everything after them as the raw
    // text.
    if (!ports_.isEmpty())
        ports_.appendCompact(text, aliasType());
    text += raw_->text();
    return text;
}

void TTransMidiAction::setDescription(const VString& text) {
    TIniFile::checkItemLength(text, "The description");
    description_ = text;
}

int TTransMidiAction::fromString(const VString& text) {
    return fromStringReporting(text, nullptr);
}

// Parses description and ports into locals before any member changes, so a throw on a bad tag
// leaves the action as it was. Example: kTagRaw, "MIDD", a text field, then the bytes;
// readTextField's returned count is added after the marker's four characters.
int TTransMidiAction::fromStringReporting(const VString& text, Vorn::ErrorMessageCallback* errors) {
    const VString tag = text.substring(0, kTagLength);
    if (tag == kTagElement)
        return elementFormFromString(*this, text, kKindName, errors);
    if (tag != kTagRaw && tag != kTagRawWithPorts)
        throw Vorn::VException(kInvalidMessage);
    int position = kTagLength;
    VString description;
    // A raw text starting with "MIDD" is only told apart because toString writes an empty field
    // before it.
    if (text.substring(position, kTagLength) == kDescriptionMagic)
        position += kTagLength + readTextField(text, position + kTagLength, description);
    MIDIAliasList ports;
    if (tag == kTagRawWithPorts)
        position += ports.readCompact(text, position, aliasType());
    description_ = description;
    ports_.clear();
    for (MIDIAlias* alias : ports)
        ports_.add(alias);
    // The raw text runs to the end of the string, so the whole length is reported as consumed.
    setRaw(text.substring(position), nullptr);
    return text.length();
}

// Ports are read first into ports_. Without a Raw or Simple child the message stays as it was. A
// simple message is loaded into a temporary, so an unknown type returns false before the message
// or description change.
bool TTransMidiAction::readElement(const Vorn::XmlElement& element,
                                   Vorn::ErrorMessageCallback* errors) {
    const VString description = element.childText("Description");
    if (const Vorn::XmlElement* ports = element.child("Ports"))
        ports_.readElement(*ports, aliasType());
    if (const Vorn::XmlElement* raw = element.child("Raw")) {
        setRaw(raw->text(), errors);
    } else if (const Vorn::XmlElement* simple = element.child("Simple")) {
        auto loaded = std::make_unique<SimpleMidiMessage>();
        if (!loaded->readElement(*simple, isIncoming(), errors))
            return false;
        simple_ = std::move(loaded);
        raw_.reset();
    }
    // This form has no length digits. A simple message is written back in it and keeps any
    // description whole; a raw one stores it in a text field, so the load cuts it and says so.
    description_ = description;
    // Only raw messages are cut: a too-long description becomes TIniFile::fittingItem of it, and
    // the warning reports the original length, the limit and the cut length.
    if (!simple_ && description.length() > TIniFile::kMaxItemLength) {
        description_ = TIniFile::fittingItem(description);
        if (errors)
            errors->message(Vorn::kLevelWarning,
                            VString::format("The description is too long: %d bytes, at most %d "
                                            "can be stored; cut to %d.",
                                            description.length(), TIniFile::kMaxItemLength,
                                            description_.length()));
    }
    return true;
}

// The description child is always written, even empty; ports only when present and convertible.
// Always returns true.
bool TTransMidiAction::writeElement(Vorn::XmlElement& element) const {
    element.setAttribute("Action", kKindName);
    element.addTextChild("Description", description_);
    if (!ports_.isEmpty()) {
        if (std::unique_ptr<Vorn::XmlElement> ports = ports_.toElement(aliasType()))
            element.appendChild(std::move(ports));
    }
    if (raw_) {
        element.addTextChild("Raw", raw_->text());
    } else if (simple_) {
        auto simple = std::make_unique<Vorn::XmlElement>("Simple");
        simple_->writeElement(*simple);
        element.appendChild(std::move(simple));
    }
    return true;
}

// Order of precedence: the action's own ports, then the preset's default for this direction when
// non-empty, then the project's default. Null means no restriction: matches() skips the port test
// and sendBytes sends to all ports.
CORVANE_HOT const MIDIAliasList*
TTransMidiAction::portsInForce(const TTransList* preset,
                               const TGlobalTranslateParams* globals) const {
    if (!ports_.isEmpty())
        return &ports_;
    const bool in = isIncoming();
    const VString* text = nullptr;
    if (preset && !(in ? preset->defaultInPorts() : preset->defaultOutPorts()).isEmpty()) {
        text = in ? &preset->defaultInPorts() : &preset->defaultOutPorts();
    } else if (const TPresetHandler* project = globals ? globals->presetHandler() : nullptr) {
        text = in ? &project->defaultInPorts() : &project->defaultOutPorts();
    }
    if (!text || text->isEmpty())
        return nullptr;
    return defaultPorts_.resolve(*text, aliasType());
}

// Rejects null or empty data and actions with no message before any other work.
CORVANE_HOT bool TTransMidiAction::matches(TTransEvent& event) {
    if (!event.data || event.dataLength <= 0 || (!raw_ && !simple_))
        return false;
    // Most translators turn most events away on their bytes: that costs less than the ports.
    if (raw_ && raw_->cannotMatch(event.data, event.dataLength))
        return false;
    const MIDIAliasList* ports = portsInForce(event.preset, event.globals);
    // The event's key must be bound to one of the ports in force.
    if (ports && !ports->isBoundTo(static_cast<int>(event.key)))
        return false;
    // the record is made only while logging, apart: the plain path does not pay for it
    if (!loggingOf(event.globals, TGlobalTranslateParams::kLogIncoming))
        return matchBytes(event, nullptr);
    // The line is filled by matchBytes and logged only when the bytes match.
    TLogLine line =
        TLogLine::ofEvent(TGlobalTranslateParams::kLogIncoming, event, TLogLine::kIncomingAction);
    line.format = &logText;
    if (!matchBytes(event, &line))
        return false;
    event.globals->log(line, {this, nullptr});
    return true;
}

// A raw message records its own captures into the line; a simple one hands back its values, copied
// into slots 0-2.
CORVANE_HOT bool TTransMidiAction::matchBytes(TTransEvent& event, TLogLine* line) const {
    if (raw_)
        return raw_->matches(event.data, event.dataLength, event.locals, event.globals, line);
    SimpleMidiMessage::Values actual;
    if (!simple_->matches(event.data, event.dataLength, event.locals, event.globals, actual))
        return false;
    if (line)
        recordValues(actual, *line);
    return true;
}

// Slot layout shared with logText: 0 channel, 1 value1, 2 value2; send() puts the send outcome in
// slot 3.
void TTransMidiAction::recordValues(const SimpleMidiMessage::Values& actual, TLogLine& line) {
    line.numbers[0] = actual.channel;
    line.numbers[1] = actual.value1;
    line.numbers[2] = actual.value2;
}

// Formatter stored in line.format: it rebuilds the text from the recorded numbers and the action
// in parts. False when the action is not a MIDI action, holds no message, or the raw message
// cannot describe the record.
bool TTransMidiAction::logText(const TLogLine& line, const TLogLine::Parts& parts, VString& text) {
    const auto* action = dynamic_cast<const TTransMidiAction*>(parts.action);
    if (!action)
        return false;
    if (action->raw_) {
        if (!action->raw_->describeRecorded(line, action->isIncoming(), text))
            return false;
    } else if (action->simple_) {
        SimpleMidiMessage::Values actual;
        actual.channel = line.numbers[0];
        actual.value1 = line.numbers[1];
        actual.value2 = line.numbers[2];
        text = action->simple_->describe(&actual);
    } else {
        return false;
    }
    // kDropped reads as a full buffer; any other outcome that was not kSent reads as a closed
    // port.
    if (line.numbers[3] != kSent)
        text += VString(" ") + (line.numbers[3] == kDropped ? kBufferFull : kPortClosed);
    return true;
}

// Uses the injected manager when set, else the shared instance; a returned 0 counts as not sent.
CORVANE_HOT int TTransMidiAction::sendBytes(const MIDIAliasList* ports, const uint8_t* data,
                                            int length) const {
    MidiManager* manager = manager_ ? manager_ : MidiManager::instance();
    return ports ? manager->send(*ports, data, length) : manager->sendToAll(data, length);
}

// Ports are resolved once per execution, before any bytes are sent.
CORVANE_HOT bool TTransMidiAction::execute(TTransContext& context) {
    const MIDIAliasList* ports = portsInForce(context.preset, context.globals);
    // as in matches(): the record only while logging
    if (!loggingOf(context.globals, TGlobalTranslateParams::kLogOutgoing))
        return send(context, ports, nullptr);
    TLogLine line = TLogLine::ofContext(context, kTypeMidi);
    line.format = &logText;
    return send(context, ports, &line);
}

CORVANE_HOT bool TTransMidiAction::send(TTransContext& context, const MIDIAliasList* ports,
                                        TLogLine* line) const {
    // Slot 3 becomes kSent for a non-zero count, otherwise kDropped or kClosed according to
    // whether the manager's last send was dropped. Only called with a non-null line.
    const auto logSend = [&](int sent) {
        line->numbers[3] = sent != 0 ? kSent : MidiManager::lastSendDropped() ? kDropped : kClosed;
        context.globals->log(*line, {this, nullptr});
    };
    int result = 0;
    // Each block the raw message hands to the callback is sent and, while logging, recorded and
    // logged on its own.
    if (raw_) {
        result =
            raw_->withBytes(context.locals, context.globals, [&](const uint8_t* data, int length) {
                const int sent = sendBytes(ports, data, length);
                if (line) {
                    raw_->recordBytes(data, *line);
                    logSend(sent);
                }
                return sent;
            });
    } else if (simple_) {
        // kMaxBytes is the longest block build() writes.
        uint8_t bytes[SimpleMidiMessage::kMaxBytes];
        SimpleMidiMessage::Values actual;
        const int length = simple_->build(bytes, context.locals, context.globals, actual);
        // Types that send nothing return false without sending or logging.
        if (length == 0)
            return false;
        result = sendBytes(ports, bytes, length);
        if (line) {
            recordValues(actual, *line);
            logSend(result);
        }
    }
    return result != 0;
}

CORVANE_HOT int TTransMidiAction::getType() const {
    return kTypeMidi;
}

CORVANE_HOT int TTransMidiAction::getExecutionLevel() const {
    return kLevelInput;
}

int TTransMidiAction::getCapabilities() const {
    return kCapabilityIncoming | kCapabilityOutgoing;
}

std::unique_ptr<TTransAction> TTransMidiAction::newInstance() const {
    return std::make_unique<TTransMidiAction>(isIncoming());
}

// call_once makes repeated or concurrent calls register the three tags only once; each creates an
// action for the direction it is asked for.
void registerMidiActions() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto create = [](bool incoming) -> std::unique_ptr<TTransAction> {
            return std::make_unique<TTransMidiAction>(incoming);
        };
        const int both = kCapabilityIncoming | kCapabilityOutgoing;
        for (const char* tag : {TTransMidiAction::kTagRaw, TTransMidiAction::kTagRawWithPorts,
                                TTransMidiAction::kTagElement})
            registerAction({tag, create, kTypeMidi, both});
    });
}

} // namespace Tr
