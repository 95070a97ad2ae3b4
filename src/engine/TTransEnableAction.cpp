/*
 * Implements the enable action, which serves both as an incoming trigger and as an outgoing
 * command and is keyed by a mode: disable, enable or project opened. Its stored form is the
 * four-character tag followed by the mode as two hex digits, six characters in all. As a trigger
 * it matches events whose key equals the mode. As an outgoing action it switches processing on or
 * off in the globals and logs the change when outgoing logging is on.
 */
#include "engine/TTransEnableAction.h"

#include "engine/ActionFields.h"
#include "engine/ActionTypes.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "foundation/VException.h"

namespace Tr {

using Vorn::VString;

// Only the mode is copied from another enable action; an action of any other class leaves this one
// unchanged, and clone() copies the delay.
void TTransEnableAction::assign(const TTransAction& other) {
    if (const auto* enable = dynamic_cast<const TTransEnableAction*>(&other))
        mode_ = enable->mode_;
}

VString TTransEnableAction::getDescription() const {
    switch (mode_) {
    case kDisable:
        return "Disable Processing";
    case kEnable:
        return "Enable Processing";
    case kProjectOpened:
        return "Project Opened";
    default:
        return VString();
    }
}

VString TTransEnableAction::toString() const {
    return VString::format("%s%02X", kTag, mode_);
}

// Example: the tag followed by "01" parses to mode 1 and returns 6. A text shorter than six
// characters, a different tag, a negative result from readHexDigits, or a mode of kModeCount or
// more throws.
int TTransEnableAction::fromString(const VString& text) {
    const int mode = readHexDigits(text, 4, 2);
    if (text.length() < 6 || !text.substring(0, 4).equals(kTag, true) || mode < 0 ||
        mode >= kModeCount)
        throw Vorn::VException("corrupt enable/disable action");
    mode_ = mode;
    return 6;
}

bool TTransEnableAction::matches(TTransEvent& event) {
    if (event.key != mode_)
        return false;
    if (event.globals && event.globals->isLogging(TGlobalTranslateParams::kLogIncoming))
        event.globals->logIncoming(getDescriptionWithDelay(), event);
    return true;
}

bool TTransEnableAction::execute(TTransContext& context) {
    // Only disable and enable can be performed, so a project-opened action configured as outgoing
    // throws when run.
    if (mode_ != kDisable && mode_ != kEnable)
        throw Vorn::VException("Wrong type for Outgoing TTransEnableAction");
    TGlobalTranslateParams* globals = context.globals;
    // Without globals nothing is changed and false is returned.
    if (!globals)
        return false;
    globals->setProcessingEnabled(mode_);
    if (globals->isLogging(TGlobalTranslateParams::kLogOutgoing)) {
        TLogLine line = TLogLine::ofContext(context, kTypeEnable);
        line.setText(mode_ == kEnable ? "enabled processing" : "disabled processing");
        globals->log(line, {});
    }
    return true;
}

int TTransEnableAction::getType() const {
    return kTypeEnable;
}

int TTransEnableAction::getExecutionLevel() const {
    return kLevelInput;
}

int TTransEnableAction::getCapabilities() const {
    return kCapabilityIncoming | kCapabilityOutgoing;
}

std::unique_ptr<TTransAction> TTransEnableAction::newInstance() const {
    return std::make_unique<TTransEnableAction>(isIncoming());
}

} // namespace Tr
