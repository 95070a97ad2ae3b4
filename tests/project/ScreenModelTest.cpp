/*
 * Tests the screen model: screens owned by a ScreenManager hold controls with typed parameters,
 * and those controls are written to XML, read back, reordered, duplicated and watched by
 * listeners. Errors and Recorder turn callbacks into text lines: Errors keeps each error message,
 * and Recorder adds every listener notification, tagged with its own name, to one vector that
 * several recorders share. That shared vector shows the order in which notifications reach
 * different listeners. Each test builds its own manager, and the round-trip helper runs twice, in
 * the current locale and under one with a decimal comma, so the written text must not depend on
 * the locale.
 */
#include "foundation/ErrorMessages.h"
#include "foundation/XmlElement.h"
#include "project/Screen.h"
#include "project/ScreenControl.h"
#include "project/ScreenListeners.h"
#include "project/ScreenManager.h"

#include "../engine/VStringPrinter.h"
#include "../support/CommaLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tr::Screen;
using Tr::ScreenControl;
using Tr::ScreenManager;
using Vorn::VString;

// Keeps each reported message as its level, a space and the text, so a test can compare the full
// list with a single EXPECT_EQ.
struct Errors : Vorn::ErrorMessageCallback {
    void message(int level, const VString& text) override {
        lines.push_back(std::to_string(level) + " " + std::string(text.view()));
    }
    std::vector<std::string> lines;
};

// Every notification as one line, in the order it came.
struct Recorder : Tr::ScreenControlListener,
                  Tr::ScreenListener,
                  Tr::ScreenManagerUpdateListener,
                  Tr::ScreenManagerControlListener {
    explicit Recorder(std::string name) : name(std::move(name)) {}
    // Every line starts with the recorder's name, so interleaved listeners stay apart; calls must
    // be set before the first notification because it starts out null and is dereferenced here.
    void add(const std::string& line) { calls->push_back(name + " " + line); }

    void controlChanged(ScreenControl* c) override { add("changed " + std::to_string(c->id())); }
    void stringParamChanged(ScreenControl*, int param, const VString& text) override {
        add("string " + std::to_string(param) + " " + std::string(text.view()));
    }
    void intParamChanged(ScreenControl*, int param, int value) override {
        add("int " + std::to_string(param) + " " + std::to_string(value));
    }
    void doubleParamChanged(ScreenControl*, int param, double value) override {
        // std::to_string prints six decimals, which is why the expectations read "0.500000" for
        // 0.5.
        add("double " + std::to_string(param) + " " + std::to_string(value));
    }
    void controlDeleted(ScreenControl* c) override { add("deleted " + std::to_string(c->id())); }
    void screenChanged(Screen*) override { add("screen changed"); }
    void screenReloaded(Screen*) override { add("screen reloaded"); }
    void beginUpdate(ScreenManager*) override { add("begin"); }
    void endUpdate(ScreenManager*) override { add("end"); }
    void valueChanged(ScreenControl*, int value) override { add("value " + std::to_string(value)); }
    void value2Changed(ScreenControl*, int value) override {
        add("value2 " + std::to_string(value));
    }

    std::string name;
    // Points at a vector owned by the test; several recorders share it so that one list keeps the
    // global order of calls.
    std::vector<std::string>* calls = nullptr;
};

// Pastes values verbatim as the attribute list of InitialValues, so a test can pass an empty list
// or malformed values on purpose.
VString controlXml(const char* type, const char* values) {
    return VString::format("<ScreenControl Type=\"%s\"><InitialValues %s/></ScreenControl>", type,
                           values);
}

