#pragma once

#include "engine/TPresetHandler.h"
#include "engine/TTransStepMathEntry.h"
#include "engine/VarOrNumber.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"

#include <optional>

namespace Tr {

class TTransMsg;
class TTransStepMath;

// What the GUI does to the rules program of a translator, rule by rule or as a whole.
//
// Translators are addressed as in TProjectEditor; rules by their position in the program. The
// setters change a rule in place and keep its error text; a missing translator does nothing,
// a missing program or rule throws Vorn::VException "rule index out of bounds". Values the
// program cannot hold (variable indexes outside 0-369, an assignment to a number, unknown kinds
// and condition operators) are refused and change nothing.
//
// Threads: as TProjectEditor; every change is made under the preset lock held exclusively.
class TRulesEditor {
public:
    // Receives a rule field by field; each call returns false when the receiver cannot take it,
    // which ends the report.
    class Receiver {
    public:
        virtual ~Receiver() = default;
        virtual bool setOperation(int kind) = 0;
        virtual bool setOperands(VarOrNumber target, VarOrNumber left, VarOrNumber right) = 0;
        virtual bool setLabel(const Vorn::VString& text, const Vorn::VString& errorText) = 0;
        virtual bool setComparator(int condOp) = 0;
        virtual bool setComparands(VarOrNumber left, VarOrNumber right) = 0;
    };

    explicit TRulesEditor(TPresetHandler& handler) : handler_(handler) {}

    // The display texts in order; none when the translator is missing. A negative index throws
    // "Internal error: index out of bounds (translator=%d, preset=%d)".
    std::optional<Vorn::VStringList> displayTexts(int preset, int translator);
    Vorn::VString description(int preset, int translator);
    void setDescription(int preset, int translator, const Vorn::VString& description);
    int ruleCount(int preset, int translator);
    std::optional<Vorn::VString> displayText(int preset, int translator, int rule);
    std::optional<Vorn::VString> errorText(int preset, int translator, int rule);
    bool isErroneous(int preset, int translator, int rule);
    // The distinct texts of goto and label rules, sorted ignoring case.
    Vorn::VStringList jumpTexts(int preset, int translator);

    // Parses line into the rule at index, appending default rules up to it (at most one past the
    // end, else "rule index out of bounds"). A syntax error is thrown with the rule's error text
    // once the rule is stored as erroneous. A negative index does nothing.
    void parseLine(int preset, int translator, int rule, const Vorn::VString& line);
    // Replaces the program; the error lines, none when there are none or the translator is
    // missing.
    std::optional<Vorn::VStringList> parseCode(int preset, int translator,
                                               const Vorn::VString& code);
    // Inserts a default rule of kind 0-18 at index (negative: front, beyond the end: appended).
    bool addRule(int preset, int translator, int index, bool conditional, int kind);
    void deleteRule(int preset, int translator, int rule);
    void moveRule(int preset, int translator, int rule, bool up);

    void setAssignment(int preset, int translator, int rule, VarOrNumber target,
                       VarOrNumber source);
    // operator 1-10 becomes the kind; any other keeps it.
    void setExpression(int preset, int translator, int rule, VarOrNumber target, VarOrNumber left,
                       VarOrNumber right, int op);
    void setConditional(int preset, int translator, int rule, int condOp, int kind,
                        VarOrNumber condLeft, VarOrNumber condRight, VarOrNumber target,
                        VarOrNumber left, VarOrNumber right, const Vorn::VString& text);
    void setLabel(int preset, int translator, int rule, const Vorn::VString& name);
    void setJump(int preset, int translator, int rule, const Vorn::VString& label);
    void setExit(int preset, int translator, int rule, bool execute);

    // Reports the rule the line describes; false when the receiver refused a call.
    static bool reportLine(const Vorn::VString& line, Receiver& receiver);
    // Reports an existing rule; false when it is missing or the receiver refused a call.
    bool reportRule(int preset, int translator, int rule, Receiver& receiver);
    static bool report(const TTransStepMathEntry& entry, Receiver& receiver);

private:
    TTransMsg* findTranslator(int preset, int translator) const;
    const TTransStepMathEntry* findRule(int preset, int translator, int rule) const;
    // The translator's program, created empty when it has none.
    static TTransStepMath& program(TTransMsg& translator);
    // Applies change to the rule under the exclusive lock (see the class comment).
    template <class Change> void changeRule(int preset, int translator, int rule, Change change);

    TPresetHandler& handler_;
};

} // namespace Tr
