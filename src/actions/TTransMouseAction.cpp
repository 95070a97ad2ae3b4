#include "actions/TTransMouseAction.h"

#include "actions/DesktopInputChoice.h"
#include "engine/ActionFields.h"
#include "engine/ActionTypes.h"
#include "engine/OfflineReport.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "foundation/ErrorMessages.h"
#include "foundation/VException.h"
#include "foundation/XmlElement.h"
#include "platform/DesktopInput.h"
#include "platform/MouseInjector.h"
#include "platform/WindowMessenger.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace Tr {

using Vorn::VString;

namespace {

constexpr const char* kCorrupt = "corrupt mouse event";
constexpr const char* kTypeNames[] = {"Movement", "Position", "Click", "ButtonDown",
                                      "ButtonUp", "Wheel",    "Wheel2"};
constexpr const char* kButtonNames[] = {"Left", "Right", "Middle"};
constexpr int kWheelUnitsPerTenth = 12; // one notch, 10 tenths, is 120 units
constexpr int kUnitsPerNotch = 120;
// The fixed form numbers buttons left, middle, right.
constexpr int kFixedButtonOfButton[] = {0, 2, 1};
constexpr int kButtonOfFixedButton[] = {0, 2, 1};

[[noreturn]] void corrupt() {
    throw Vorn::VException(kCorrupt);
}

void reportError(Vorn::ErrorMessageCallback* errors, const char* text) {
    if (errors)
        errors->message(Vorn::kLevelError, text);
}

int signed16(int value) {
    return value >= 0x8000 ? value - 0x10000 : value;
}

bool fitsSigned16(const VarOrNumber& value) {
    return !value.isVariable && value.value >= -0x8000 && value.value <= 0x7FFF;
}

int readFixed(const VString& text, int position, int digits) {
    const int value = readHexDigits(text, position, digits);
    if (value < 0)
        corrupt();
    return value;
}

int readValue(const VString& text, int position, VarOrNumber& value) {
    const int used = value.parse(text, position);
    if (used == 0)
        corrupt();
    return used;
}

VString buttonName(int button) {
    if (button >= 0 && button <= 2)
        return kButtonNames[button];
    return VString::format("Button %d", button + 1);
}

} // namespace

TTransMouseAction::TTransMouseAction(bool incoming) : TTransAction(incoming) {}

bool TTransMouseAction::setMouseType(int type) {
    if (type < kMovement || type > kWheel2)
        return false;
    type_ = type;
    return true;
}

bool TTransMouseAction::setButton(int button) {
    if (button < 0 || button > kMaxButton)
        return false;
    button_ = button;
    return true;
}

void TTransMouseAction::setPosition(VarOrNumber x, VarOrNumber y) {
    x_ = x;
    y_ = y;
}

bool TTransMouseAction::hasClickPosition() const {
    return !(x_ == kNoPosition) && !(y_ == kNoPosition);
}

void TTransMouseAction::assign(const TTransAction& other) {
    if (const auto* mouse = dynamic_cast<const TTransMouseAction*>(&other)) {
        type_ = mouse->type_;
        x_ = mouse->x_;
        y_ = mouse->y_;
        button_ = mouse->button_;
        wheel_ = mouse->wheel_;
        targetWindow_ = mouse->targetWindow_;
    }
}

