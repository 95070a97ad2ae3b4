/*
 * Covers the mouse action's text forms, its element form, and its execution through a fake
 * desktop. The stored forms are checked for a byte-for-byte round trip and a fixed description.
 * Corrupt texts must throw one common message, and element problems are reported one by one
 * through a callback. The execution tests compare the fake desktop's recorded moves, button
 * presses and wheel turns, including clamping to the screen and a wheel remainder kept inside one
 * action object.
 */
#include "actions/TTransMouseAction.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "foundation/ErrorMessages.h"
#include "foundation/VException.h"

#include "../engine/VStringPrinter.h"
#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tr::TTransMouseAction;
using Tr::VarOrNumber;
using Vorn::VString;

// Version-1 texts use fixed-width hex, in which FFF6 is -10 as a 16-bit value and is described as
// 10 to the left. Version-2 texts use decimal numbers or variable names such as oo and ga, with
// ':' between the two axes. In every case the consumed count equals the text length.
TEST(MouseActionForms, StoredFormsReadAndWriteBackByteForByte) {
    struct Case {
        const char* text;
        int consumed;
        const char* description;
    };
    const Case cases[] = {
        {"Mse10000640096", 14, "Mouse move 100 (right) 150 (down)"},
        {"Mse100FFF6FFFF", 14, "Mouse move 10 (left) 1 (up)"},
        {"Mse10100C800C8", 14, "Mouse move to X=200 Y=200"},
        {"Mse1050078", 10, "mouse wheel 10 (forward)"},
        {"Mse105FF88", 10, "mouse wheel 10 (backward)"},
        {"Mse10200", 8, "Left mouse button click"},
        {"Mse10301", 8, "Middle mouse button down"},
        {"Mse10402", 8, "Right mouse button up"},
        {"Mse200oo:5", 10, "Mouse move oo horizontal 5 (down)"},
        {"Mse20170000:-3", 14, "Mouse move to X=70000 Y=-3"},
        {"Mse20515", 8, "mouse wheel 15 (forward)"},
        {"Mse205ga", 8, "mouse wheel: ga"},
        {"Mse2050", 7, "mouse wheel: no movement"},
        {"Mse206-20", 9, "mouse wheel 2: 20 (left)"},
        {"Mse20610", 8, "mouse wheel 2: 10 (right)"},
        {"Mse20203", 8, "Button 4 mouse button click"},
        {"Mse2030F", 8, "Button 16 mouse button down"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        TTransMouseAction action(false);
        EXPECT_EQ(action.fromString(item.text), item.consumed);
        EXPECT_EQ(action.toString(), item.text);
        EXPECT_EQ(action.getDescription(), item.description);
    }
}

// The same right button is button 1 in a version-2 text but written as 02 in version 1. Button 16
// and type 7 are refused, and the button stays right.
TEST(MouseActionForms, ButtonsAreNumberedDifferentlyInTheTwoTextForms) {
    TTransMouseAction action(false);
    action.fromString("Mse20201"); // right in the internal numbering
    EXPECT_EQ(action.button(), TTransMouseAction::kRight);
    EXPECT_EQ(action.toString(), "Mse10202");
    EXPECT_FALSE(action.setButton(16));
    EXPECT_FALSE(action.setMouseType(7));
    EXPECT_EQ(action.button(), TTransMouseAction::kRight);
}

// A click position or a target window makes toString() switch to the element form, which starts
// with "Mse3". The window path with an escaped '|' survives the round trip, and variable 10 is
// described by its name ga.
TEST(MouseActionForms, ElementFormHoldsTargetWindowsAndClickPositions) {
    TTransMouseAction clickAt(false);
    clickAt.fromString("Mse10200");
    clickAt.setPosition(VarOrNumber::number(10), VarOrNumber::variable(10));
    TTransMouseAction injected(false);
    injected.fromString("Mse20515");
    injected.setTargetWindow("/Player|Main \\| Video");
    for (TTransMouseAction* action : {&clickAt, &injected}) {
        const VString stored = action->toString();
        SCOPED_TRACE(stored.c_str());
        EXPECT_TRUE(stored.startsWith("Mse3"));
        TTransMouseAction read(false);
        EXPECT_EQ(read.fromString(stored), stored.length());
        EXPECT_EQ(read.toString(), stored);
        EXPECT_EQ(read.getDescription(), action->getDescription());
    }
    EXPECT_EQ(clickAt.getDescription(), "Left mouse button click at 10,ga");
}

TEST(MouseActionForms, CorruptFormsAreRefused) {
    // All of these, including an unknown form number and an element with an unknown Type, give the
    // same single message.
    for (const char* text : {"Mse1", "Mse100", "Mse107", "Mse1060078", "Mse10203", "Mse1000G00000",
                             "Mse20010", "Mse20216", "Mse2ZZ10", "Mse4000000000000",
                             "Mse3<Outgoing Action=\"Mouse\"><Type>Jump</Type></Outgoing>"}) {
        SCOPED_TRACE(text);
        TTransMouseAction action(false);
        try {
            action.fromString(text);
            ADD_FAILURE() << "accepted";
        } catch (const Vorn::VException& error) {
            EXPECT_EQ(error.message(), "corrupt mouse event");
        }
    }
}

TEST(MouseActionForms, ElementFormProblemsAreReported) {
    struct Errors : Vorn::ErrorMessageCallback {
        void message(int, const VString& text) override { lines.emplace_back(text.view()); }
        std::vector<std::string> lines;
    } errors;
    TTransMouseAction action(false);
    // The read goes on after each problem, so one text yields three messages in document order.
    action.fromStringReporting("Mse3<Outgoing Action=\"Mouse\"><Type>Click</Type>"
                               "<Button var=\"oo\"/><X num=\"x\"/><Y/></Outgoing>",
                               &errors);
    const std::vector<std::string> expected = {"Variable for mouse button is not supported.",
                                               "Invalid format for mouse X",
                                               "Invalid format for mouse Y"};
    EXPECT_EQ(errors.lines, expected);
}

// Unlike the key tests, this context has no log listener.
struct Running {
    Tr::TGlobalTranslateParams globals;
    int32_t locals[Tr::kLocalVariableCount] = {};
    Tr::TTransContext context{&globals, 0, nullptr, 0, nullptr, locals};
};

// Absolute moves are clamped to the screen, so the target 70000,-3 is sent as move 1919 0. The
// following relative move of 20,20 then starts from there and is sent as move 1919 20, which shows
// the events hold absolute positions. A wheel action can send nothing on one turn and more on the
// next, because the part left over is kept in the action.
TEST(MouseActionExecution, MovesClampedClicksAndCarriesWheelRemainders) {
    FakeDesktop desktop;
    Running running;
    // Local 0 is the variable named oo, so "Mse20100:oo" moves to 0,200.
    running.locals[0] = 200; // oo
    const char* forms[] = {"Mse10100640000", "Mse20100:oo", "Mse20170000:-3",
                           "Mse10000140014", "Mse10202",    "Mse20304",
                           "Mse20515",       "Mse2055",     "Mse206-10"};
    for (const char* text : forms) {
        TTransMouseAction action(false);
        action.fromString(text);
        // One action object per form: the remainder belongs to the action, so turn twice.
        EXPECT_TRUE(action.execute(running.context)) << text;
        if (action.mouseType() == TTransMouseAction::kWheel) {
            EXPECT_TRUE(action.execute(running.context)) << text;
        }
    }
    const std::vector<std::string> expected = {
        "move 100 0",       "move 0 200",       "move 1919 0",        "move 1919 20",
        "button 1 down",    "button 1 up",      "button 4 down",      "wheel 1 vertical",
        "wheel 2 vertical", "wheel 1 vertical", "wheel -1 horizontal"};
    EXPECT_EQ(desktop.fake.events(), expected);
}

// A click at a position in a target window raises the window on the press and carries the
// window-relative 5,6 in both events. A window that is missing makes execute() return false and
// adds no event.
TEST(MouseActionExecution, TargetWindowsGetEventsAndAMissingOneFails) {
    FakeDesktop desktop;
    desktop.fake.addWindow("/Player", {50, 60, 300, 200});
    Running running;
    TTransMouseAction click(false);
    click.fromString("Mse10200");
    click.setPosition(VarOrNumber::number(5), VarOrNumber::number(6));
    click.setTargetWindow("/Player");
    EXPECT_TRUE(click.execute(running.context));
    click.setTargetWindow("/Gone");
    EXPECT_FALSE(click.execute(running.context));
    const std::vector<std::string> expected = {"window /Player raise button 0 down 5 6",
                                               "window /Player button 0 up 5 6"};
    EXPECT_EQ(desktop.fake.events(), expected);
}

} // namespace
