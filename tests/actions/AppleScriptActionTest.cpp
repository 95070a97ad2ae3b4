/*
 * Tests the AppleScript outgoing action. Its stored XML form must parse and be written back byte
 * for byte, and unexpected elements are reported through the error callback. Function names and
 * parameter lists are validated with fixed messages. Executing always fails, and it only reports
 * the call to an offline listener when one is set.
 */
#include "actions/AppleScriptAction.h"
#include "actions/RegisterProgramActions.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "foundation/ErrorMessages.h"
#include "foundation/VException.h"

#include "../engine/VStringPrinter.h"

#include <gtest/gtest.h>

namespace {

using Vorn::VString;

TEST(AppleScriptActionTest, StoredFormsRoundTripByteForByteAndDescribe) {
    // Registers the action kinds so createAction can choose the AppleScript action from the stored
    // prefix.
    Tr::registerProgramActions();
    // The third case stores a name of more than 50 characters: the description shows only the
    // first 50, while toString keeps the whole stored name.
    const struct {
        const char* stored;
        const char* description;
    } cases[] = {
        {"ApSc<Outgoing Action=\"AppleScript\"><Script></Script><Name></Name></Outgoing>",
         "AppleScript: (empty)"},
        {"ApSc<Outgoing Action=\"AppleScript\"><Script>on run&#10;  beep&#10;end run</Script>"
         "<Name>notify_me</Name><Params>ga,oo</Params><Description>tell &lt;them&gt; &amp; "
         "go</Description></Outgoing>",
         "AppleScript: notify_me(ga,oo)"},
        {"ApSc<Outgoing Action=\"AppleScript\"><Script></Script>"
         "<Name>a123456789b123456789c123456789d123456789e123456789TOO_LONG</Name></Outgoing>",
         "AppleScript: a123456789b123456789c123456789d123456789e123456789"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Tr::TTransAction> action = Tr::createAction(c.stored, false);
        ASSERT_TRUE(action) << c.stored;
        // fromString returns how many characters it consumed, which must be the whole stored text.
        // Encoded characters such as &#10; and &lt; must be written back encoded the same way.
        EXPECT_EQ(action->fromString(c.stored), VString(c.stored).length()) << c.stored;
        EXPECT_EQ(action->toString(), VString(c.stored));
        EXPECT_EQ(action->clone()->toString(), VString(c.stored));
        EXPECT_EQ(action->getDescription(), VString(c.description));
        // Type 15, execution level 3 and the outgoing-only capability are the same for every
        // stored form.
        EXPECT_EQ(action->getType(), 15);
        EXPECT_EQ(action->getExecutionLevel(), 3);
        EXPECT_EQ(action->getCapabilities(), Tr::kCapabilityOutgoing);
    }
}

TEST(AppleScriptActionTest, UnexpectedElementsAreReportedAndOtherKindsRefused) {
    struct Messages : Vorn::ErrorMessageCallback {
        void message(int level, const VString& text) override {
            lines.push_back(std::to_string(level) + " " + std::string(text.view()));
        }
        std::vector<std::string> lines;
    } messages;
    Tr::AppleScriptAction action;
    // An unknown element does not stop parsing: elements after it are still read, as the name
    // check below shows, and one level-1 message names the tag.
    EXPECT_GT(action.fromStringReporting("ApSc<Outgoing Action=\"AppleScript\"><Script>s</Script>"
                                         "<Bogus>x</Bogus><Name>f</Name></Outgoing>",
                                         &messages),
              0);
    EXPECT_EQ(messages.lines,
              std::vector<std::string>{"1 Apple Script Action: ignored tag: Bogus"});
    EXPECT_EQ(action.script(), VString("s"));
    EXPECT_EQ(action.scriptName(), VString("f"));
    // A different Action attribute, or text without the prefix, gives 0 consumed characters, while
    // XML cut off inside the element throws instead.
    EXPECT_EQ(action.fromString("ApSc<Outgoing Action=\"Midi\"/>"), 0);
    EXPECT_THROW(action.fromString("ApSc<Outgoing"), Vorn::VException); // cut XML
    EXPECT_EQ(action.fromString("None"), 0);
}

TEST(AppleScriptActionTest, FunctionNamesAndParametersAreValidated) {
    const struct {
        const char* name;
        const char* message;
    } names[] = {
        {"a_b1", ""},
        {"", ""},
        {"_Start", ""},
        {"1abc", "cannot start a function name with a number"},
        {"a-b", "invalid character in function name"},
        {"caf\xc3\xa9", "invalid character in function name"},
        {"two words", "invalid character in function name"},
    };
    Tr::AppleScriptAction action;
    for (const auto& n : names) {
        // setScriptName stores the name even when it returns a message, so an invalid name is kept
        // and only reported. The empty name and a leading underscore are accepted.
        EXPECT_EQ(action.setScriptName(n.name), VString(n.message)) << n.name;
        EXPECT_EQ(action.scriptName(), VString(n.name));
    }

    const struct {
        const char* params;
        const char* message;
        std::vector<int> variables;
    } params[] = {
        {"", "", {}},
        {"oo", "", {0}},
        {"GA, pp ,xx", "", {10, 1, 9}},
        {"oo,,pp", "No variable name given.", {0, 1}},
        {"oo,", "No variable name given.", {0}},
        {"oo,ab,pp", "'ab' is not a valid variable.", {0, 1}},
        {"ooo", "'ooo' is not a valid variable.", {}},
    };
    // Items that are empty or not valid variables are left out of parameterVariables while the
    // rest keep their order. The message names the first problem, and the text is stored as given.
    // For example, "oo,ab,pp" gives the variables 0 and 1.
    for (const auto& p : params) {
        EXPECT_EQ(action.setParams(p.params), VString(p.message)) << p.params;
        EXPECT_EQ(action.params(), VString(p.params));
        EXPECT_EQ(action.parameterVariables(), p.variables) << p.params;
    }
}

TEST(AppleScriptActionTest, ExecutingDoesNothingAndFailsAndOfflineItIsReported) {
    Tr::AppleScriptAction action;
    action.setScriptName("go");
    Tr::TGlobalTranslateParams globals;
    int32_t locals[10] = {};
    // The context holds the globals, through which the offline listener is later set, and ten
    // zeroed locals.
    Tr::TTransContext context{&globals, 0, nullptr, 0, nullptr, locals};
    EXPECT_FALSE(action.execute(context));

    struct Offline : Tr::TOfflineActionListener {
        void offlineAction(const VString& description) override {
            lines.emplace_back(description.view());
        }
        std::vector<std::string> lines;
    } offline;
    globals.setOfflineActionListener(&offline);
    // With a listener set, execute still returns false but hands the listener the action's
    // description.
    EXPECT_FALSE(action.execute(context));
    EXPECT_EQ(offline.lines, std::vector<std::string>{"AppleScript: go"});
}

} // namespace
