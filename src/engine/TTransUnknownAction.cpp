/*
 * Holds a stored action that is not understood as its raw text, so toString writes it back exactly
 * as read. fromString takes the whole text it is given, and executing defers to reportedOffline.
 */
#include "engine/TTransUnknownAction.h"

#include "engine/ActionTypes.h"
#include "engine/OfflineReport.h"
#include "engine/TActionRegistry.h"

namespace Tr {

void TTransUnknownAction::assign(const TTransAction& other) {
    if (const auto* unknown = dynamic_cast<const TTransUnknownAction*>(&other))
        text_ = unknown->text_;
}

// An empty text gets its own wording rather than a bare prefix.
Vorn::VString TTransUnknownAction::getDescription() const {
    if (text_.isEmpty())
        return "unknown empty action";
    return "Unknown Action: " + text_;
}

// The whole remaining text becomes the action, and its full length is reported as consumed.
int TTransUnknownAction::fromString(const Vorn::VString& text) {
    text_ = text;
    return text_.length();
}

bool TTransUnknownAction::execute(TTransContext& context) {
    return reportedOffline(*this, context); // live, nobody knows what it would do
}

int TTransUnknownAction::getType() const {
    return kTypeUnknown;
}

int TTransUnknownAction::getExecutionLevel() const {
    return kLevelKeyboardHook;
}

int TTransUnknownAction::getCapabilities() const {
    return kCapabilityIncoming | kCapabilityOutgoing;
}

std::unique_ptr<TTransAction> TTransUnknownAction::newInstance() const {
    return std::make_unique<TTransUnknownAction>(isIncoming());
}

} // namespace Tr
