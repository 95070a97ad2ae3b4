/*
 * Supplies the shared base behaviour of translator actions: copying content through the stored
 * string form, cloning, delay settings and their description, logging the outgoing line, and
 * telling listeners when an action is destroyed. Most virtual hooks here are inert defaults that
 * subclasses override. clone() gets an empty action of the same class from newInstance(), fills
 * its content with assign() and then copies the delay fields with copyDelayFrom().
 */
#include "engine/TTransAction.h"

#include "engine/ActionTypes.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "foundation/HandleRegistry.h"

#include <algorithm>
#include <vector>

namespace Tr {

TTransAction::Listener::~Listener() = default;

void TTransAction::Listener::actionDeleted(TTransAction*) {}

TTransAction::TTransAction(bool incoming) : incoming_(incoming) {}

TTransAction::~TTransAction() {
    Vorn::HandleRegistry::instance().forget(this); // the host's id of it now finds nothing
    if (!listeners_)
        return;
    // A listener may remove itself or others while being told, which moves the rest: each one
    // still registered is told exactly once, the last registered first.
    std::vector<Listener*> told;
    // Each pass searches again from the current end, because indices taken before a callback may
    // no longer be valid. The loop ends on the first pass that finds no untold listener, which
    // includes the case where all of them removed themselves.
    for (;;) {
        Listener* next = nullptr;
        for (int i = listeners_->count() - 1; i >= 0 && !next; --i) {
            if (std::find(told.begin(), told.end(), listeners_->get(i)) == told.end())
                next = listeners_->get(i);
        }
        if (!next)
            return;
        told.push_back(next);
        next->actionDeleted(this);
    }
}

// Round-trips through the stored form, so a subclass whose toString and fromString agree gets a
// working copy without overriding this; fromString may throw on a form it rejects.
void TTransAction::assign(const TTransAction& other) {
    fromString(other.toString());
}

std::unique_ptr<TTransAction> TTransAction::clone() const {
    std::unique_ptr<TTransAction> copy = newInstance();
    copy->assign(*this);
    // The delay is copied separately because assign() overrides need not carry it; the enable
    // action's override copies only its mode.
    copy->copyDelayFrom(*this);
    return copy;
}

void TTransAction::attach() {}

void TTransAction::detach() {}

bool TTransAction::readElement(const Vorn::XmlElement&, Vorn::ErrorMessageCallback*) {
    return false;
}

bool TTransAction::writeElement(Vorn::XmlElement&) const {
    return false;
}

void TTransAction::postCreate() {}

bool TTransAction::matches(TTransEvent&) {
    return false;
}

bool TTransAction::execute(TTransContext&) {
    return false;
}

void TTransAction::setDelay(int unit, VarOrNumber delay) {
    delayUnit_ = unit;
    delay_ = delay;
}

void TTransAction::copyDelayFrom(const TTransAction& other) {
    delayUnit_ = other.delayUnit_;
    delay_ = other.delay_;
}

Vorn::VString TTransAction::getDescriptionWithDelay() const {
    Vorn::VString text = getDescription();
    // Incoming actions and actions of kTypeNone never show a delay, whatever unit is set.
    if (incoming_ || getType() == kTypeNone)
        return text;
    // Example: unit kDelayMillis with delay 250 gives the description followed by ", delay:250
    // millisec"; kDelayNone adds nothing.
    if (delayUnit_ == kDelaySeconds || delayUnit_ == kDelayMillis) {
        text += ", delay:";
        text += delay_.toString();
        text += delayUnit_ == kDelaySeconds ? " seconds" : " millisec";
    }
    return text;
}

void TTransAction::logDescription(const TTransContext& context, int type) const {
    TLogLine line = TLogLine::ofContext(context, type);
    line.format = &TLogLine::actionDescription;
    context.globals->log(line, {this, nullptr});
}

void TTransAction::addListener(Listener* listener) {
    if (!listeners_) {
        listeners_ = std::make_unique<Vorn::VList<Listener*>>();
        listeners_->setCapacity(2, false);
    }
    listeners_->addUnique(listener);
}

void TTransAction::removeListener(Listener* listener) {
    if (listeners_)
        listeners_->remove(listener);
}

// The base ignores the error callback, so nothing is reported beyond what fromString returns or
// throws.
int TTransAction::fromStringReporting(const Vorn::VString& text, Vorn::ErrorMessageCallback*) {
    return fromString(text);
}

} // namespace Tr