VString TTransMouseAction::getDescription() const {
    const char* injected = targetWindow_.isEmpty() ? "" : " (injected)";
    switch (type_) {
    case kPosition:
        return VString::format("Mouse%s move to X=%s Y=%s", injected, x_.toString().c_str(),
                               y_.toString().c_str());
    case kMovement: {
        const VString horizontal =
            x_.isVariable
                ? VString::format("%s horizontal", x_.toString().c_str())
                : VString::format(x_.value < 0 ? "%d (left)" : "%d (right)", std::abs(x_.value));
        const VString vertical =
            y_.isVariable
                ? VString::format("%s vertical", y_.toString().c_str())
                : VString::format(y_.value < 0 ? "%d (up)" : "%d (down)", std::abs(y_.value));
        return VString::format("Mouse%s move %s %s", injected, horizontal.c_str(),
                               vertical.c_str());
    }
    case kClick:
    case kButtonDown:
    case kButtonUp: {
        const char* what = type_ == kClick ? "click" : type_ == kButtonDown ? "down" : "up";
        const VString at = hasClickPosition() ? VString::format(" at %s,%s", x_.toString().c_str(),
                                                                y_.toString().c_str())
                                              : VString();
        return VString::format("%s mouse button %s%s", buttonName(button_).c_str(), what,
                               at.c_str());
    }
    case kWheel:
    case kWheel2: {
        const char* prefix = type_ == kWheel ? "mouse wheel" : "mouse wheel 2";
        if (wheel_.isVariable)
            return VString::format("%s: %s", prefix, wheel_.toString().c_str());
        if (wheel_.value == 0)
            return VString::format("%s: no movement", prefix);
        const char* direction = type_ == kWheel ? (wheel_.value > 0 ? "forward" : "backward")
                                                : (wheel_.value > 0 ? "right" : "left");
        return VString::format(type_ == kWheel ? "%s %d (%s)" : "%s: %d (%s)", prefix,
                               std::abs(wheel_.value), direction);
    }
    default:
        return kCorrupt;
    }
}

bool TTransMouseAction::fitsFixedForm() const {
    switch (type_) {
    case kMovement:
    case kPosition:
        return fitsSigned16(x_) && fitsSigned16(y_);
    case kWheel:
        return !wheel_.isVariable && (wheel_.value == 10 || wheel_.value == -10);
    case kWheel2:
        return false;
    default:
        return button_ <= kMiddle;
    }
}

VString TTransMouseAction::fixedForm() const {
    VString text = VString::format("%s%02X", kTagFixed, type_);
    switch (type_) {
    case kMovement:
    case kPosition:
        return text + VString::format("%04X%04X", x_.value & 0xFFFF, y_.value & 0xFFFF);
    case kWheel:
        return text + VString::format("%04X", (wheel_.value * kWheelUnitsPerTenth) & 0xFFFF);
    default:
        return text + VString::format("%02X", kFixedButtonOfButton[button_]);
    }
}

VString TTransMouseAction::toString() const {
    if (!targetWindow_.isEmpty() || (isButtonType() && hasClickPosition()))
        return elementFormToString(*this, kTagElement);
    if (fitsFixedForm())
        return fixedForm();
    VString text = VString::format("%s%02X", kTagValues, type_);
    switch (type_) {
    case kMovement:
    case kPosition:
        return text + x_.toString() + ":" + y_.toString();
    case kWheel:
    case kWheel2:
        return text + wheel_.toString();
    default:
        return text + VString::format("%02X", button_);
    }
}

int TTransMouseAction::fromString(const VString& text) {
    return fromStringReporting(text, nullptr);
}

int TTransMouseAction::fromStringReporting(const VString& text,
                                           Vorn::ErrorMessageCallback* errors) {
    if (text.length() < 7)
        corrupt();
    const VString tag = text.substring(0, 4);
    if (tag == kTagElement) {
        const int consumed = elementFormFromString(*this, text, kKindName, errors);
        if (consumed == 0)
            corrupt();
        return consumed;
    }
    const bool fixed = tag == kTagFixed;
    if (!fixed && tag != kTagValues)
        corrupt();
    const int type = readFixed(text, 4, 2);
    if (type > (fixed ? kWheel : kWheel2))
        corrupt();
    VarOrNumber x = VarOrNumber::number(0);
    VarOrNumber y = VarOrNumber::number(0);
    VarOrNumber wheel = VarOrNumber::number(10);
    int button = kLeft;
    int consumed = 6;
    if (type == kMovement || type == kPosition) {
        if (fixed) {
            x = VarOrNumber::number(signed16(readFixed(text, 6, 4)));
            y = VarOrNumber::number(signed16(readFixed(text, 10, 4)));
            consumed = 14;
        } else {
            consumed += readValue(text, consumed, x);
            if (consumed >= text.length() || text.charAt(consumed) != ':')
                corrupt();
            ++consumed;
            consumed += readValue(text, consumed, y);
        }
    } else if (type == kWheel || type == kWheel2) {
        if (fixed) {
            wheel = VarOrNumber::number(signed16(readFixed(text, 6, 4)) / kWheelUnitsPerTenth);
            consumed = 10;
        } else {
            consumed += readValue(text, consumed, wheel);
        }
    } else {
        const int stored = readFixed(text, 6, 2);
        if (stored > (fixed ? 2 : kMaxButton))
            corrupt();
        button = fixed ? kButtonOfFixedButton[stored] : stored;
        x = kNoPosition;
        y = kNoPosition;
        consumed = 8;
    }
    type_ = type;
    x_ = x;
    y_ = y;
    wheel_ = wheel;
    button_ = button;
    targetWindow_ = VString();
    return consumed;
}

