/*
 * Exercises the key action in four roles: reading and writing its stored text forms, reporting
 * problems in its element form, matching incoming keystrokes, and sending keys through a fake
 * desktop. The helpers Errors and Log record, in order, what the action reports, so each test can
 * compare whole lists. Running wires a globals object to a Log with incoming and outgoing logging
 * on, and builds a context over zeroed locals that execute() runs in. Suppression and
 * application-active switches are set through static calls, so every test that turns one on turns
 * it off again before it ends.
 */
#include "actions/TTransKeyAction.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "foundation/ErrorMessages.h"
#include "foundation/VException.h"

#include "../engine/VStringPrinter.h"
#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Tr::TKeyEvent;
using Tr::TTransKeyAction;
using Vorn::VString;

// Keeps each reported message text in arrival order and ignores the level argument, so a test can
// compare the full list against the expected messages.
struct Errors : Vorn::ErrorMessageCallback {
    void message(int, const VString& text) override { lines.emplace_back(text.view()); }
    std::vector<std::string> lines;
};

// One object serves as both log listener and offline listener, so incoming, outgoing and offline
// reports land in a single ordered list; plain messages and rule logs are dropped so they never
// disturb the comparisons.
struct Log : Tr::TLogListener, Tr::TOfflineActionListener {
    void logMessage(const VString&) override {}
    void logIncoming(const VString& text, int, int, int) override {
        lines.emplace_back(text.view());
    }
    void logOutgoing(const VString& text, int, int, int) override {
        lines.emplace_back(text.view());
    }
    void logRule(const VString&, int, int, int) override {}
    // The "ACTION " prefix tells an offline report apart from a logged outgoing line with the same
    // description.
    void offlineAction(const VString& description) override {
        lines.emplace_back("ACTION " + std::string(description.view()));
    }
    std::vector<std::string> lines;
};

// An engine's globals with logging on, and a context to execute in.
struct Running {
    // Both log switches must be on, or matches and executions would leave log.lines empty and the
    // logging checks could not see them.
    Running() {
        globals.setLogListener(&log);
        globals.setLogSwitch(Tr::TGlobalTranslateParams::kLogIncoming, 1);
        globals.setLogSwitch(Tr::TGlobalTranslateParams::kLogOutgoing, 1);
    }
    Tr::TGlobalTranslateParams globals;
    Log log;
    int32_t locals[Tr::kLocalVariableCount] = {};
    // Declared after globals and locals, so both are built before the context takes their
    // addresses.
    Tr::TTransContext context{&globals, 0, nullptr, 0, nullptr, locals};
};

// A parse error escapes as an exception; the flag goes straight to the constructor, and the
// matching tests pass true.
std::unique_ptr<TTransKeyAction> parsed(const char* text, bool incoming = false) {
    auto action = std::make_unique<TTransKeyAction>(incoming);
    action->fromString(text);
    return action;
}

// Builds a text-type action with one typed-character event per code point, stopping at the
// terminating zero.
std::unique_ptr<TTransKeyAction> typing(const char32_t* text) {
    auto action = std::make_unique<TTransKeyAction>(false);
    action->setKeyType(TTransKeyAction::kText);
    for (; *text; ++text)
        action->keys().append(TKeyEvent::typedCharacter(*text));
    return action;
}