TEST(ScreenModelTest, ControlsAreWrittenWithTheirTypesParametersInOrder) {
    // In these calls the last bool selects the definition value (true) or the current value
    // (false), as the duplicate test reads back; the one before it asks for listeners to be
    // notified.
    ScreenManager manager;
    Screen* screen = manager.addScreen();
    ScreenControl* slider = screen->addControl(5, false);
    // The leading and trailing spaces and the tab are dropped, so the name is written as "fader
    // 1".
    slider->setStringParam(Tr::kSCName, "  fader 1\t", false, true);
    // The expected text shows 1/3 written with nine significant digits and 1e20 in exponent form,
    // "1e+20".
    slider->setDoubleParam(Tr::kSCX, 1.0 / 3.0, false, true);
    slider->setDoubleParam(Tr::kSCY, 100.0, false, true);
    slider->setDoubleParam(Tr::kSCWidth, 1e20, false, true);
    // 0x7F0000FF keeps only 0x0000FF, which is 255 and is written as the six-digit "0x0000FF".
    slider->setIntParam(Tr::kSCColor, 0x7F0000FF, false, true); // only the low 24 bits count
    slider->setIntParam(Tr::kSCVisible, 1, false, true);
    slider->setIntParam(Tr::kSCValue, -5, false, true);
    slider->setIntParam(Tr::kSCMaxValue, 127, false, true);
    // A slider has no Caption, so this value is missing from the expected XML below.
    slider->setStringParam(Tr::kSCCaption, "not a slider parameter", false, true);
    EXPECT_EQ(slider->getIntParam(Tr::kSCColor, true), 0xFF);
    // Attributes come in a fixed order for each type; parameters never set (Height, Disabled,
    // MinValue, Horizontal) are written as zero or "N", and booleans as Y/N.
    EXPECT_EQ(slider->toXMLString(),
              VString("<ScreenControl Type=\"Slider\"><InitialValues Name=\"fader 1\" "
                      "X=\"0.333333333\" Y=\"100\" Width=\"1e+20\" Height=\"0\" Visible=\"Y\" "
                      "Disabled=\"N\" Color=\"0x0000FF\" Value=\"-5\" MinValue=\"0\" "
                      "MaxValue=\"127\" Horizontal=\"N\"/></ScreenControl>"));

    ScreenControl* label = screen->addControl(1, false);
    // A freshly added Label writes only position, size, Visible and Disabled, and all of them are
    // still zero or "N".
    EXPECT_EQ(label->toXMLString(),
              VString("<ScreenControl Type=\"Label\"><InitialValues X=\"0\" Y=\"0\" Width=\"0\" "
                      "Height=\"0\" Visible=\"N\" Disabled=\"N\"/></ScreenControl>"));
}

TEST(ScreenModelTest, ReadingTakesTheTypesParametersOnlyAndRefusesUnknownTypes) {
    ScreenManager manager;
    Screen* screen = manager.addScreen();
    Errors errors;
    // The type " slider \n" still resolves, so it is trimmed and matched without regard to case,
    // and the lower-case "name" attribute is accepted as Name.
    ScreenControl* slider = screen->addControlFromXMLString(
        controlXml(" slider \n", "name=\" A \" Color=\"0xFFFFFFF\" Caption=\"ignored\" "
                                 "Value=\"0x10\" Horizontal=\"yes\" X=\"2.5\" Y=\" -1e3\" "
                                 "Height=\"junk\""),
        true, &errors);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->type(), 5);
    EXPECT_EQ(slider->getStringParam(Tr::kSCName, true), VString("A"));
    // The seven-digit 0xFFFFFFF is cut to its low 24 bits, 0xFFFFFF.
    EXPECT_EQ(slider->getIntParam(Tr::kSCColor, true), 0xFFFFFF);
    EXPECT_EQ(slider->getStringParam(Tr::kSCCaption, true), VString());
    // "0x10" is read as hexadecimal, giving 16, and "yes" counts as true for Horizontal.
    EXPECT_EQ(slider->getIntParam(Tr::kSCValue, true), 16);
    EXPECT_EQ(slider->getIntParam(Tr::kSCHorizontal, true), 1);
    EXPECT_EQ(slider->getDoubleParam(Tr::kSCX, true), 2.5);
    // " -1e3" is accepted despite the leading space and gives -1000, while the unreadable "junk"
    // for Height leaves 0.
    EXPECT_EQ(slider->getDoubleParam(Tr::kSCY, true), -1000.0);
    EXPECT_EQ(slider->getDoubleParam(Tr::kSCHeight, true), 0.0);
    // The current values are the definition's once read.
    EXPECT_EQ(slider->getIntParam(Tr::kSCValue, false), 16);
    EXPECT_EQ(slider->getDoubleParam(Tr::kSCX, false), 2.5);

    // A Caption read before survives a definition whose type has none.
    slider->setStringParam(Tr::kSCCaption, "kept", false, true);
    // With these flags, Width and Name are taken but X and Y are not, even though both are given
    // as 9. The Caption in the definition is ignored because Slider has none.
    EXPECT_TRUE(slider->applyXMLString(controlXml("Slider", "Caption=\"new\" X=\"9\" Y=\"9\" "
                                                            "Width=\"7\" Name=\"B\""),
                                       true, true, false, true));
    EXPECT_EQ(slider->getStringParam(Tr::kSCCaption, true), VString("kept"));
    EXPECT_EQ(slider->getDoubleParam(Tr::kSCX, true), 2.5); // position not read
    EXPECT_EQ(slider->getDoubleParam(Tr::kSCWidth, true), 7.0);
    EXPECT_EQ(slider->getStringParam(Tr::kSCName, true), VString("B"));
    // A root element other than ScreenControl, or markup that is cut off, makes applyXMLString
    // return false.
    EXPECT_FALSE(slider->applyXMLString("<Other Type=\"Slider\"/>", true, true, true, true));
    EXPECT_FALSE(slider->applyXMLString("<ScreenControl", true, true, true, true));

    // "Slider2" is no known type, so nothing is added (the count stays 1) and one level-0 error
    // goes to the callback.
    EXPECT_EQ(screen->addControlFromXMLString(controlXml("Slider2", ""), true, &errors), nullptr);
    EXPECT_EQ(screen->controlCount(), 1);
    EXPECT_EQ(errors.lines, std::vector<std::string>{"0 Error reading Screen Control definition."});
}

