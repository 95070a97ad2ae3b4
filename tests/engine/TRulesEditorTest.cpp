/*
 * Tests TRulesEditor on a fixture handler holding one preset with two translators. Their options
 * are reset, so neither translator has a rules program to begin with. Edits address a rule by
 * preset, translator and rule index. Results are read back as the display texts joined with '|'.
 * The reporting functions are checked through Recorder, a Receiver that logs each callback as one
 * word and can refuse one at a chosen point.
 */
#include "engine/TRulesEditor.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "engine/TTransStepMath.h"
#include "foundation/VException.h"

#include "VStringPrinter.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using Entry = Tr::TTransStepMathEntry;
using Tr::TRulesEditor;
using Tr::VarOrNumber;
using Vorn::VString;
using Vorn::VStringList;

// Gives "v" for a variable or "n" for a number, followed by the value, e.g. variable 11 as "v11"
// and number 16 as "n16".
std::string operand(VarOrNumber value) {
    return (value.isVariable ? "v" : "n") + std::to_string(value.value);
}

// Each report as one word per call.
class Recorder : public TRulesEditor::Receiver {
public:
    // refuseAt is compared with the length of the logged text, not with a call count.
    explicit Recorder(int refuseAt = -1) : refuseAt_(refuseAt) {}
    bool setOperation(int kind) override { return record("op" + std::to_string(kind)); }
    bool setOperands(VarOrNumber target, VarOrNumber left, VarOrNumber right) override {
        return record("operands(" + operand(target) + "," + operand(left) + "," + operand(right) +
                      ")");
    }
    bool setLabel(const VString& text, const VString& errorText) override {
        return record("label(" + std::string(text.c_str()) + "," + errorText.c_str() + ")");
    }
    bool setComparator(int condOp) override { return record("cmp" + std::to_string(condOp)); }
    bool setComparands(VarOrNumber left, VarOrNumber right) override {
        return record("comparands(" + operand(left) + "," + operand(right) + ")");
    }
    std::string calls;

private:
    bool record(const std::string& call) {
        // A call is refused when the logged text has exactly refuseAt characters. With 3, "op0" is
        // recorded and the next call fails. The default -1 converts to the largest size_t, which
        // no log reaches.
        if (calls.size() == static_cast<size_t>(refuseAt_))
            return false;
        calls += (calls.empty() ? "" : " ") + call;
        return true;
    }
    int refuseAt_;
};

class TRulesEditorTest : public ::testing::Test {
protected:
    TRulesEditorTest() {
        // The preset is added at index 0, so every test addresses preset 0 and preset 1 stays
        // missing.
        list = handler.addPreset(0);
        for (int i = 0; i < 2; ++i) {
            Tr::TTransMsgPtr t = Tr::makeTranslator();
            t->resetOptions();
            list->addTranslator(std::move(t));
        }
    }
    // Returns null until something creates a program for that translator.
    Tr::TTransStepMath* rules(int translator = 0) { return list->get(translator)->rules(); }
    std::string texts(int translator = 0) {
        return editor.displayTexts(0, translator)->getText("|").c_str();
    }
    // parseCode returns nothing on success, so any error list fails the test at once.
    void program(const char* code) { ASSERT_FALSE(editor.parseCode(0, 0, code)); }

    Tr::TGlobalTranslateParams globals;
    // The handler is built from globals, and the editor from the handler. Their declaration order
    // makes each exist before the next one uses it.
    Tr::TPresetHandler handler{&globals};
    Tr::TTransList* list = nullptr;
    TRulesEditor editor{handler};
};

TEST_F(TRulesEditorTest, SettersNeedAnExistingRule) {
    // With no program, every setter throws the same message. parseLine at 1 fails too, because the
    // only position an empty program accepts is 0.
    const std::function<void()> calls[] = {
        [&] { editor.setLabel(0, 0, 0, "a"); },
        [&] { editor.setJump(0, 0, 0, "a"); },
        [&] { editor.setExit(0, 0, 0, true); },
        [&] { editor.setAssignment(0, 0, 0, VarOrNumber::variable(1), VarOrNumber::number(1)); },
        [&] { editor.parseLine(0, 0, 1, "pp=1"); }, // two past the end of no program
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const Vorn::VException& e) {
            EXPECT_EQ(e.message(), "rule index out of bounds");
        }
    }
    // None of the failing calls created a program as a side effect.
    EXPECT_EQ(rules(), nullptr); // no program was created
    program("pp=1");
    // With one rule, both 1 and -1 are out of bounds. A missing translator, by contrast, is
    // ignored without a throw.
    EXPECT_THROW(editor.setLabel(0, 0, 1, "a"), Vorn::VException);
    EXPECT_THROW(editor.setLabel(0, 0, -1, "a"), Vorn::VException);
    editor.setLabel(0, 5, 0, "a"); // missing translator: nothing
    EXPECT_EQ(texts(), "pp=1");
}