// In every case the consumed count equals the whole length of the text, and writing gives back
// exactly the text that was read. The last two cases have no action header at all, a bare key
// sequence and the older "Key " form; each is still read and written back unchanged, and both are
// described as physical keys.
TEST(KeyActionForms, StoredFormsReadAndWriteBackByteForByte) {
    struct Case {
        const char* text;
        int consumed;
        const char* description;
    };
    const Case cases[] = {
        {"KAM10000KSQ10004011041241211", 28, "Physical Keys: Ctrl(A)"},
        {"KAM11000KSQ10001041", 19, "Key down: A"},
        {"KAM11100KSQ10001041", 19, "Key down: A [repeat active]"},
        {"KAM2111401F4KSQ10001041", 23, "Key down: A [repeat delay 500ms, speed 20 c/s]"},
        {"KAM2110AEA60KSQ10001041", 23, "Key down: A [repeat delay 60000ms, speed 10 c/s]"},
        {"KAM12000KSQ10001241", 19, "Key up: A"},
        {"KSQ10002041241", 14, "Physical Keys: A"},
        {"Key 041241", 10, "Physical Keys: A"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        TTransKeyAction action(false);
        EXPECT_EQ(action.fromString(item.text), item.consumed);
        EXPECT_EQ(action.toString(), item.text);
        EXPECT_EQ(action.getDescription(), item.description);
    }
}

// A text key type, a target window or the default repeat makes toString() choose the element form,
// which starts with "KAM3". Reading that output into a fresh action must consume all of it, write
// it back identically and give the same description.
TEST(KeyActionForms, ElementFormRoundTripsTextTargetWindowAndRepeat) {
    auto text = typing(U"Hi!");
    auto physical = parsed("KAM10000KSQ10002041241");
    physical->setTargetWindow("/Editor|Notes [1]");
    auto repeating = parsed("KAM11100KSQ10001041"); // default repeat, in the element form
    repeating->setTargetWindow("/Term");
    auto slow = parsed("KAM2111401F4KSQ10001041");
    slow->setTargetWindow("/Term");
    for (TTransKeyAction* action : {text.get(), physical.get(), repeating.get(), slow.get()}) {
        const VString stored = action->toString();
        SCOPED_TRACE(stored.c_str());
        EXPECT_TRUE(stored.startsWith("KAM3"));
        TTransKeyAction read(false);
        EXPECT_EQ(read.fromString(stored), stored.length());
        EXPECT_EQ(read.toString(), stored);
        EXPECT_EQ(read.getDescription(), action->getDescription());
    }
    EXPECT_EQ(text->getDescription(), "Text: H i !");
    EXPECT_EQ(physical->getDescription(), "Physical Keys: A (injected)");
    EXPECT_EQ(repeating->getDescription(), "Key down: A (injected) [repeat active]");
}

// A down-only action keeps only its first key when written: four events parsed in, one written
// out. Setting the speed to 0 reads back as 1, and a delay of -4 reads back as 0. The delay field
// written after setting 70000 is the same as in the 60000 ms case of the first test, so the larger
// delay is written as 60000. Key types -1 and 4 are refused and leave the type unchanged.
TEST(KeyActionForms, WritingKeepsOnlyTheFirstKeyOfSingleKeyTypesAndClampsRepeat) {
    auto action = parsed("KAM11100KSQ10004011041241211");
    EXPECT_EQ(action->toString(), "KAM11100KSQ10001011");
    EXPECT_EQ(action->getDescription(), "Key down: Ctrl [repeat active]");
    action->setRepeatDelay(70000);
    action->setRepeatSpeed(0);
    EXPECT_EQ(action->repeatSpeed(), 1);
    EXPECT_EQ(action->toString(), "KAM21101EA60KSQ10001011");
    action->setRepeatDelay(-4);
    EXPECT_EQ(action->repeatDelay(), 0);
    EXPECT_FALSE(action->setKeyType(-1));
    EXPECT_FALSE(action->setKeyType(4));
    EXPECT_EQ(action->keyType(), TTransKeyAction::kDownOnly);
}

// Each malformed text throws a VException whose message names whether the action header or the key
// sequence was wrong. The checks after the catch show that a refused text leaves the action
// exactly as it was.
TEST(KeyActionForms, CorruptFormsAreRefused) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"KAM13000KSQ10000", "Undefined type of Key Action"},
        {"KAM1G000KSQ10000", "Undefined type of Key Action"},
        {"KAM10X00KSQ10000", "Undefined type of Key Action"},
        {"KAM2110001F4KSQ10000", "Undefined type of Key Action"},
        {"KAM21114ZZZZKSQ10000", "Undefined type of Key Action"},
        {"KAM1000", "Undefined type of Key Action"},
        {"KAM10000KSQ10002041", "The string is not a valid key sequence"},
        {"KAM10000", "The string is not a valid key sequence"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        // Starting from a valid action is what lets the final check prove that a failed read
        // changes nothing.
        auto action = parsed("KAM10000KSQ10001041");
        try {
            action->fromString(item.text);
            ADD_FAILURE() << "accepted";
        } catch (const Vorn::VException& error) {
            EXPECT_EQ(error.message(), item.message);
        }
        EXPECT_EQ(action->toString(), "KAM10000KSQ10001041");
    }
}

