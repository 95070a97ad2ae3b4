#pragma once

#include "project/ScreenParams.h"

#include "foundation/VString.h"

#include <cstdint>
#include <vector>

namespace Vorn {
class ErrorMessageCallback;
class XmlElement;
} // namespace Vorn

namespace Tr {

class Screen;
class ScreenControlListener;
class ScreenManager;

// One control of a screen: its type, the values of its definition (initialValues, the ones the
// XML form carries) and its current values, one cell per parameter id.
//
// Threads: the screen model belongs to the host's thread; nothing in it locks.
class ScreenControl {
public:
    // A parameter's value: the text of a text parameter, the double of a floating-point one, the
    // integer of the others (integer, flag, colour).
    struct Cell {
        Vorn::VString text;
        double real = 0.0;
        int32_t integer = 0;
    };

    // A new id, no listeners, a Region with every number 0.
    explicit ScreenControl(Screen* screen);
    // Tells the value listeners, then the definition listeners, that the control goes.
    virtual ~ScreenControl();
    ScreenControl(const ScreenControl&) = delete;
    ScreenControl& operator=(const ScreenControl&) = delete;

    // resetValues, then readXML of everything: on success the current values become the
    // definition; on failure the control is reset and "Error reading Screen Control definition."
    // goes to errors (when given).
    virtual bool fromXML(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors);
    // Appends the "ScreenControl" element of the definition to parent.
    virtual bool toXML(Vorn::XmlElement& parent) const;
    // Reads the type (when readType) and the definition's parameters, the name, position and
    // size only where asked; false when the type name is unknown. No reset, no notification.
    virtual bool readXML(const Vorn::XmlElement& element, bool readType, bool readName,
                         bool readPosition, bool readSize);
    // The compact text of the "ScreenControl" element.
    virtual Vorn::VString toXMLString() const;
    // fromXML of a text whose root element is "ScreenControl"; false for any other text.
    virtual bool fromXMLString(const Vorn::VString& text, Vorn::ErrorMessageCallback* errors);
    // readXML of such a text.
    virtual bool applyXMLString(const Vorn::VString& text, bool readType, bool readName,
                                bool readPosition, bool readSize);

    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    int id() const { return id_; }
    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    Screen* screen() const { return screen_; }
    ScreenManager* manager() const { return manager_; }

    // A parameter out of 0-17 reads 0 or empty and is never set.
    int getIntParam(int param, bool initial) const;
    double getDoubleParam(int param, bool initial) const;
    Vorn::VString getStringParam(int param, bool initial) const;
    void setIntParam(int param, int value, bool notify, bool initial);
    void setDoubleParam(int param, double value, bool notify, bool initial);
    void setStringParam(int param, const Vorn::VString& text, bool notify, bool initial);
    // Type Region and every number 0; texts stay.
    void resetValues(bool notify);
    // The definition becomes the current values.
    void applyInitialValues(bool notify);
    void copyFrom(const ScreenControl& other);

    void addValueListener(ScreenControlListener* listener);
    void removeValueListener(ScreenControlListener* listener);
    void addDefinitionListener(ScreenControlListener* listener);
    void removeDefinitionListener(ScreenControlListener* listener);

private:
    Cell* cells(bool initial) { return initial ? initialValues_ : values_; }
    const Cell* cells(bool initial) const { return initial ? initialValues_ : values_; }
    // The manager's control listeners, unless there is none or it is inside an update.
    template <class Call> void notifyManager(Call call);

    int index_ = 0;
    const int id_;
    Screen* screen_;
    ScreenManager* manager_;
    int type_ = 0;
    Cell values_[kSCParamCount];
    Cell initialValues_[kSCParamCount];
    std::vector<ScreenControlListener*> valueListeners_;
    std::vector<ScreenControlListener*> definitionListeners_;
};

} // namespace Tr