TEST_F(TRulesEditorTest, ParseLineAppendsOnlyAtTheEnd) {
    // Index -1 is ignored without creating a program. Index 0 then creates one, index 1 appends,
    // and index 0 again replaces the first rule.
    editor.parseLine(0, 0, -1, "pp=1");
    EXPECT_EQ(rules(), nullptr);
    editor.parseLine(0, 0, 0, "pp=1");
    editor.parseLine(0, 0, 1, "qq=2");
    editor.parseLine(0, 0, 0, "pp=3");
    EXPECT_EQ(texts(), "pp=3|qq=2");
    // An index far beyond the end would allocate that many rules: refused.
    EXPECT_THROW(editor.parseLine(0, 0, 2000000, "pp=1"), Vorn::VException);
    // With two rules, 2 is the append position, so 3 is refused and the count stays 2.
    EXPECT_THROW(editor.parseLine(0, 0, 3, "pp=1"), Vorn::VException);
    EXPECT_EQ(editor.ruleCount(0, 0), 2);

    try {
        // A line that fails to parse still throws, but it is stored. The thrown message equals the
        // stored error text, the rule is marked erroneous, and its display text stays as written.
        editor.parseLine(0, 0, 2, "pp=qq+");
        ADD_FAILURE() << "no exception";
    } catch (const Vorn::VException& e) {
        EXPECT_EQ(e.message(), *editor.errorText(0, 0, 2));
    }
    EXPECT_TRUE(editor.isErroneous(0, 0, 2));
    EXPECT_EQ(*editor.displayText(0, 0, 2), "pp=qq+"); // kept as written
    // Asking past the end, or on a translator with no program, gives nothing instead of throwing.
    EXPECT_FALSE(editor.displayText(0, 0, 3));
    EXPECT_FALSE(editor.errorText(0, 1, 0));
}

TEST_F(TRulesEditorTest, ParseCodeAddRuleDeleteAndMove) {
    EXPECT_FALSE(editor.parseCode(0, 0, "pp=1\nqq=2"));
    // Errors come back one per line with a "Line n:" prefix. The program is still stored:
    // translator 1 reaches three rules after one addRule below. A translator that does not exist
    // gives no error list.
    const std::optional<VStringList> errors = editor.parseCode(0, 1, "pp=1\npp=qq+");
    ASSERT_TRUE(errors);
    EXPECT_EQ(errors->getText("|"), "Line 2: parse error: second operand expected");
    EXPECT_FALSE(editor.parseCode(0, 7, "pp=1"));

    // -5 clamps to the front, and 99 appends. Kinds outside 0..kKindCount-1 are refused. The flag
    // set to true makes the new assignment conditional, with the default "0==0" test.
    EXPECT_TRUE(editor.addRule(0, 0, -5, false, Entry::kComment));
    EXPECT_FALSE(editor.addRule(0, 0, 0, false, Entry::kKindCount));
    EXPECT_FALSE(editor.addRule(0, 0, 0, false, -1));
    EXPECT_TRUE(editor.addRule(0, 0, 99, true, Entry::kAssign));
    EXPECT_EQ(texts(), "// |pp=1|qq=2|if 0==0 then pp=0");
    EXPECT_EQ(rules()->entry(3).condOp(), Entry::kEqual);

    // The flag true moves a rule up and false moves it down. Trace from "//,pp=1,qq=2,if": index 3
    // cannot move down, index 0 moving down gives "pp=1,//,qq=2,if", and index 3 moving up gives
    // "pp=1,//,if,qq=2".
    editor.moveRule(0, 0, 0, true); // nowhere to go
    editor.moveRule(0, 0, 3, false);
    editor.moveRule(0, 0, 0, false);
    editor.moveRule(0, 0, 3, true);
    EXPECT_EQ(texts(), "pp=1|// |if 0==0 then pp=0|qq=2");
    // Indices 4 and -1 are ignored. Deleting 1 removes the comment and renumbers the rules after
    // it, so the last rule's index is 2 again.
    editor.deleteRule(0, 0, 4);
    editor.deleteRule(0, 0, -1);
    editor.deleteRule(0, 0, 1);
    EXPECT_EQ(texts(), "pp=1|if 0==0 then pp=0|qq=2");
    EXPECT_EQ(rules()->entry(2).index(), 2);

    EXPECT_TRUE(editor.addRule(0, 1, 0, false, Entry::kExitSkip));
    EXPECT_EQ(editor.ruleCount(0, 1), 3);
    EXPECT_TRUE(editor.displayTexts(0, 1));
    // A bad translator index throws, but a missing preset gives nothing.
    EXPECT_THROW(editor.displayTexts(0, -1), Vorn::VException);
    EXPECT_FALSE(editor.displayTexts(1, 0));
}