// Problems in the element form go to the callback rather than thrown exceptions. Only an unknown
// type makes fromStringReporting() return a count of zero or less; every other problem is reported
// once, and the read still succeeds.
TEST(KeyActionForms, ElementFormProblemsAreReported) {
    struct Case {
        const char* body;
        bool accepted;
        const char* message;
    };
    const Case cases[] = {
        {"<Type>Bogus</Type>", false, "Keystroke type note supported: 'Bogus'"},
        {"<Type>downonly</Type><Repeat><Delay num=\"-5\"/></Repeat>", true,
         "Keystroke delay out of bounds: -5."},
        {"<Type>DownOnly</Type><Repeat><Speed num=\"0\"/></Repeat>", true,
         "Keystroke speed out of bounds: 0."},
        {"<Type>DownOnly</Type><Repeat><Delay var=\"oo\"/></Repeat>", true,
         "Variable for keystroke delay is not supported."},
        {"<Type>DownOnly</Type><Repeat><Speed var=\"ga\"/></Repeat>", true,
         "Variable for keystroke speed is not supported."},
        {"<Type>Sequence</Type><Keys><Key VK=\"999\"/></Keys>", true,
         "Virtual Key Code out of bounds: 999."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.body);
        // The case body is wrapped in the element form's header and outgoing element, so only the
        // inner content differs from case to case.
        const VString text =
            VString("KAM3<Outgoing Action=\"KeyStrokes\">") + item.body + "</Outgoing>";
        Errors errors;
        TTransKeyAction action(false);
        EXPECT_EQ(action.fromStringReporting(text, &errors) > 0, item.accepted);
        EXPECT_EQ(errors.lines, std::vector<std::string>{item.message});
        if (item.accepted) { // what was wrong keeps its default
            // 500 and 33 are what the action holds when the bad field is skipped, and they stay
            // the same in every accepted case.
            EXPECT_EQ(action.repeatDelay(), 500);
            EXPECT_EQ(action.repeatSpeed(), 33);
        }
    }
}

// Feeds keystrokes to an incoming action; true per keystroke that matched.
struct Stroke {
    // repeat marks an auto-repeated press, which a down-only action must not match.
    uint16_t key;
    bool down;
    bool repeat = false;
};

// Each stroke gets a freshly cleared event, so no field carries over from the previous one. The
// same action sees every stroke in turn, and the result has one entry per stroke.
std::vector<bool> feed(TTransKeyAction& action, const std::vector<Stroke>& strokes,
                       Tr::TGlobalTranslateParams* globals = nullptr) {
    std::vector<bool> matched;
    for (const Stroke& stroke : strokes) {
        Tr::TTransEvent event;
        event.clear();
        event.type = 2;
        event.globals = globals;
        event.keyEvent.key = stroke.key;
        event.keyEvent.down = stroke.down ? 1 : 0;
        event.keyEvent.repeat = stroke.repeat ? 1 : 0;
        matched.push_back(action.matches(event));
    }
    return matched;
}

// The three shift-like codes let the text cases tell a generic Shift apart from the left Shift.
constexpr uint16_t kShift = 16;
constexpr uint16_t kCtrl = 17;
constexpr uint16_t kLeftShift = 160;
constexpr uint16_t kA = 'A';
constexpr uint16_t kH = 'H';
constexpr uint16_t kI = 'I';

// Each case builds its own action, because an action keeps state across strokes, such as whether
// Ctrl is still held. Ctrl(A) matches only on the A press while Ctrl is held, and a second match
// needs both keys released first. For typed text, only the press that completes "Hi" matches, and
// only when a left Shift was held for the capital and released before the lower-case i.
TEST(KeyActionMatching, IncomingKeystrokesMatchEachTypeOnce) {
    FakeDesktop desktop; // the layout tells which keys type the text
    struct Case {
        const char* name;
        std::unique_ptr<TTransKeyAction> action;
        std::vector<Stroke> strokes;
        std::vector<bool> matched;
    };
    std::vector<Case> cases;
    cases.push_back({"Ctrl(A) matches when A goes down under Ctrl",
                     parsed("KAM10000KSQ10004011041241211", true),
                     {{kCtrl, true}, {kA, true}, {kA, false}, {kCtrl, false}},
                     {false, true, false, false}});
    cases.push_back({"A alone, or Ctrl released before A, do not match Ctrl(A)",
                     parsed("KAM10000KSQ10004011041241211", true),
                     {{kA, true}, {kA, false}, {kCtrl, true}, {kCtrl, false}, {kA, true}},
                     {false, false, false, false, false}});
    cases.push_back(
        {"a second Ctrl(A) after releasing both matches again",
         parsed("KAM10000KSQ10004011041241211", true),
         {{kCtrl, true}, {kA, true}, {kA, false}, {kCtrl, false}, {kCtrl, true}, {kA, true}},
         {false, true, false, false, false, true}});
    cases.push_back({"down only ignores auto-repeat",
                     parsed("KAM11000KSQ10001041", true),
                     {{kA, true}, {kA, true, true}, {kA, false}, {kA, true}},
                     {true, false, false, true}});
    cases.push_back(
        {"up only", parsed("KAM12000KSQ10001041", true), {{kA, true}, {kA, false}}, {false, true}});
    // Case holds a unique_ptr, so the action has to be moved in rather than copied.
    auto text = typing(U"Hi");
    cases.push_back({"text with the shift the capital needs",
                     std::move(text),
                     {{kLeftShift, true}, {kH, true}, {kH, false}, {kLeftShift, false}, {kI, true}},
                     {false, false, false, false, true}});
    cases.push_back(
        {"text without that shift", typing(U"Hi"), {{kH, true}, {kI, true}}, {false, false}});
    cases.push_back({"text with a shift too many",
                     typing(U"Hi"),
                     {{kShift, true}, {kH, true}, {kI, true}},
                     {false, false, false}});
    // Non-const because feed() changes the action's matching state.
    for (Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(feed(*item.action, item.strokes), item.matched);
    }
}

