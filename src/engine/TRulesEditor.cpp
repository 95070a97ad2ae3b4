/*
 * Reads and edits the rules programs of translators, found through the preset handler by preset
 * and translator index. Every read holds the preset lock shared and every change holds it
 * exclusively. Most setters go through changeRule, which finds the rule and hands a lambda to the
 * program's updateEntry. Operand checks run before any lock is taken, so a refused value returns
 * without touching anything, even when the rule is missing. Reports copy the rule under the lock
 * and call the receiver after the lock is released.
 */
#include "engine/TRulesEditor.h"

#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "engine/TTransStepMath.h"
#include "engine/Variables.h"
#include "foundation/VException.h"
#include "foundation/VRWLock.h"

#include <algorithm>
#include <memory>

namespace Tr {

using Entry = TTransStepMathEntry;
using Vorn::ReadLockGuard;
using Vorn::VException;
using Vorn::VString;
using Vorn::VStringList;
using Vorn::WriteLockGuard;

namespace {

// The exception text thrown when a program or rule is missing, shared by changeRule and parseLine.
constexpr const char* kRuleOutOfBounds = "rule index out of bounds";

// A variable operand must index from 0 to kVariableIndexCount - 1: a negative index is refused,
// and so is kVariableIndexCount itself.
bool holdsVariable(VarOrNumber value) {
    return value.isVariable && value.value >= 0 && value.value < kVariableIndexCount;
}

// Numbers always pass; only a variable operand is range-checked.
bool storable(VarOrNumber value) {
    return !value.isVariable || holdsVariable(value);
}

// The target must be a variable because the result is stored there; left and right may be numbers.
bool storableOperands(VarOrNumber target, VarOrNumber left, VarOrNumber right) {
    return holdsVariable(target) && storable(left) && storable(right);
}

// The setters call this to make the rule unconditional, so a condition from the rule's earlier
// kind does not carry over.
void clearCondition(Entry& entry) {
    entry.setCondition(Entry::kNoCondition, VarOrNumber(), VarOrNumber());
}

} // namespace

// Null when the handler has no such preset; otherwise whatever the list returns for that
// translator index.
TTransMsg* TRulesEditor::findTranslator(int preset, int translator) const {
    TTransList* list = handler_.preset(preset);
    return list ? list->get(translator) : nullptr;
}

// Null for a missing translator or program, and for any rule outside 0..count-1. For example, rule
// 3 in a program of 3 rules is null.
const Entry* TRulesEditor::findRule(int preset, int translator, int rule) const {
    const TTransMsg* target = findTranslator(preset, translator);
    const TTransStepMath* rules = target ? target->rules() : nullptr;
    if (!rules || rule < 0 || rule >= rules->count())
        return nullptr;
    return &rules->entry(rule);
}

// Creating the program here lets parseLine, parseCode and addRule work on a translator that never
// had one. Readers treat a missing program as empty.
TTransStepMath& TRulesEditor::program(TTransMsg& translator) {
    if (!translator.rules())
        translator.setRules(std::make_unique<TTransStepMath>());
    return *translator.rules();
}

// A missing translator returns silently, while a missing program or rule throws. The write lock
// stays held across the whole change.
template <class Change>
void TRulesEditor::changeRule(int preset, int translator, int rule, Change change) {
    WriteLockGuard guard(handler_.presetLock());
    TTransMsg* target = findTranslator(preset, translator);
    if (!target)
        return;
    TTransStepMath* rules = target->rules();
    if (!rules || rule < 0 || rule >= rules->count())
        throw VException(kRuleOutOfBounds);
    rules->updateEntry(rule, change);
}

// The sign check runs before the lock. A negative index throws, a large one returns nullopt, and a
// translator without a program yields an empty list rather than none.
std::optional<VStringList> TRulesEditor::displayTexts(int preset, int translator) {
    if (preset < 0 || translator < 0)
        throw VException(VString::format(
            "Internal error: index out of bounds (translator=%d, preset=%d)", translator, preset));
    ReadLockGuard guard(handler_.presetLock());
    const TTransMsg* target = findTranslator(preset, translator);
    if (!target)
        return std::nullopt;
    VStringList texts;
    if (const TTransStepMath* rules = target->rules())
        for (int i = 0; i < rules->count(); ++i)
            texts.add(rules->entry(i).getDisplayText());
    return texts;
}

// Empty when there is no program. setDescription does not create a program, so a description given
// to such a translator is dropped.
VString TRulesEditor::description(int preset, int translator) {
    ReadLockGuard guard(handler_.presetLock());
    const TTransMsg* target = findTranslator(preset, translator);
    return target && target->rules() ? target->rules()->description() : VString();
}

void TRulesEditor::setDescription(int preset, int translator, const VString& description) {
    WriteLockGuard guard(handler_.presetLock());
    TTransMsg* target = findTranslator(preset, translator);
    if (target && target->rules())
        target->rules()->setDescription(description);
}

int TRulesEditor::ruleCount(int preset, int translator) {
    ReadLockGuard guard(handler_.presetLock());
    const TTransMsg* target = findTranslator(preset, translator);
    return target && target->rules() ? target->rules()->count() : 0;
}

// nullopt keeps a missing rule apart from a rule whose text is empty.
std::optional<VString> TRulesEditor::displayText(int preset, int translator, int rule) {
    ReadLockGuard guard(handler_.presetLock());
    const Entry* entry = findRule(preset, translator, rule);
    return entry ? std::optional<VString>(entry->getDisplayText()) : std::nullopt;
}

std::optional<VString> TRulesEditor::errorText(int preset, int translator, int rule) {
    ReadLockGuard guard(handler_.presetLock());
    const Entry* entry = findRule(preset, translator, rule);
    return entry ? std::optional<VString>(entry->errorText()) : std::nullopt;
}

bool TRulesEditor::isErroneous(int preset, int translator, int rule) {
    ReadLockGuard guard(handler_.presetLock());
    const Entry* entry = findRule(preset, translator, rule);
    return entry && entry->kind() == Entry::kErroneous;
}

// indexOfExact removes exact duplicates only; the list is then sorted once at the end.
VStringList TRulesEditor::jumpTexts(int preset, int translator) {
    ReadLockGuard guard(handler_.presetLock());
    VStringList texts;
    const TTransMsg* target = findTranslator(preset, translator);
    if (const TTransStepMath* rules = target ? target->rules() : nullptr) {
        for (int i = 0; i < rules->count(); ++i) {
            const Entry& entry = rules->entry(i);
            if ((entry.kind() == Entry::kGoto || entry.kind() == Entry::kLabel) &&
                !entry.text().isEmpty() && texts.indexOfExact(entry.text()) < 0)
                texts.add(entry.text());
        }
    }
    texts.sort();
    return texts;
}

// An index equal to the count appends one default rule; anything larger throws. For example, with
// 3 rules, index 3 appends and index 4 throws. A parse error is kept in error and thrown only
// after the lock is released; the rule stays stored with its error text.
void TRulesEditor::parseLine(int preset, int translator, int rule, const VString& line) {
    if (rule < 0)
        return;
    VString error;
    {
        WriteLockGuard guard(handler_.presetLock());
        TTransMsg* target = findTranslator(preset, translator);
        if (!target)
            return;
        // The bound is checked before program() runs, so an out-of-range index never leaves an
        // empty program behind. With no program the count is 0, so only index 0 is accepted.
        if (rule > (target->rules() ? target->rules()->count() : 0))
            throw VException(kRuleOutOfBounds);
        TTransStepMath& rules = program(*target);
        if (rule == rules.count())
            rules.insertEntry(rule, std::make_unique<Entry>());
        rules.updateEntry(rule, [&](Entry& entry) {
            if (!entry.parseLine(line))
                error = entry.errorText();
        });
    }
    if (!error.isEmpty())
        throw VException(error);
}

std::optional<VStringList> TRulesEditor::parseCode(int preset, int translator,
                                                   const VString& code) {
    VStringList errors;
    {
        WriteLockGuard guard(handler_.presetLock());
        TTransMsg* target = findTranslator(preset, translator);
        if (!target)
            return std::nullopt;
        // The error lines are collected under the lock and returned after it is released.
        program(*target).parseCode(code, errors);
    }
    // An empty error list becomes nullopt, the same result as a missing translator.
    if (errors.count() == 0)
        return std::nullopt;
    return errors;
}

// The kind is checked before the lock, so an unknown kind returns false without touching the
// presets.
bool TRulesEditor::addRule(int preset, int translator, int index, bool conditional, int kind) {
    if (kind < 0 || kind >= Entry::kKindCount)
        return false;
    WriteLockGuard guard(handler_.presetLock());
    TTransMsg* target = findTranslator(preset, translator);
    if (!target)
        return false;
    TTransStepMath& rules = program(*target);
    auto entry = std::make_unique<Entry>();
    entry->setKind(kind);
    // A conditional rule starts as kEqual with default comparands; an unconditional one starts
    // with kNoCondition.
    entry->setCondition(conditional ? Entry::kEqual : Entry::kNoCondition, VarOrNumber(),
                        VarOrNumber());
    if (kind == Entry::kComment)
        entry->setText("// ");
    // The index is clamped into 0..count. For example, with 4 rules, -2 inserts at the front and
    // 10 appends at 4.
    rules.insertEntry(std::clamp(index, 0, rules.count()), std::move(entry));
    return true;
}

void TRulesEditor::deleteRule(int preset, int translator, int rule) {
    WriteLockGuard guard(handler_.presetLock());
    TTransMsg* target = findTranslator(preset, translator);
    TTransStepMath* rules = target ? target->rules() : nullptr;
    if (rules && rule >= 0 && rule < rules->count())
        rules->removeEntry(rule);
}

// Swaps the rule with its neighbour. Moving the first rule up, or the last rule down, fails the
// bounds check and does nothing.
void TRulesEditor::moveRule(int preset, int translator, int rule, bool up) {
    WriteLockGuard guard(handler_.presetLock());
    TTransMsg* target = findTranslator(preset, translator);
    TTransStepMath* rules = target ? target->rules() : nullptr;
    const int other = up ? rule - 1 : rule + 1;
    if (rules && rule >= 0 && rule < rules->count() && other >= 0 && other < rules->count())
        rules->swapEntries(rule, other);
}

void TRulesEditor::setAssignment(int preset, int translator, int rule, VarOrNumber target,
                                 VarOrNumber source) {
    // This check comes before changeRule, so a refused operand returns quietly even when the rule
    // is missing, instead of throwing.
    if (!storableOperands(target, source, VarOrNumber()))
        return;
    changeRule(preset, translator, rule, [&](Entry& entry) {
        entry.setKind(Entry::kAssign);
        entry.setOperand(0, target);
        entry.setOperand(1, source);
        clearCondition(entry);
    });
}

void TRulesEditor::setExpression(int preset, int translator, int rule, VarOrNumber target,
                                 VarOrNumber left, VarOrNumber right, int op) {
    if (!storableOperands(target, left, right))
        return;
    changeRule(preset, translator, rule, [&](Entry& entry) {
        // An op outside kAdd..kShiftRight leaves the rule's kind unchanged and still replaces the
        // operands.
        if (op >= Entry::kAdd && op <= Entry::kShiftRight)
            entry.setKind(op);
        entry.setOperand(0, target);
        entry.setOperand(1, left);
        entry.setOperand(2, right);
        clearCondition(entry);
    });
}

void TRulesEditor::setConditional(int preset, int translator, int rule, int condOp, int kind,
                                  VarOrNumber condLeft, VarOrNumber condRight, VarOrNumber target,
                                  VarOrNumber left, VarOrNumber right, const VString& text) {
    // Kinds from kAssign to kShiftRight store a result, so only they need a variable target. Other
    // kinds accept a number there.
    const bool computes = kind >= Entry::kAssign && kind <= Entry::kShiftRight;
    if (kind < 0 || kind >= Entry::kKindCount || condOp < 0 || condOp > Entry::kNoCondition ||
        !storable(condLeft) || !storable(condRight) || !storable(target) || !storable(left) ||
        !storable(right) || (computes && !holdsVariable(target)))
        return;
    changeRule(preset, translator, rule, [&](Entry& entry) {
        entry.setKind(kind);
        entry.setCondition(condOp, condLeft, condRight);
        entry.setOperand(0, target);
        entry.setOperand(1, left);
        entry.setOperand(2, right);
        entry.setText(text);
    });
}

void TRulesEditor::setLabel(int preset, int translator, int rule, const VString& name) {
    changeRule(preset, translator, rule, [&](Entry& entry) {
        entry.setKind(Entry::kLabel);
        entry.setText(name);
        clearCondition(entry);
    });
}

void TRulesEditor::setJump(int preset, int translator, int rule, const VString& label) {
    changeRule(preset, translator, rule, [&](Entry& entry) {
        entry.setKind(Entry::kGoto);
        entry.setText(label);
        clearCondition(entry);
    });
}

void TRulesEditor::setExit(int preset, int translator, int rule, bool execute) {
    changeRule(preset, translator, rule, [&](Entry& entry) {
        entry.setKind(execute ? Entry::kExitExecute : Entry::kExitSkip);
        clearCondition(entry);
    });
}

// Fields are reported in this order: operation, then operands or label, then comparator, then
// comparands only when the rule has a condition. The first false return stops the report.
bool TRulesEditor::report(const Entry& entry, Receiver& receiver) {
    if (!receiver.setOperation(entry.kind()))
        return false;
    // Kinds up to kShiftRight report operands. Kinds above that, up to kErroneous, report text and
    // error text. Higher kinds report neither.
    if (entry.kind() <= Entry::kShiftRight) {
        if (!receiver.setOperands(entry.operand(0), entry.operand(1), entry.operand(2)))
            return false;
    } else if (entry.kind() <= Entry::kErroneous) {
        if (!receiver.setLabel(entry.text(), entry.errorText()))
            return false;
    }
    if (!receiver.setComparator(entry.condOp()))
        return false;
    return !entry.hasCondition() ||
           receiver.setComparands(entry.condOperand(0), entry.condOperand(1));
}

bool TRulesEditor::reportLine(const VString& line, Receiver& receiver) {
    // The line is parsed into a temporary entry, which is reported without touching any preset.
    return report(Entry(line, -1), receiver);
}

// The rule is copied under the read lock and reported after the lock is released, so the
// receiver's calls never run while the lock is held.
bool TRulesEditor::reportRule(int preset, int translator, int rule, Receiver& receiver) {
    std::optional<Entry> copy;
    {
        ReadLockGuard guard(handler_.presetLock());
        if (const Entry* entry = findRule(preset, translator, rule))
            copy = *entry;
    }
    return copy && report(*copy, receiver);
}

} // namespace Tr
