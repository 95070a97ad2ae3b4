#pragma once

#include "engine/TTransAction.h"
#include "engine/VarOrNumber.h"

namespace Tr {

// Moves the pointer, presses its buttons and turns its wheels, through the system input stream
// or, with a target window named, as events to that window. Coordinates, wheel amounts and click
// positions may be rules variables, read when the action runs.
//
// Stored as "Mse1" (fixed hexadecimal fields, buttons numbered 00 left, 01 middle, 02 right),
// "Mse2" (number-or-variable fields, buttons in the internal numbering) or "Mse3" (the element
// form); the shortest form that holds the content is written.
class TTransMouseAction : public TTransAction {
public:
    enum MouseType {
        kMovement = 0,
        kPosition = 1,
        kClick = 2,
        kButtonDown = 3,
        kButtonUp = 4,
        kWheel = 5,
        kWheel2 = 6
    };
    // Buttons: 0 left, 1 right, 2 middle, 3 and above the extra buttons.
    enum Button { kLeft = 0, kRight = 1, kMiddle = 2 };
    static constexpr int kMaxButton = 15;
    static constexpr const char* kTagFixed = "Mse1";
    static constexpr const char* kTagValues = "Mse2";
    static constexpr const char* kTagElement = "Mse3";
    static constexpr const char* kKindName = "Mouse";
    // A click position that is not set: X or Y holds this.
    static constexpr VarOrNumber kNoPosition = VarOrNumber{true, -1};

    explicit TTransMouseAction(bool incoming);

    int mouseType() const { return type_; }
    bool setMouseType(int type); // false for a type outside 0-6
    int button() const { return button_; }
    bool setButton(int button); // false for a button outside 0-15
    const VarOrNumber& x() const { return x_; }
    const VarOrNumber& y() const { return y_; }
    void setPosition(VarOrNumber x, VarOrNumber y);
    const VarOrNumber& wheel() const { return wheel_; }
    void setWheel(VarOrNumber wheel) { wheel_ = wheel; }
    const Vorn::VString& targetWindow() const { return targetWindow_; }
    void setTargetWindow(const Vorn::VString& name) { targetWindow_ = name; }

    void assign(const TTransAction& other) override;
    Vorn::VString getDescription() const override;
    Vorn::VString toString() const override;
    // Throws Vorn::VException "corrupt mouse event".
    int fromString(const Vorn::VString& text) override;
    int fromStringReporting(const Vorn::VString& text, Vorn::ErrorMessageCallback* errors) override;
    bool readElement(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors) override;
    bool writeElement(Vorn::XmlElement& element) const override;
    bool execute(TTransContext& context) override;
    int getType() const override;
    int getExecutionLevel() const override;
    int getCapabilities() const override;

protected:
    std::unique_ptr<TTransAction> newInstance() const override;

private:
    bool isButtonType() const { return type_ >= kClick && type_ <= kButtonUp; }
    bool hasClickPosition() const;
    Vorn::VString fixedForm() const;
    bool fitsFixedForm() const;
    bool sendToSystem(TTransContext& context, std::string& error);
    bool sendToWindow(TTransContext& context, std::string& error);
    // Whole notches of amount tenths, the remainder kept for the next turn.
    int takeNotches(int amount);

    int type_ = kMovement;
    VarOrNumber x_;
    VarOrNumber y_;
    int button_ = kLeft;
    VarOrNumber wheel_ = VarOrNumber::number(10);
    Vorn::VString targetWindow_;
    int wheelRemainder_ = 0; // in 1/120 notch; touched only by execute
};

void registerMouseActions();

} // namespace Tr