TEST(ScreenModelTest, ControlsMoveRemoveAndDuplicateWithIndexesKeptInOrder) {
    ScreenManager manager;
    Screen* screen = manager.addScreen();
    const std::vector<ScreenControl*> abc = {
        screen->addControl(0, false), screen->addControl(1, false), screen->addControl(2, false)};
    // Also checks that each control's index() equals its position, so every move and remove must
    // renumber the controls.
    auto order = [&] {
        std::vector<ScreenControl*> now;
        for (int i = 0; i < screen->controlCount(); ++i) {
            EXPECT_EQ(screen->getControl(i)->index(), i);
            now.push_back(screen->getControl(i));
        }
        return now;
    };
    // Moving 0 to 2 takes the first control out and puts it last: a,b,c becomes b,c,a.
    EXPECT_TRUE(screen->moveControl(0, 2, false));
    EXPECT_EQ(order(), (std::vector<ScreenControl*>{abc[1], abc[2], abc[0]}));
    EXPECT_TRUE(screen->moveControl(2, 0, false));
    EXPECT_EQ(order(), abc);
    // Moving a control to its own place still counts as success.
    EXPECT_TRUE(screen->moveControl(1, 1, false));
    // With three controls only 0..2 are valid, so a source or target of -1 or 3 is refused.
    for (const auto& [from, to] : {std::pair{0, 3}, {-1, 0}, {3, 0}, {0, -1}})
        EXPECT_FALSE(screen->moveControl(from, to, false)) << from << " to " << to;

    abc[1]->setIntParam(Tr::kSCValue, 5, false, true);
    abc[1]->setIntParam(Tr::kSCValue, 6, false, false);
    // The copy keeps the type and both the definition (5) and current (6) values, gets an id above
    // every existing one, and is appended at index 3.
    ScreenControl* copy = screen->duplicateControl(1, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_GT(copy->id(), abc[2]->id());
    EXPECT_EQ(copy->type(), 1);
    EXPECT_EQ(copy->index(), 3);
    EXPECT_EQ(copy->getIntParam(Tr::kSCValue, true), 5);
    EXPECT_EQ(copy->getIntParam(Tr::kSCValue, false), 6);
    // Four controls now exist (0..3), so 4 is out of range and the result is null.
    EXPECT_EQ(screen->duplicateControl(4, false), nullptr);

    EXPECT_TRUE(screen->removeControl(0, false));
    // Only three controls remain after the removal, so index 3 no longer exists.
    EXPECT_FALSE(screen->removeControl(3, false));
    EXPECT_EQ(order(), (std::vector<ScreenControl*>{abc[1], abc[2], copy}));
    EXPECT_EQ(screen->getControl(-1), nullptr);
}

TEST(ScreenModelTest, NotificationsReachListenersLastFirstAndTheManagerOutsideUpdates) {
    std::vector<std::string> calls;
    Recorder first("first"), second("second"), managerSide("manager"), definition("definition");
    for (Recorder* r : {&first, &second, &managerSide, &definition})
        r->calls = &calls;
    ScreenManager manager;
    manager.addUpdateListener(&managerSide);
    manager.addControlListener(&managerSide);
    manager.addScreenListener(&managerSide);
    Screen* screen = manager.addScreen();
    // The manager-side recorder hears controls on every screen of the manager without being added
    // to this control.
    ScreenControl* control = screen->addControl(7, false);
    const std::string id = std::to_string(control->id());
    control->addValueListener(&first);
    control->addValueListener(&second);
    // Registering the same listener twice still gives one notification per change.
    control->addValueListener(&second); // once only
    control->addDefinitionListener(&definition);

    // Listeners registered later hear first (second before first). The manager then gets the
    // specific valueChanged for Value, and for Value2 its value2Changed. Param numbers in the
    // lines are 8 for Value, 9 for Value2, 6 for Color, 0 for Name and 1 for X.
    control->setIntParam(Tr::kSCValue, 3, true, false);
    control->setIntParam(Tr::kSCValue2, 4, true, false);
    // 0x1ABCDEF keeps its low 24 bits, 0xABCDEF = 11259375. The manager gets the generic
    // controlChanged for a parameter that is not a value.
    control->setIntParam(Tr::kSCColor, 0x1ABCDEF, true, false);
    // Changing the definition value notifies only the definition listener, "definition int 8 9",
    // and neither the value listeners nor the manager.
    control->setIntParam(Tr::kSCValue, 9, true, true);
    // Without the notify flag no line is recorded.
    control->setIntParam(Tr::kSCValue, 1, false, false);
    control->setStringParam(Tr::kSCName, " n ", true, false);
    // Nested begin/end pairs reach the manager as one begin and one end. Between them, neither the
    // X change nor the background change gives the manager a line.
    manager.beginUpdate();
    manager.beginUpdate();
    control->setDoubleParam(Tr::kSCX, 0.5, true, false);
    // The name is trimmed to "bg.png", so the following identical set is no change.
    screen->setBackgroundImage(" bg.png ", true);
    screen->setBackgroundImage("bg.png", true); // no change, no event
    manager.endUpdate();
    manager.endUpdate();
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "second int 8 3",
                         "first int 8 3",
                         "manager value 3",
                         "second int 9 4",
                         "first int 9 4",
                         "manager value2 4",
                         "second int 6 11259375",
                         "first int 6 11259375",
                         "manager changed " + id,
                         "definition int 8 9",
                         "second string 0 n",
                         "first string 0 n",
                         "manager changed " + id,
                         "manager begin",
                         "second double 1 0.500000",
                         "first double 1 0.500000",
                         "manager end",
                     }));
    EXPECT_EQ(screen->backgroundImage(), VString("bg.png"));

    calls.clear();
    // Removing with notification tells the value listeners (newest first), then the definition
    // listener, and then the manager as a screen change rather than a control deletion.
    screen->removeControl(0, true);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"second deleted " + id, "first deleted " + id,
                                        "definition deleted " + id, "manager screen changed"}));
}

