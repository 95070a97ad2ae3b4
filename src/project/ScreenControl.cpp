/*
 * Holds one screen control's type and two parallel arrays of parameter cells, the current values
 * and the initial values, each cell carrying a real, an integer and a text. Setters write one cell
 * and tell either the definition listeners (initial values) or the value listeners (current
 * values); only current-value changes go on to the manager's control listeners, and not while the
 * manager is updating. XML carries only the initial values of the parameters the type lists;
 * reading fills the initial cells, and fromXML then copies them to the current ones.
 */
#include "project/ScreenControl.h"

#include "foundation/ErrorMessages.h"
#include "foundation/XmlElement.h"
#include "project/Screen.h"
#include "project/ScreenListeners.h"
#include "project/ScreenManager.h"

#include <algorithm>
#include <atomic>
#include <charconv>

namespace Tr {

using Vorn::VString;

namespace {

constexpr const char* kElementName = "ScreenControl";
constexpr const char* kInitialValues = "InitialValues";
// Colours keep only the low 24 bits: 0x12345678 is stored as 0x345678, and -1 as 0xFFFFFF.
constexpr uint32_t kColourMask = 0xFFFFFF;

std::atomic<int> lastControlId{0};

// A decimal number as the C library reads one in the "C" locale, whatever locale the process
// has: blanks first, an optional sign, then as much as forms a number; 0.0 when nothing does.
double parseDouble(const VString& text) {
    const VString trimmed = stripScreenText(text);
    std::string_view view = trimmed.view();
    // from_chars accepts a minus sign but not a plus, so a leading plus is removed: " +2.5x" reads
    // as 2.5, "abc" as 0.0.
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    double value = 0.0;
    if (std::from_chars(view.data(), view.data() + view.size(), value).ec != std::errc())
        return 0.0;
    return value;
}

VString colourText(int32_t value) {
    // Six upper-case hexadecimal digits after 0x: 255 is written "0x0000FF".
    return VString::format("0x%06X", static_cast<unsigned>(value) & kColourMask);
}

} // namespace

ScreenControl::ScreenControl(Screen* screen)
    : id_(++lastControlId), screen_(screen), manager_(screen ? screen->manager() : nullptr) {
    resetValues(false);
}

ScreenControl::~ScreenControl() {
    // Value listeners hear of the deletion first, then definition listeners; one registered in
    // both lists hears it twice.
    notifyFromLast(valueListeners_, [this](ScreenControlListener& l) { l.controlDeleted(this); });
    notifyFromLast(definitionListeners_,
                   [this](ScreenControlListener& l) { l.controlDeleted(this); });
}

template <class Call> void ScreenControl::notifyManager(Call call) {
    if (manager_ && !manager_->isUpdating())
        notifyFromLast(manager_->controlListeners(), call);
}

int ScreenControl::getIntParam(int param, bool initial) const {
    // Out-of-range parameters read as 0, 0.0 or empty text, and the setters ignore them.
    return isSCParam(param) ? cells(initial)[param].integer : 0;
}

double ScreenControl::getDoubleParam(int param, bool initial) const {
    return isSCParam(param) ? cells(initial)[param].real : 0.0;
}

VString ScreenControl::getStringParam(int param, bool initial) const {
    return isSCParam(param) ? cells(initial)[param].text : VString();
}

void ScreenControl::setIntParam(int param, int value, bool notify, bool initial) {
    if (!isSCParam(param))
        return;
    if (scParamInfo(param).kind == SCParamKind::Colour)
        value = static_cast<int>(static_cast<uint32_t>(value) & kColourMask);
    cells(initial)[param].integer = value;
    if (!notify)
        return;
    notifyFromLast(initial ? definitionListeners_ : valueListeners_,
                   [&](ScreenControlListener& l) { l.intParamChanged(this, param, value); });
    // A change to an initial value never reaches the manager.
    if (initial)
        return;
    notifyManager([&](ScreenManagerControlListener& l) {
        // kSCValue and kSCValue2 reach the manager through their own calls with the new value; any
        // other parameter as a general change.
        if (param == kSCValue)
            l.valueChanged(this, value);
        else if (param == kSCValue2)
            l.value2Changed(this, value);
        else
            l.controlChanged(this);
    });
}

void ScreenControl::setDoubleParam(int param, double value, bool notify, bool initial) {
    if (!isSCParam(param))
        return;
    cells(initial)[param].real = value;
    if (!notify)
        return;
    notifyFromLast(initial ? definitionListeners_ : valueListeners_,
                   [&](ScreenControlListener& l) { l.doubleParamChanged(this, param, value); });
    if (!initial)
        notifyManager([this](ScreenManagerControlListener& l) { l.controlChanged(this); });
}

void ScreenControl::setStringParam(int param, const VString& text, bool notify, bool initial) {
    if (!isSCParam(param))
        return;
    // Only the name is stripped of surrounding blanks; listeners are told the stored text.
    const VString stored = param == kSCName ? stripScreenText(text) : text;
    cells(initial)[param].text = stored;
    if (!notify)
        return;
    notifyFromLast(initial ? definitionListeners_ : valueListeners_,
                   [&](ScreenControlListener& l) { l.stringParamChanged(this, param, stored); });
    if (!initial)
        notifyManager([this](ScreenManagerControlListener& l) { l.controlChanged(this); });
}

void ScreenControl::resetValues(bool notify) {
    // Type 0 and every number zeroed in both arrays; with notify, definition listeners, value
    // listeners and the manager each hear one change.
    type_ = 0;
    for (Cell* array : {values_, initialValues_}) {
        for (int param = 0; param < kSCParamCount; ++param) {
            array[param].real = 0.0;
            array[param].integer = 0;
        }
    }
    if (!notify)
        return;
    notifyFromLast(definitionListeners_,
                   [this](ScreenControlListener& l) { l.controlChanged(this); });
    notifyFromLast(valueListeners_, [this](ScreenControlListener& l) { l.controlChanged(this); });
    notifyManager([this](ScreenManagerControlListener& l) { l.controlChanged(this); });
}

void ScreenControl::applyInitialValues(bool notify) {
    // Current values become a copy of the initial ones, texts included; only value listeners and
    // the manager are told.
    std::copy(std::begin(initialValues_), std::end(initialValues_), std::begin(values_));
    if (!notify)
        return;
    notifyFromLast(valueListeners_, [this](ScreenControlListener& l) { l.controlChanged(this); });
    notifyManager([this](ScreenManagerControlListener& l) { l.controlChanged(this); });
}

void ScreenControl::copyFrom(const ScreenControl& other) {
    // Type and both arrays are copied; the id, screen and listeners stay this control's own, and
    // no one is notified.
    type_ = other.type_;
    std::copy(std::begin(other.values_), std::end(other.values_), std::begin(values_));
    std::copy(std::begin(other.initialValues_), std::end(other.initialValues_),
              std::begin(initialValues_));
}

void ScreenControl::addValueListener(ScreenControlListener* listener) {
    addListenerOnce(valueListeners_, listener);
}

void ScreenControl::removeValueListener(ScreenControlListener* listener) {
    removeListener(valueListeners_, listener);
}

void ScreenControl::addDefinitionListener(ScreenControlListener* listener) {
    addListenerOnce(definitionListeners_, listener);
}

void ScreenControl::removeDefinitionListener(ScreenControlListener* listener) {
    removeListener(definitionListeners_, listener);
}

bool ScreenControl::toXML(Vorn::XmlElement& parent) const {
    auto element = std::make_unique<Vorn::XmlElement>(kElementName);
    // Only the parameters the type lists are written, each in the form its kind in scParamInfo
    // calls for.
    const ScreenControlType& type = screenControlType(type_);
    element->setAttribute("Type", type.xmlName);
    auto values = std::make_unique<Vorn::XmlElement>(kInitialValues);
    for (const int param : type.params) {
        const SCParamInfo& info = scParamInfo(param);
        const Cell& cell = initialValues_[param];
        switch (info.kind) {
        case SCParamKind::Double:
            values->setDoubleAttribute(info.attributeName, cell.real);
            break;
        case SCParamKind::Integer:
            values->setIntAttribute(info.attributeName, cell.integer);
            break;
        case SCParamKind::Text: {
            const VString text = param == kSCName ? stripScreenText(cell.text) : cell.text;
            // Empty text is left out, as is colour 0; flags are written as booleans.
            if (!text.isEmpty())
                values->setAttribute(info.attributeName, text);
            break;
        }
        case SCParamKind::Flag:
            values->setBoolAttribute(info.attributeName, cell.integer != 0);
            break;
        case SCParamKind::Colour:
            if (cell.integer != 0)
                values->setAttribute(info.attributeName, colourText(cell.integer));
            break;
        }
    }
    element->appendChild(std::move(values));
    parent.appendChild(std::move(element));
    return true;
}

VString ScreenControl::toXMLString() const {
    Vorn::XmlElement holder("Holder");
    toXML(holder);
    // toXML appends to a parent, so a throwaway holder receives the element and its first child is
    // serialised.
    return holder.firstChild()->toString();
}

bool ScreenControl::readXML(const Vorn::XmlElement& element, bool readType, bool readName,
                            bool readPosition, bool readSize) {
    // The type is checked even when readType is false, and its parameter list decides what is
    // read; an unknown type reads nothing and gives false.
    const int code = screenControlTypeCode(stripScreenText(element.attribute("Type")));
    if (code < 0)
        return false;
    if (readType)
        type_ = code;
    const Vorn::XmlElement* values = element.child(kInitialValues);
    // No InitialValues element leaves the cells as they are and still counts as read.
    if (!values)
        return true;
    for (const int param : screenControlType(code).params) {
        // Clearing a flag keeps the control's current name, position (x, y) or size (width,
        // height) in place of the element's.
        if ((param == kSCName && !readName) ||
            ((param == kSCX || param == kSCY) && !readPosition) ||
            ((param == kSCWidth || param == kSCHeight) && !readSize))
            continue;
        const SCParamInfo& info = scParamInfo(param);
        Cell& cell = initialValues_[param];
        switch (info.kind) {
        case SCParamKind::Double:
            cell.real = parseDouble(values->attribute(info.attributeName));
            break;
        case SCParamKind::Integer:
            cell.integer = values->intAttribute(info.attributeName, 0);
            break;
        case SCParamKind::Text:
            cell.text = values->attribute(info.attributeName);
            break;
        case SCParamKind::Flag:
            cell.integer = values->boolAttribute(info.attributeName) ? 1 : 0;
            break;
        case SCParamKind::Colour:
            // Colours read from integers are masked to 24 bits, as setIntParam does.
            cell.integer = static_cast<int32_t>(
                static_cast<uint32_t>(values->intAttribute(info.attributeName, 0)) & kColourMask);
            break;
        }
    }
    // The name is stripped here whether or not it was read this time.
    initialValues_[kSCName].text = stripScreenText(initialValues_[kSCName].text);
    return true;
}

bool ScreenControl::fromXML(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors) {
    // Resetting first zeroes the cells of parameters the new type does not list.
    resetValues(false);
    if (readXML(element, true, true, true, true)) {
        // On success the initial values become current (value listeners and manager told), then
        // the definition listeners hear a change.
        applyInitialValues(true);
        notifyFromLast(definitionListeners_,
                       [this](ScreenControlListener& l) { l.controlChanged(this); });
        return true;
    }
    // On failure the control is left reset with every listener told, and, when errors is given,
    // one error is reported.
    resetValues(true);
    if (errors)
        errors->message(Vorn::kLevelError, "Error reading Screen Control definition.");
    return false;
}

namespace {

// The root of text when it is a "ScreenControl" element; null otherwise.
std::unique_ptr<Vorn::XmlElement> controlElement(const VString& text) {
    VString error;
    // The parse error text is dropped; a parse failure or another root name gives null.
    std::unique_ptr<Vorn::XmlElement> root = Vorn::XmlElement::parse(text, error);
    if (!root || !root->name().equals(kElementName, true))
        return nullptr;
    return root;
}

} // namespace

bool ScreenControl::fromXMLString(const VString& text, Vorn::ErrorMessageCallback* errors) {
    const std::unique_ptr<Vorn::XmlElement> root = controlElement(text);
    return root && fromXML(*root, errors);
}

bool ScreenControl::applyXMLString(const VString& text, bool readType, bool readName,
                                   bool readPosition, bool readSize) {
    const std::unique_ptr<Vorn::XmlElement> root = controlElement(text);
    // Unlike fromXMLString, this neither resets nor notifies and touches only the initial values.
    return root && readXML(*root, readType, readName, readPosition, readSize);
}

} // namespace Tr
