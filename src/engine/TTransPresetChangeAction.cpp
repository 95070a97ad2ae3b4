/*
 * Implements the preset change action, which stores a change type 0..9 with a preset name or a
 * preset number. Its stored form is the tag "Pres", the change type as two hex digits, then a
 * number for types 3, 5 and 7, or a text field that is empty unless the type is name-based. As an
 * incoming action, matches checks the event's key against the type, then compares the event's text
 * or preset argument with the stored name or number, or with the event's own preset index. As an
 * outgoing action, execute passes the type, name and evaluated number to the preset change
 * receiver from the global parameters.
 */
#include "engine/TTransPresetChangeAction.h"

#include "engine/ActionFields.h"
#include "engine/ActionTypes.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "foundation/TIniFile.h"
#include "foundation/VException.h"

namespace Tr {

using Vorn::VString;

namespace {

// Used for every parse failure, including one thrown by readTextField, so callers always see this
// text.
constexpr const char* kCorrupt = "corrupt preset change action";

} // namespace

bool TTransPresetChangeAction::usesNumber(int changeType) {
    return changeType == kActivateOnlyByNumber || changeType == kActivateByNumber ||
           changeType == kDeactivateByNumber;
}

void TTransPresetChangeAction::assign(const TTransAction& other) {
    // Assigning from another action class leaves this action unchanged.
    if (const auto* change = dynamic_cast<const TTransPresetChangeAction*>(&other)) {
        changeType_ = change->changeType_;
        presetName_ = change->presetName_;
        presetNumber_ = change->presetNumber_;
    }
}

VString TTransPresetChangeAction::getDescription() const {
    const VString numberText = presetNumber_.toString();
    const char* number = numberText.c_str();
    const char* name = presetName_.c_str();
    switch (changeType_) {
    case kActivateOnlyNext:
        return "activate only next preset";
    case kActivateOnlyPrevious:
        return "activate only previous preset";
    case kActivateOnlyByName:
        return VString::format("activate only preset \"%s\"", name);
    case kActivateOnlyByNumber:
        return VString::format("activate only preset number %s", number);
    case kActivateByName:
        return VString::format("activate preset \"%s\"", name);
    case kActivateByNumber:
        return VString::format("activate preset number %s", number);
    case kDeactivateByName:
        return VString::format("deactivate preset \"%s\"", name);
    case kDeactivateByNumber:
        return VString::format("deactivate preset number %s", number);
    case kActivateThis:
        return isIncoming() ? "on activation of this preset" : "activate this preset";
    case kDeactivateThis:
        return isIncoming() ? "on deactivation this preset" : "deactivate this preset";
    // An unknown change type gives an empty description.
    default:
        return VString();
    }
}

VString TTransPresetChangeAction::toString() const {
    // Example: type 5 gives "Pres05" followed by the number's text; type 4 gives "Pres04" followed
    // by the name as a text field.
    VString text = VString::format("%s%02X", kTag, changeType_);
    if (usesNumber(changeType_)) {
        text += presetNumber_.toString();
    } else {
        const bool named = changeType_ == kActivateOnlyByName || changeType_ == kActivateByName ||
                           changeType_ == kDeactivateByName;
        // Next, previous and this types store an empty text field, so a leftover name is not
        // saved.
        appendTextField(text, named ? presetName_ : VString());
    }
    return text;
}

void TTransPresetChangeAction::setPresetName(const VString& name) {
    // The check runs before assigning, so on a throw the old name stays.
    TIniFile::checkItemLength(name, "The preset name");
    presetName_ = name;
}

int TTransPresetChangeAction::fromString(const VString& text) {
    // Characters 4 and 5 hold the type, e.g. "Pres05..." gives 5; a negative result or a value of
    // 10 or more is rejected.
    const int changeType = readHexDigits(text, 4, 2);
    if (text.length() < 7 || !text.substring(0, 4).equals(kTag, true) || changeType < 0 ||
        changeType >= kChangeTypeCount)
        throw Vorn::VException(kCorrupt);
    VString name;
    VarOrNumber number;
    int consumed = 0;
    if (usesNumber(changeType)) {
        consumed = number.parse(text, 6);
        if (consumed == 0)
            throw Vorn::VException(kCorrupt);
    } else {
        try {
            consumed = readTextField(text, 6, name);
        } catch (const Vorn::VException&) {
            throw Vorn::VException(kCorrupt);
        }
    }
    // Fields are assigned only after all parsing has succeeded, so a throw leaves the action
    // unchanged.
    changeType_ = changeType;
    presetName_ = name;
    presetNumber_ = number;
    // The 6 covers the tag and the two type digits.
    return 6 + consumed;
}

bool TTransPresetChangeAction::matches(TTransEvent& event) {
    // Activate types 4, 5 and 8 want an event key of 1; all other types want 0.
    const intptr_t wanted = (changeType_ == kActivateByName || changeType_ == kActivateByNumber ||
                             changeType_ == kActivateThis)
                                ? 1
                                : 0;
    if (event.key != wanted)
        return false;
    bool matched = false;
    switch (changeType_) {
    case kActivateByName:
    case kDeactivateByName:
        // The name must equal the event text exactly; a null text never matches.
        matched = event.text != nullptr && presetName_.view() == event.text;
        break;
    case kActivateByNumber:
    case kDeactivateByNumber:
        // The number is evaluated for each event with that event's locals and globals.
        matched = event.presetIndexArg == presetNumber_.currentValue(event.locals, event.globals);
        break;
    case kActivateThis:
    case kDeactivateThis:
        matched = event.presetIndexArg == event.presetIndex;
        break;
    default:
        // Types 0 to 3 never match as incoming.
        return false;
    }
    if (matched && event.globals &&
        event.globals->isLogging(TGlobalTranslateParams::kLogIncoming)) {
        VString line = getDescriptionWithDelay();
        // These descriptions name no preset, so the event text is added in parentheses.
        if (changeType_ == kActivateThis || changeType_ == kDeactivateThis) {
            line += " (";
            line += event.text ? event.text : "";
            line += ")";
        }
        event.globals->logIncoming(line, event);
    }
    return matched;
}

bool TTransPresetChangeAction::execute(TTransContext& context) {
    // Only number types evaluate the number; the others pass 0.
    const int number =
        usesNumber(changeType_) ? presetNumber_.currentValue(context.locals, context.globals) : 0;
    TEngineEnabledCallback* receiver =
        context.globals ? context.globals->presetChangeReceiver() : nullptr;
    // Without globals or a receiver nothing is logged or sent, and false is returned.
    if (!receiver)
        return false;
    if (context.globals->isLogging(TGlobalTranslateParams::kLogOutgoing))
        logDescription(context, kTypePresetChange);
    receiver->executePresetChange(this, changeType_, presetName_, number);
    return true;
}

int TTransPresetChangeAction::getType() const {
    return kTypePresetChange;
}

int TTransPresetChangeAction::getExecutionLevel() const {
    return kLevelDispatcherOnly;
}

int TTransPresetChangeAction::getCapabilities() const {
    return kCapabilityIncoming | kCapabilityOutgoing;
}

std::unique_ptr<TTransAction> TTransPresetChangeAction::newInstance() const {
    // The new instance keeps the direction but none of the contents; assign copies those.
    return std::make_unique<TTransPresetChangeAction>(isIncoming());
}

} // namespace Tr