bool TTransMouseAction::writeElement(Vorn::XmlElement& element) const {
    element.setAttribute("Action", kKindName);
    element.addTextChild("Type", kTypeNames[type_]);
    if (isButtonType()) {
        element.addTextChild("Button", button_ <= kMiddle ? VString(kButtonNames[button_])
                                                          : VString::fromInt(button_));
    }
    if (!isButtonType() || hasClickPosition()) {
        if (type_ != kWheel && type_ != kWheel2) {
            setVarOrNumberAttribute(*element.appendChild(std::make_unique<Vorn::XmlElement>("X")),
                                    x_);
            setVarOrNumberAttribute(*element.appendChild(std::make_unique<Vorn::XmlElement>("Y")),
                                    y_);
        }
    }
    if (type_ == kWheel || type_ == kWheel2) {
        setVarOrNumberAttribute(
            *element.appendChild(std::make_unique<Vorn::XmlElement>("WheelDelta")), wheel_);
    }
    if (!targetWindow_.isEmpty())
        element.addTextChild("WindowsTargetWindow", targetWindow_);
    return true;
}

bool TTransMouseAction::readElement(const Vorn::XmlElement& element,
                                    Vorn::ErrorMessageCallback* errors) {
    int type = kMovement;
    const VString typeName = element.childText("Type");
    bool known = false;
    for (int index = kMovement; index <= kWheel2; ++index) {
        if (typeName.equals(kTypeNames[index], true)) {
            type = index;
            known = true;
        }
    }
    if (!known)
        return false;
    const bool buttonType = type >= kClick && type <= kButtonUp;
    int button = kLeft;
    if (const Vorn::XmlElement* buttonElement = element.child("Button")) {
        if (buttonElement->hasAttribute("var")) {
            reportError(errors, "Variable for mouse button is not supported.");
        } else {
            const VString name = buttonElement->text();
            int number = name.toInt(-1);
            for (int index = kLeft; index <= kMiddle; ++index) {
                if (name.equals(kButtonNames[index], true))
                    number = index;
            }
            if (number >= 0 && number <= kMaxButton)
                button = number;
        }
    }
    VarOrNumber x = buttonType ? kNoPosition : VarOrNumber::number(0);
    VarOrNumber y = x;
    VarOrNumber wheel = VarOrNumber::number(10);
    if (const Vorn::XmlElement* xElement = element.child("X")) {
        if (!getVarOrNumberAttribute(*xElement, x))
            reportError(errors, "Invalid format for mouse X");
    }
    if (const Vorn::XmlElement* yElement = element.child("Y")) {
        if (!getVarOrNumberAttribute(*yElement, y))
            reportError(errors, "Invalid format for mouse Y");
    }
    if (const Vorn::XmlElement* wheelElement = element.child("WheelDelta")) {
        if (!getVarOrNumberAttribute(*wheelElement, wheel))
            reportError(errors, "Invalid format for mouse wheel delta");
    }
    type_ = type;
    button_ = button;
    x_ = x;
    y_ = y;
    wheel_ = wheel;
    targetWindow_ = element.childText("WindowsTargetWindow");
    return true;
}

int TTransMouseAction::takeNotches(int amount) {
    const int units = amount * kWheelUnitsPerTenth + wheelRemainder_;
    wheelRemainder_ = units % kUnitsPerNotch;
    return units / kUnitsPerNotch;
}