// While suppression is on and the application is active, an incoming key does not match. Once the
// application is inactive it matches and is logged as incoming, and the suppressed press leaves no
// log line. The suppression switch is reset last so later tests start with it off.
TEST(KeyActionMatching, SuppressedWhileTheMainWindowIsActiveAndLoggedOnAMatch) {
    Running running;
    auto action = parsed("KAM11000KSQ10001041", true);
    TTransKeyAction::setSuppressKeyInWhenActive(true);
    TTransKeyAction::setApplicationActive(true);
    EXPECT_EQ(feed(*action, {{kA, true}}, &running.globals), std::vector<bool>{false});
    TTransKeyAction::setApplicationActive(false);
    EXPECT_EQ(feed(*action, {{kA, true}}, &running.globals), std::vector<bool>{true});
    TTransKeyAction::setSuppressKeyInWhenActive(false);
    EXPECT_EQ(running.log.lines, std::vector<std::string>{"Key down: A"});
}

// The desktop sees nested presses, with Ctrl down before A and released after it. The capital H is
// wrapped in Shift presses. Keys sent to a window carry its path and modifier state. A window that
// cannot be found makes execute() return false, adds no desktop event, and logs the description
// with an "Error: " prefix.
TEST(KeyActionExecution, SendsKeysAndLogsWhatWasDone) {
    FakeDesktop desktop;
    desktop.fake.addWindow("/Term", {});
    Running running;
    auto physical = parsed("KAM10000KSQ10004011041241211");
    EXPECT_TRUE(physical->execute(running.context));
    auto text = typing(U"Hi");
    EXPECT_TRUE(text->execute(running.context));
    auto injected = parsed("KAM10000KSQ10002041241");
    injected->setTargetWindow("/Term");
    EXPECT_TRUE(injected->execute(running.context));
    injected->setTargetWindow("/Gone");
    EXPECT_FALSE(injected->execute(running.context));
    const std::vector<std::string> sent = {"key 17 down",
                                           "key 65 down",
                                           "key 65 up",
                                           "key 17 up",
                                           "key 16 down",
                                           "key 72 down",
                                           "key 72 up",
                                           "key 16 up",
                                           "key 73 down",
                                           "key 73 up",
                                           "window /Term key 65 down mods 0",
                                           "window /Term key 65 up mods 0"};
    EXPECT_EQ(desktop.fake.events(), sent);
    const std::vector<std::string> logged = {"Physical Keys: Ctrl(A)", "Text: H i",
                                             "injected Physical Keys: A (injected)",
                                             "Error: injected Physical Keys: A (injected)"};
    EXPECT_EQ(running.log.lines, logged);
}

// With output suppressed while the application is active, an action with no target window returns
// false and sends nothing. The same action aimed at a window still sends its down and up, which
// are the only two events recorded, and the log records the suppression first.
TEST(KeyActionExecution, OutputSuppressionSparesOnlyTargetWindows) {
    FakeDesktop desktop;
    desktop.fake.addWindow("/Term", {});
    Running running;
    TTransKeyAction::setSuppressKeyOutWhenActive(true);
    TTransKeyAction::setApplicationActive(true);
    auto action = parsed("KAM10000KSQ10002041241");
    EXPECT_FALSE(action->execute(running.context));
    action->setTargetWindow("/Term");
    EXPECT_TRUE(action->execute(running.context));
    TTransKeyAction::setSuppressKeyOutWhenActive(false);
    TTransKeyAction::setApplicationActive(false);
    EXPECT_EQ(desktop.fake.events().size(), 2u);
    EXPECT_EQ(running.log.lines.front(),
              "Physical Keys: A : keystroke suppressed (main window active)");
}

// With an offline listener set, execute() succeeds without touching the desktop and only reports
// the description. stopTimersByName() returning 0 shows that no repeat timer was left running
// under the action's timer name.
TEST(KeyActionExecution, OfflineOnlyTheDescriptionIsReported) {
    FakeDesktop desktop;
    Running running;
    running.globals.setOfflineActionListener(&running.log);
    auto action = parsed("KAM11100KSQ10001041");
    EXPECT_TRUE(action->execute(running.context));
    EXPECT_TRUE(desktop.fake.events().empty());
    EXPECT_EQ(running.log.lines, std::vector<std::string>{"ACTION Key down: A [repeat active]"});
    EXPECT_EQ(Vorn::VTimerManager::stopTimersByName(action->repeatTimerName()), 0);
}

} // namespace