// Screens written and read back, in this locale and under one that writes a decimal comma.
void expectScreensRoundTrip() {
    // Builds one screen with one control of every type and the same parameters on each, plus an
    // empty screen. It writes them, parses the text, reads it into a second manager and compares
    // both sides.
    ScreenManager written;
    Screen* main = written.addScreen();
    main->setName("Main");
    main->setBackgroundImage("/img/back ground.png", false);
    for (int type = 0; type < Tr::kScreenControlTypeCount; ++type) {
        ScreenControl* control = main->addControl(type, false);
        control->setStringParam(Tr::kSCName, VString::format("control %d", type), false, true);
        control->setDoubleParam(Tr::kSCX, type + 0.25, false, true);
        control->setDoubleParam(Tr::kSCHeight, -1.0 / 7.0, false, true);
        // For the larger types 0x123456 * type exceeds 24 bits, so masking takes part; the
        // comparison goes through toXMLString, which holds the masked value on both sides.
        control->setIntParam(Tr::kSCColor, 0x123456 * type, false, true);
        control->setIntParam(Tr::kSCValue, type - 64, false, true);
        control->setIntParam(Tr::kSCCount, 12, false, true);
        control->setIntParam(Tr::kSCVisible, type % 2, false, true);
        control->setStringParam(Tr::kSCFilename, "knob.png", false, true);
        // Ampersand and angle brackets must be escaped on writing and restored on reading for the
        // XML to compare equal.
        control->setStringParam(Tr::kSCCaption, "Go & <stop>", false, true);
    }
    written.addScreen(); // no name, no controls

    Vorn::XmlElement document("Project");
    ASSERT_TRUE(written.toXML(document));
    const VString text = document.toString();
    // No comma anywhere in the text shows that the decimals were written with a point even under
    // the comma locale.
    EXPECT_EQ(text.view().find(','), std::string_view::npos) << text.c_str();
    // A screen with no name or controls is still written, as an empty element with Name="".
    EXPECT_NE(text.view().find("<Screen Name=\"\"/>"), std::string_view::npos) << text.c_str();

    VString error;
    const auto parsed = Vorn::XmlElement::parse(text, error);
    ASSERT_TRUE(parsed) << error.c_str();
    ScreenManager read;
    Errors errors;
    // fromXML is given the Screens child, not the Project root that toXML filled.
    ASSERT_TRUE(read.fromXML(*parsed->child("Screens"), &errors));
    EXPECT_TRUE(errors.lines.empty());
    ASSERT_EQ(read.screenCount(), 2);
    const Screen* again = read.getScreen(0);
    EXPECT_EQ(again->name(), VString("Main"));
    EXPECT_EQ(again->backgroundImage(), VString("/img/back ground.png"));
    ASSERT_EQ(again->controlCount(), Tr::kScreenControlTypeCount);
    int lastId = written.getScreen(0)->getControl(Tr::kScreenControlTypeCount - 1)->id();
    for (int i = 0; i < again->controlCount(); ++i) {
        const ScreenControl* copy = again->getControl(i);
        const ScreenControl* original = main->getControl(i);
        EXPECT_EQ(copy->type(), original->type());
        EXPECT_EQ(copy->index(), i);
        // Each read control gets a new id above the last written one and above its predecessor, so
        // reading never reuses the ids from the file.
        EXPECT_GT(copy->id(), lastId);
        lastId = copy->id();
        EXPECT_EQ(copy->toXMLString(), original->toXMLString());
        // After reading, the current value of every parameter equals its definition value.
        for (int param = 0; param < Tr::kSCParamCount; ++param) {
            EXPECT_EQ(copy->getDoubleParam(param, false), copy->getDoubleParam(param, true));
            EXPECT_EQ(copy->getIntParam(param, false), copy->getIntParam(param, true));
            EXPECT_EQ(copy->getStringParam(param, false), copy->getStringParam(param, true));
        }
    }
    // -1/7 went out with nine significant digits, so it comes back as -0.142857143 and not as the
    // exact quotient; 3.25 is exact.
    EXPECT_EQ(again->getControl(5)->getDoubleParam(Tr::kSCHeight, true), -0.142857143);
    EXPECT_EQ(again->getControl(3)->getDoubleParam(Tr::kSCX, true), 3.25);
    // Screen ids also rise in reading order and lie above those of the written manager.
    EXPECT_GT(read.getScreen(1)->id(), again->id());
    EXPECT_GT(again->id(), written.getScreen(1)->id());

    Vorn::XmlElement second("Project");
    read.toXML(second);
    // Writing the manager that was read reproduces the first text byte for byte.
    EXPECT_EQ(second.toString(), text);
}