bool TTransMouseAction::sendToSystem(TTransContext& context, std::string& error) {
    Platform::MouseInjector& mouse = *desktopInput().mouse;
    const auto value = [&context](const VarOrNumber& number) {
        return number.currentValue(context.locals, context.globals);
    };
    const auto moveTo = [&mouse, &error](int x, int y) {
        int width = 0;
        int height = 0;
        if (!mouse.screenSize(width, height, error))
            return false;
        return mouse.moveTo(std::clamp(x, 0, std::max(width - 1, 0)),
                            std::clamp(y, 0, std::max(height - 1, 0)), error);
    };
    switch (type_) {
    case kMovement: {
        int x = 0;
        int y = 0;
        return mouse.pointerPosition(x, y, error) && moveTo(x + value(x_), y + value(y_));
    }
    case kPosition:
        return moveTo(value(x_), value(y_));
    case kWheel:
    case kWheel2: {
        const int notches = takeNotches(value(wheel_));
        return notches == 0 || mouse.wheel(notches, type_ == kWheel, error);
    }
    default:
        if (hasClickPosition() && !moveTo(value(x_), value(y_)))
            return false;
        if (type_ != kButtonUp && !mouse.button(button_, true, error))
            return false;
        return type_ == kButtonDown || mouse.button(button_, false, error);
    }
}

bool TTransMouseAction::sendToWindow(TTransContext& context, std::string& error) {
    const Platform::DesktopInput& input = desktopInput();
    const std::string path(targetWindow_.view());
    Platform::WindowMessenger::WindowGeometry window;
    if (!input.windows->findWindow(path, window)) {
        error = "no window " + path;
        return false;
    }
    const auto value = [&context](const VarOrNumber& number) {
        return number.currentValue(context.locals, context.globals);
    };
    // The pointer relative to the window.
    int x = 0;
    int y = 0;
    if (input.mouse->pointerPosition(x, y, error)) {
        x -= window.x;
        y -= window.y;
    }
    switch (type_) {
    case kMovement:
        return input.windows->sendMotion(path, x + value(x_), y + value(y_), error);
    case kPosition:
        return input.windows->sendMotion(path, value(x_), value(y_), error);
    case kWheel:
    case kWheel2: {
        const int notches = takeNotches(value(wheel_));
        return notches == 0 ||
               input.windows->sendWheel(path, notches, type_ == kWheel, x, y, error);
    }
    default:
        if (hasClickPosition()) {
            x = value(x_);
            y = value(y_);
        }
        if (type_ != kButtonUp &&
            !input.windows->sendButton(path, button_, true, x, y, type_ == kClick, error))
            return false;
        return type_ == kButtonDown ||
               input.windows->sendButton(path, button_, false, x, y, false, error);
    }
}

bool TTransMouseAction::execute(TTransContext& context) {
    if (reportedOffline(*this, context))
        return true;
    std::string error;
    const bool ok =
        targetWindow_.isEmpty() ? sendToSystem(context, error) : sendToWindow(context, error);
    const TGlobalTranslateParams* globals = context.globals;
    if (globals && globals->isLogging(TGlobalTranslateParams::kLogOutgoing))
        globals->logOutgoing(ok ? getDescription() : "Error: " + getDescription(), kTypeMouse,
                             context);
    return ok;
}

int TTransMouseAction::getType() const {
    return kTypeMouse;
}

int TTransMouseAction::getExecutionLevel() const {
    return kLevelDispatcher;
}

int TTransMouseAction::getCapabilities() const {
    return kCapabilityOutgoing;
}

std::unique_ptr<TTransAction> TTransMouseAction::newInstance() const {
    return std::make_unique<TTransMouseAction>(isIncoming());
}

void registerMouseActions() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto create = [](bool incoming) -> std::unique_ptr<TTransAction> {
            return std::make_unique<TTransMouseAction>(incoming);
        };
        for (const char* tag : {TTransMouseAction::kTagFixed, TTransMouseAction::kTagValues,
                                TTransMouseAction::kTagElement})
            registerAction({tag, create, kTypeMouse, kCapabilityOutgoing});
    });
}

} // namespace Tr