TEST_F(TRulesEditorTest, SettersChangeTheRuleInPlace) {
    program("pp=1\nqq=2\nrr=3\nss=4");
    // An erroneous rule: its error text survives the setters.
    EXPECT_THROW(editor.parseLine(0, 0, 4, "tt=qq+"), Vorn::VException);
    const VString error = *editor.errorText(0, 0, 4);
    const VarOrNumber gb = VarOrNumber::variable(11);
    editor.setAssignment(0, 0, 0, gb, VarOrNumber::number(7));
    // Operation 3 shows as "*". Operation 11 yields "gb=gb", as the expected texts show.
    editor.setExpression(0, 0, 1, gb, gb, VarOrNumber::number(2), 3);
    editor.setExpression(0, 0, 2, gb, gb, VarOrNumber::number(2), 11); // kind kept
    editor.setLabel(0, 0, 3, "top");
    editor.setJump(0, 0, 4, "top");
    EXPECT_EQ(texts(), "gb=7|gb=gb*2|gb=gb|Label \"top\"|Goto \"top\"");
    // setJump replaced the content of rule 4 but kept its error text.
    EXPECT_EQ(*editor.errorText(0, 0, 4), error);
    EXPECT_EQ(editor.jumpTexts(0, 0).getText("|"), "top");

    editor.setConditional(0, 0, 0, Entry::kGreater, Entry::kSubtract, gb, VarOrNumber::number(1),
                          gb, gb, VarOrNumber::number(1), "");
    EXPECT_EQ(*editor.displayText(0, 0, 0), "if gb>1 then gb=gb-1");
    // The flag false gives the exit kind kExitSkip.
    editor.setExit(0, 0, 1, false);
    EXPECT_EQ(rules()->entry(1).kind(), Entry::kExitSkip);

    // Values the program cannot hold leave the rule as it was.
    const std::function<void()> refused[] = {
        [&] { editor.setAssignment(0, 0, 0, VarOrNumber::number(1), gb); },
        [&] { editor.setAssignment(0, 0, 0, VarOrNumber::variable(370), gb); },
        [&] { editor.setAssignment(0, 0, 0, gb, VarOrNumber::variable(-1)); },
        [&] { editor.setExpression(0, 0, 0, gb, gb, VarOrNumber::variable(400), 1); },
        [&] { editor.setConditional(0, 0, 0, 7, 0, gb, gb, gb, gb, gb, ""); },
        [&] { editor.setConditional(0, 0, 0, 1, 19, gb, gb, gb, gb, gb, ""); },
        [&] { editor.setConditional(0, 0, 0, 1, 0, gb, gb, VarOrNumber::number(3), gb, gb, ""); },
        [&] {
            editor.setConditional(0, 0, 0, 1, 0, VarOrNumber::variable(999), gb, gb, gb, gb, "");
        },
    };
    for (const auto& call : refused) {
        call();
        EXPECT_EQ(*editor.displayText(0, 0, 0), "if gb>1 then gb=gb-1");
    }

    editor.setDescription(0, 0, "counts down");
    EXPECT_EQ(editor.description(0, 0), "counts down");
    // A translator without rules keeps no description, and setting one does not create a program.
    editor.setDescription(0, 1, "no rules");
    EXPECT_EQ(editor.description(0, 1), "");
    EXPECT_EQ(list->get(1)->rules(), nullptr);
}

TEST_F(TRulesEditorTest, ReportsEachRuleKind) {
    struct Case {
        const char* line;
        const char* calls;
    };
    // reportLine parses a line without storing it. It reports the operation, then operands or a
    // label, then the comparator, then comparands only for conditionals. Unconditional lines
    // report comparator 6. A hex literal arrives as its value, 0x10 as n16, and an erroneous line
    // reports its text together with its error.
    const Case cases[] = {
        {"pp=qq+1", "op1 operands(v1,v2,n1) cmp6"},
        {"if gb>=0x10 then pp=5", "op0 operands(v1,n5,n0) cmp3 comparands(v11,n16)"},
        {"goto \"a\"", "op11 label(a,) cmp6"},
        {"if pp==1 then label \"b\"", "op12 label(b,) cmp1 comparands(v1,n1)"},
        {"// note", "op13 label(// note,) cmp6"},
        {"pp=qq+", "op14 label(pp=qq+,second operand expected) cmp6"},
        {"skip next rule", "op15 cmp6"},
        {"exit rules, execute Outgoing Action", "op17 cmp6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Recorder recorder;
        EXPECT_TRUE(TRulesEditor::reportLine(c.line, recorder));
        EXPECT_EQ(recorder.calls, c.calls);
    }

    program("if pp<1 then qq=1");
    Recorder stored;
    // A stored rule is reported in the same form as a parsed line.
    EXPECT_TRUE(editor.reportRule(0, 0, 0, stored));
    EXPECT_EQ(stored.calls, "op0 operands(v2,n1,n0) cmp4 comparands(v1,n1)");
    Recorder missing;
    // A missing rule returns false before any callback.
    EXPECT_FALSE(editor.reportRule(0, 0, 1, missing));
    EXPECT_EQ(missing.calls, "");
    Recorder refusing(3); // refuses the second call
    // Reporting stops at the first refused callback and returns false, so only "op0" was logged.
    EXPECT_FALSE(editor.reportRule(0, 0, 0, refusing));
    EXPECT_EQ(refusing.calls, "op0");
}

} // namespace