TEST(ScreenModelTest, ScreensRoundTripWithIdsIncreasingAcrossScreens) {
    expectScreensRoundTrip();
}

TEST(ScreenModelTest, ScreensRoundTripUnderACommaLocale) {
    // The locale change holds for this scope; the test stops if the system cannot supply such a
    // locale.
    TestSupport::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no German locale: scripts/install-deps installs \"locales\"";
    expectScreensRoundTrip();
}

TEST(ScreenModelTest, AFailedControlIsLeftOutWhileTheRestOfTheScreensLoad) {
    VString error;
    // Of the three controls, one fails to read and is left out. The unknown Other element and the
    // second screen do not stop the load.
    const auto element = Vorn::XmlElement::parse(
        "<Screens><Screen Name=\" A \"><ScreenControl Type=\"Knob\"/><ScreenControl Type=\"Dial\"/>"
        "<ScreenControl Type=\"Image\"><InitialValues Filename=\"x.png\"/></ScreenControl>"
        "</Screen><Other/><Screen Name=\"B\"/></Screens>",
        error);
    ASSERT_TRUE(element);
    std::vector<std::string> calls;
    Recorder updates("manager");
    updates.calls = &calls;
    ScreenManager manager;
    manager.addUpdateListener(&updates);
    manager.addScreenListener(&updates);
    // This screen is replaced: after loading, only the two screens from the XML remain.
    manager.addScreen();
    Errors errors;
    ASSERT_TRUE(manager.fromXML(*element, &errors));
    // The load is one update, a single begin/end pair, with no screen-changed line of its own.
    EXPECT_EQ(calls, (std::vector<std::string>{"manager begin", "manager end"}));
    EXPECT_EQ(errors.lines, std::vector<std::string>{"0 Error reading Screen Control definition."});
    ASSERT_EQ(manager.screenCount(), 2);
    const Screen* a = manager.getScreen(0);
    EXPECT_EQ(a->name(), VString("A"));
    ASSERT_EQ(a->controlCount(), 2);
    // The Image control, type 9, moves up to index 1 because the failed control before it left a
    // gap that is closed, and its Filename is also its current value.
    EXPECT_EQ(a->getControl(1)->type(), 9);
    EXPECT_EQ(a->getControl(1)->index(), 1);
    EXPECT_EQ(a->getControl(1)->getStringParam(Tr::kSCFilename, false), VString("x.png"));
    EXPECT_EQ(manager.getScreen(1)->name(), VString("B"));
}

} // namespace
