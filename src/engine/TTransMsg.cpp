/*
 * Implements the translator, which owns one incoming action, one outgoing action and optional step
 * rules, and builds them from stored texts and writes them back. Loading goes through build: it
 * resets the options, installs both actions with setActions, then reads the options field with
 * parseOptions, because a delay option needs the outgoing action to exist. Every action swap goes
 * through replaceAction, which keeps each action's owner link and the preset's per-type counts in
 * step with the two slots. unparsedOptions_ carries any options tail that could not be read
 * through to optionsToString, so the next save writes it back.
 */
#include "engine/TTransMsg.h"

#include "engine/ActionTypes.h"
#include "engine/RecordValue.h"
#include "engine/TActionRegistry.h"
#include "engine/TErrorMessageHandler.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransAction.h"
#include "engine/TTransContext.h"
#include "engine/TTransList.h"
#include "engine/TTransStepMath.h"
#include "engine/TTransUnknownAction.h"
#include "foundation/ErrorMessages.h"
#include "foundation/HandleRegistry.h"
#include "foundation/HexDigit.h"
#include "foundation/TStringList.h"
#include "foundation/VException.h"
#include "foundation/VStringList.h"
#include "platform/HotCode.h"

namespace Tr {

using Vorn::VString;

namespace {

// Shared by all translators; fetch_add gives concurrent resetOptions calls distinct values.
std::atomic<int> serialCounter{0};

constexpr int kTagLength = 4;
// A flag field is its tag plus two hex digits, e.g. "Actv01" is 6 characters.
constexpr int kFlagFieldLength = kTagLength + 2;
// The shortest delay field is the tag, a one-character value and ":Millis": 4 + 1 + 7 = 12
// characters.
constexpr int kMinimumDelayFieldLength = kTagLength + 8;

bool isBlank(char c) {
    // Control characters and space count as blank; the unsigned cast keeps bytes above 127 from
    // reading as negative and so as blank.
    return static_cast<unsigned char>(c) <= 32;
}

// Two characters as a hexadecimal number: leading blanks skipped, any other non-digit gives 0.
int readFlagValue(const VString& text, int position) {
    int value = 0;
    bool digits = false;
    for (int i = position; i < position + 2; ++i) {
        const char c = text.charAt(i);
        // Blanks are skipped only before the first digit has been read.
        if (!digits && isBlank(c))
            continue;
        const int digit = Vorn::hexDigitValue(c);
        if (digit < 0)
            return 0;
        // Example: "0A" gives 0 * 16 + 0 = 0, then 0 * 16 + 10 = 10; " 1" skips the blank and
        // gives 1.
        value = value * 16 + digit;
        digits = true;
    }
    return value;
}

// Every problem found here is passed on at level 1; with a null handler it is dropped.
void report(TErrorMessageHandler* errors, TTransMsg* translator, const VString& text) {
    if (errors)
        errors->message(translator, 1, text);
}

// Hands an action's loading warnings and errors to the translator's handler; notes are left out.
class ActionLoadReports final : public Vorn::ErrorMessageCallback {
public:
    ActionLoadReports(TErrorMessageHandler* errors, TTransMsg* translator)
        : errors_(errors), translator_(translator) {}
    void message(int level, const VString& text) override {
        // errors_ may be null when the caller passed no handler.
        if (errors_ && level <= 1)
            errors_->message(translator_, level, text);
    }

private:
    TErrorMessageHandler* errors_;
    TTransMsg* translator_;
};

} // namespace

TTransMsg::TTransMsg() = default;

TTransMsg::~TTransMsg() {
    Vorn::HandleRegistry::instance().forget(this); // the host's id of it now finds nothing
    // Both actions go through replaceAction, so they are detached and uncounted from the preset
    // before they are deleted.
    replaceAction(incoming_, nullptr, true);
    replaceAction(outgoing_, nullptr, false);
    rules_.reset();
}

void TTransMsg::release() {
    // fetch_sub returns the previous value, so deletion happens when the count goes from 0 to -1:
    // a fresh translator at 0 is freed by one release, and each retain needs one more release.
    if (refCount_.fetch_sub(1, std::memory_order_acq_rel) <= 0)
        delete this;
}

void TTransMsg::setPreset(TTransList* preset) {
    // Uncounts from the old preset before switching and counts into the new one after; a null
    // preset makes either call do nothing.
    countActions(-1);
    preset_ = preset;
    countActions(+1);
}

// Used in -1/+1 pairs so that the preset's per-type totals balance.
void TTransMsg::countActions(int delta) const {
    if (!preset_)
        return;
    if (incoming_)
        preset_->countAction(incoming_.get(), true, delta);
    if (outgoing_)
        preset_->countAction(outgoing_.get(), false, delta);
}

void TTransMsg::resetOptions() {
    outputOriginal_ = false;
    stop_ = false;
    setActive(true);
    unparsedOptions_ = VString();
    // The + 1 makes the first serial 1.
    serial_ = serialCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TTransMsg::replaceAction(std::unique_ptr<TTransAction>& slot,
                              std::unique_ptr<TTransAction> action, bool incoming) {
    // The old action is uncounted while it still exists, since the preset counts by its type; it
    // is then deleted.
    if (slot) {
        if (slot->owner()) {
            slot->detach();
            slot->setOwner(nullptr);
        }
        if (preset_)
            preset_->countAction(slot.get(), incoming, -1);
        slot.reset();
    }
    if (!action)
        return;
    // An action already owned by this translator is not detached and attached again; one owned by
    // another translator is detached there first.
    if (action->owner() != this) {
        if (action->owner())
            action->detach();
        action->setOwner(this);
        action->attach();
    }
    // Counted only after it sits in the slot; a null action just leaves the slot empty.
    slot = std::move(action);
    if (preset_)
        preset_->countAction(slot.get(), incoming, +1);
}

void TTransMsg::setIncoming(std::unique_ptr<TTransAction> action) {
    replaceAction(incoming_, std::move(action), true);
}

void TTransMsg::setOutgoing(std::unique_ptr<TTransAction> action) {
    replaceAction(outgoing_, std::move(action), false);
}

void TTransMsg::setRules(std::unique_ptr<TTransStepMath> rules) {
    rules_ = std::move(rules);
}

bool TTransMsg::hasRules() const {
    return rules_ && rules_->hasRules();
}

void TTransMsg::setActions(const VString& incomingText, const VString& outgoingText,
                           TErrorMessageHandler* errors) {
    rules_.reset();
    setIncoming(nullptr);
    setOutgoing(nullptr);
    // Incoming is built first, then outgoing, with the same steps.
    for (const bool incoming : {true, false}) {
        const VString& text = incoming ? incomingText : outgoingText;
        if (text.isEmpty())
            continue;
        const int capability = incoming ? kCapabilityIncoming : kCapabilityOutgoing;
        std::unique_ptr<TTransAction> action = createAction(text, incoming);
        // An action whose class cannot serve this direction is discarded and handled as unreadable
        // below.
        if (action && (action->getCapabilities() & capability) == 0)
            action.reset();
        TTransAction* installed = nullptr;
        VString failure;
        // An unknown type goes straight to the fallback without reading its content.
        if (action && action->getType() != kTypeUnknown) {
            installed = action.get();
            // Installed before its content is read, so the action is attached and owned while
            // fromStringReporting runs; installed keeps a raw pointer because action has been
            // moved from.
            install(incoming, std::move(action));
            // The preset counts by type, and the content may decide the type.
            if (preset_)
                preset_->countAction(installed, incoming, -1);
            // A thrown exception leaves consumed at 0, so the action falls back too, and its
            // message replaces the generic report text.
            int consumed = 0;
            try {
                ActionLoadReports reports(errors, this);
                consumed = installed->fromStringReporting(text, &reports);
            } catch (const Vorn::VException& exception) {
                failure = exception.message();
            }
            if (preset_)
                preset_->countAction(installed, incoming, +1);
            // A form its class cannot read would be lost on the next save: keep it as an
            // unknown action instead.
            if (consumed <= 0) {
                // install(nullptr) detaches, uncounts and deletes the action, so installed is
                // cleared to keep it from dangling.
                install(incoming, nullptr);
                installed = nullptr;
            }
        }
        // Example: an incoming text starting with tag "Abcd" that fails gives "Incoming Action
        // corrupt or not supported: Abcd".
        if (!installed) {
            if (failure.isEmpty())
                failure = VString::format(incoming ? "Incoming Action corrupt or not supported: %s"
                                                   : "Outgoing Action corrupt or not supported: %s",
                                          text.substring(0, kTagLength).c_str());
            report(errors, this, failure);
            auto unknown = std::make_unique<TTransUnknownAction>(incoming);
            // The unknown action is given the whole stored text.
            unknown->fromString(text);
            install(incoming, std::move(unknown));
        }
    }
}

void TTransMsg::install(bool incoming, std::unique_ptr<TTransAction> action) {
    replaceAction(incoming ? incoming_ : outgoing_, std::move(action), incoming);
}

// Fields are tag-prefixed and follow each other without separators; each branch sets consumed to
// its field's length, and a field with consumed 0 ends the loop.
void TTransMsg::parseOptions(const VString& text, TErrorMessageHandler* errors) {
    unparsedOptions_ = VString();
    const int length = text.length();
    int position = 0;
    while (position < length) {
        const int remaining = length - position;
        const VString tag = text.substring(position, kTagLength);
        int consumed = 0;
        // A tag with nothing after it cannot be read and counts as corrupt.
        if (remaining > kTagLength) {
            if (tag == "Actv" || tag == "Stop" || tag == "OutO") {
                if (remaining >= kFlagFieldLength) {
                    // Any nonzero value is true: "Stop01" sets stop_, "Actv00" makes the
                    // translator inactive.
                    const bool value = readFlagValue(text, position + kTagLength) > 0;
                    if (tag == "Actv")
                        setActive(value);
                    else if (tag == "Stop")
                        stop_ = value;
                    else
                        outputOriginal_ = value;
                    consumed = kFlagFieldLength;
                }
            } else if (tag.equals("StMa", true)) {
                // Rules are created only when none exist; if reading throws, only a newly created
                // object is dropped, and existing rules stay in place.
                const bool created = !rules_;
                if (created)
                    rules_ = std::make_unique<TTransStepMath>();
                try {
                    consumed = rules_->fromStored(text, position);
                } catch (const Vorn::VException&) {
                    if (created)
                        rules_.reset();
                    consumed = 0;
                }
            } else if (tag == "Dlay" && remaining >= kMinimumDelayFieldLength) {
                if (!outgoing_) {
                    report(errors, this,
                           "[internal error] cannot specify delay if no outgoing action is "
                           "defined.");
                    // Keep the rest, so that the fields after it are written back.
                    unparsedOptions_ = text.substring(position);
                    // This returns without the "corrupt options" report below, so the internal
                    // error is the only message.
                    return;
                }
                VarOrNumber delay;
                // parse returns the length of the value, 0 when there is none.
                const int valueLength = delay.parse(text, position + kTagLength);
                const int suffix = position + kTagLength + valueLength;
                if (valueLength > 0) {
                    // Example: "Dlay250:Millis" gives valueLength 3 and suffix position + 7, and
                    // ":Millis" matches, so consumed = 4 + 3 + 7 = 14. A value followed by neither
                    // unit leaves consumed at 0.
                    if (text.substring(suffix, 8) == ":Seconds") {
                        outgoing_->setDelay(kDelaySeconds, delay);
                        consumed = suffix + 8 - position;
                    } else if (text.substring(suffix, 7) == ":Millis") {
                        outgoing_->setDelay(kDelayMillis, delay);
                        consumed = suffix + 7 - position;
                    }
                }
            }
        }
        // Fields before this point have already been applied; the rest, from the unreadable field
        // on, is kept verbatim.
        if (consumed <= 0) {
            unparsedOptions_ = text.substring(position);
            report(errors, this, VString::format("corrupt options: %s", unparsedOptions_.c_str()));
            return;
        }
        position += consumed;
    }
}

VString TTransMsg::optionsToString() const {
    // The flags are always written as two hex digits each, e.g. "Actv01Stop00OutO00" for active,
    // not stopping, swallowing.
    VString text = VString::format("Actv%02XStop%02XOutO%02X", isActive() ? 1 : 0, stop_ ? 1 : 0,
                                   outputOriginal_ ? 1 : 0);
    // The delay is written only for an outgoing action of a real type whose unit is seconds or
    // milliseconds.
    if (outgoing_ && outgoing_->getType() != kTypeNone &&
        (outgoing_->delayUnit() == kDelaySeconds || outgoing_->delayUnit() == kDelayMillis)) {
        text += "Dlay";
        text += outgoing_->delay().toString();
        text += outgoing_->delayUnit() == kDelaySeconds ? ":Seconds" : ":Millis";
    }
    if (hasRules())
        text += rules_->toStored();
    // The unread tail comes last, after the fields this translator wrote itself.
    text += unparsedOptions_;
    return text;
}

CORVANE_HOT void TTransMsg::executeOutgoing(TTransContext& context, uint32_t& flags) {
    TTransAction* action = outgoing_.get();
    // An inactive translator, or one with no outgoing action, neither executes nor notifies the
    // listener.
    if (!isActive() || !action)
        return;
    // The activity bit is set only when execute returns true; the listener is told either way when
    // globals and a listener exist.
    if (action->execute(context))
        flags |= activityOutBit(action->getType());
    if (context.globals)
        if (TActionExecutedListener* listener = context.globals->actionExecutedListener())
            listener->actionExecuted(*this, *action);
}

VString TTransMsg::getIncomingDescription() const {
    return incoming_ ? incoming_->getDescription() : VString();
}

VString TTransMsg::getOutgoingDescription() const {
    return outgoing_ ? outgoing_->getDescription() : VString();
}

VString TTransMsg::getOptionsDescription(bool withDisabled, bool withRules) const {
    VString text;
    // Empty parts are skipped, so an empty rules description adds no comma; e.g. stop and disabled
    // give "stop,disabled".
    auto add = [&text](const VString& part) {
        if (part.isEmpty())
            return;
        if (!text.isEmpty())
            text += ',';
        text += part;
    };
    if (stop_)
        add("stop");
    if (withDisabled && !isActive())
        add("disabled");
    // "swallow" is shown only for a MIDI incoming action whose original is not passed on.
    if (incoming_ && incoming_->getType() == kTypeMidi && !outputOriginal_)
        add("swallow");
    if (withRules && hasRules())
        add(rules_->getShortDescription());
    return text;
}

VString TTransMsg::getRecordText() const {
    VString text;
    // Each line is the key, the encoded value and CRLF; a missing action gives an empty value.
    auto line = [&text](const char* key, const VString& value) {
        text += key;
        text += encodeRecordValue(value);
        text += "\r\n";
    };
    line(kRecordName, name_);
    line(kRecordIncoming, incoming_ ? incoming_->toString() : VString());
    line(kRecordOutgoing, outgoing_ ? outgoing_->toString() : VString());
    line(kRecordOptions, optionsToString());
    return text;
}

void TTransMsg::setFromRecordText(const VString& text, TErrorMessageHandler* errors) {
    Vorn::VStringList lines;
    lines.setText(text);
    VString name, incomingText, outgoingText, options;
    for (const VString& line : lines) {
        VString key, value;
        // Lines that parseLine rejects are skipped; for a repeated key the last value wins.
        if (!Vorn::TStringList::parseLine(line, key, value))
            continue;
        // The record constants end in '=', so it is appended before comparing.
        key += '=';
        if (key == kRecordName)
            name = value;
        else if (key == kRecordIncoming)
            incomingText = value;
        else if (key == kRecordOutgoing)
            outgoingText = value;
        else if (key == kRecordOptions)
            options = value;
    }
    // Missing keys stay empty: empty action texts leave no action, and empty options leave the
    // values that resetOptions set.
    build(name, incomingText, outgoingText, options, errors);
}

void TTransMsg::build(const VString& name, const VString& incomingText, const VString& outgoingText,
                      const VString& options, TErrorMessageHandler* errors) {
    resetOptions();
    setName(name);
    resetOptions();
    // The actions come before the options because a Dlay field needs the outgoing action.
    setActions(incomingText, outgoingText, errors);
    if (!options.isEmpty())
        parseOptions(options, errors);
}

} // namespace Tr
