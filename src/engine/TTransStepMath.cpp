/*
 * Holds one translator's rule program: an owned list of parsed rules, a description, and a table
 * of goto destinations indexed by rule position. Every change ends in resolveJumps, either
 * directly or through renumber, so the table matches the list before execute reads it. execute
 * walks the rules from position 0 and lets each one evaluate itself. It then acts only on the
 * control kinds: a goto continues after its label, a skip passes over the rules that follow, and
 * an exit returns. toStored writes the "StMa" field; fromStored builds the new list aside and
 * replaces the program only once the whole field has been read.
 */
#include "engine/TTransStepMath.h"

#include "engine/ActionFields.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransEvent.h"
#include "foundation/TIniFile.h"
#include "foundation/VException.h"
#include "foundation/VStringList.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace Tr {

using Vorn::VString;
using Entry = TTransStepMathEntry;

namespace {

// Characters of the "StMa" tag that opens the stored field.
constexpr int kTagLength = 4;
constexpr const char* kInfiniteLoop = "Infinite Loop detected!";

// Log format that writes the rule's display text; it returns false when the parts carry no rule.
bool statementText(const TLogLine&, const TLogLine::Parts& parts, VString& text) {
    if (!parts.rule)
        return false;
    text = parts.rule->getDisplayText();
    return true;
}

bool missingLabelText(const TLogLine&, const TLogLine::Parts& parts, VString& text) {
    if (!parts.rule)
        return false;
    text =
        VString::format("Error: Cannot find jump destination: \"%s\"", parts.rule->text().c_str());
    return true;
}

// A line of the rule at index, made by format (the infinite loop line when null).
void logRuleLine(const TTransEvent& event, const Entry& rule, int index, TLogLine::Format format) {
    // With a null format the line gets kNothing and the fixed infinite-loop text; numbers[0]
    // always carries the rule position.
    TLogLine line = TLogLine::ofEvent(TGlobalTranslateParams::kLogRules, event,
                                      format ? TLogLine::kRule : TLogLine::kNothing);
    line.numbers[0] = index;
    if (format)
        line.format = format;
    else
        line.setText(kInfiniteLoop);
    event.globals->log(line, {nullptr, &rule});
}
// Tag (4) plus count digits (4): a field shorter than 8 characters is refused before anything is
// read.
constexpr int kMinimumStoredLength = 8;
constexpr int kCountDigits = 4;

// Label names compare ignoring ASCII case, as VString::equals does.
std::string labelKey(const VString& name) {
    // Only a-z is raised, so other bytes must match exactly; "Loop" and "LOOP" give the same key.
    std::string key(name.view());
    for (char& c : key) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

// True when the last operand of an assignment or arithmetic rule is the literal 0. That operand is
// operand 1 for kAssign and operand 2 for the operators. Kinds above kShiftRight carry no
// operands.
bool endsWithZero(const Entry& rule) {
    if (rule.kind() > Entry::kShiftRight)
        return false;
    const VarOrNumber& last = rule.operand(rule.kind() == Entry::kAssign ? 1 : 2);
    return !last.isVariable && last.value == 0;
}

// Every failure of fromStored ends here, so callers see the single message "corrupt rule".
[[noreturn]] void corrupt() {
    throw Vorn::VException("corrupt rule");
}

} // namespace

void TTransStepMath::addEntry(std::unique_ptr<TTransStepMathEntry> entry) {
    // Added before release, so if add throws the unique_ptr still owns and frees the entry.
    entries_.add(entry.get());
    entry.release();
    // A new goto or label can change destinations, so the table is rebuilt.
    resolveJumps();
}

void TTransStepMath::insertEntry(int index, std::unique_ptr<TTransStepMathEntry> entry) {
    entries_.add(entry.get());
    entry.release();
    // The appended rule is rotated to index and every later rule moves one place up: [a,b,c,n]
    // with index 1 gives [a,n,b,c].
    std::rotate(entries_.begin() + index, entries_.end() - 1, entries_.end());
    renumber();
}

void TTransStepMath::removeEntry(int index) {
    entries_.removeAt(index);
    renumber();
}

void TTransStepMath::swapEntries(int first, int second) {
    std::iter_swap(entries_.begin() + first, entries_.begin() + second);
    renumber();
}

// Makes each rule's stored index equal its position after a structural change, then rebuilds the
// jump table.
void TTransStepMath::renumber() {
    for (int i = 0; i < count(); ++i)
        entries_.get(i)->setIndex(i);
    resolveJumps();
}

// Pass one maps each label key to its last position and counts labels of that name. Labels "A" at
// 2 and 5 give {5, 2}. Pass two copies that pair to each goto. Unmatched gotos and all other
// positions keep the default {-1, 0}.
void TTransStepMath::resolveJumps() {
    const int n = count();
    jumpTargets_.assign(static_cast<size_t>(n), JumpTarget{});
    std::unordered_map<std::string, JumpTarget> labels;
    for (int i = 0; i < n; ++i) {
        if (entry(i).kind() == Entry::kLabel) {
            JumpTarget& target = labels[labelKey(entry(i).text())];
            target.label = i;
            ++target.labelCount;
        }
    }
    // Without labels every entry stays at the default, so the second pass is skipped.
    if (labels.empty())
        return;
    for (int i = 0; i < n; ++i) {
        if (entry(i).kind() != Entry::kGoto)
            continue;
        const auto found = labels.find(labelKey(entry(i).text()));
        if (found != labels.end())
            jumpTargets_[static_cast<size_t>(i)] = found->second;
    }
}

void TTransStepMath::setDescription(const VString& description) {
    // Checked before assigning, so a throw keeps the old description.
    TIniFile::checkItemLength(description, "The rules description");
    description_ = description;
}

bool TTransStepMath::parseCode(const VString& text, Vorn::VStringList& errors) {
    Vorn::VStringList lines;
    lines.setText(text);
    // A line is stored whole, behind a marker of up to 6 bytes: refused before anything changes.
    for (int i = 0; i < lines.count(); ++i)
        TIniFile::checkItemLength(lines.get(i), VString::format("Line %d", i + 1).c_str(), 6);
    // Reached only after every line passed the length check, so a throw above leaves the old
    // program in place.
    entries_.clear();
    bool valid = true;
    for (int i = 0; i < lines.count(); ++i) {
        // Every line becomes a rule, blank ones included (they parse as comments). The index is
        // zero-based, while messages count lines from 1.
        auto rule = std::make_unique<Entry>(lines.get(i), i);
        if (rule->kind() == Entry::kErroneous) {
            errors.add(
                VString::format("Line %d: parse error: %s", i + 1, rule->errorText().c_str()));
            valid = false;
        }
        entries_.add(rule.get());
        rule.release();
    }
    resolveJumps();
    return valid;
}

VString TTransStepMath::toStored() const {
    VString text("StMa");
    appendTextField(text, description_);
    // Four upper-case hexadecimal digits: 3 rules give "0003".
    text += VString::format("%04X", count());
    for (const Entry* rule : entries_)
        rule->appendStored(text);
    return text;
}

int TTransStepMath::fromStored(const VString& text, int position) {
    const int length = text.length();
    // Refused when position is negative, fewer than 8 characters remain, or the tag is not exactly
    // "StMa".
    if (position < 0 || length - position < kMinimumStoredLength ||
        !text.substring(position, kTagLength).equals("StMa", true))
        corrupt();
    VString description;
    int index = position + kTagLength;
    try {
        index += readTextField(text, index, description);
    } catch (const Vorn::VException&) {
        // A bad description field becomes the same "corrupt rule" error.
        corrupt();
    }
    if (length - index < kCountDigits)
        corrupt();
    // A negative count is read as zero rules.
    const int ruleCount = std::max(readHexDigits(text, index, kCountDigits), 0);
    index += kCountDigits;

    Vorn::VOwnedList<Entry> read;
    // Stops at the counted number, at the end of the text, or at a rule that consumes nothing.
    // Characters after the last counted rule are left for the caller.
    for (int i = 0; i < ruleCount && index < length; ++i) {
        auto rule = std::make_unique<Entry>();
        const int used = rule->readStored(text, index);
        if (used <= 0)
            break;
        rule->setIndex(i);
        read.add(rule.get());
        rule.release();
        index += used;
    }
    // Fewer readable rules than the count means the field was cut short.
    if (read.count() < ruleCount)
        corrupt();
    // The field has no end mark. A last rule ending in the number 0, written back before an
    // "x" that follows the field, would read as a hexadecimal number: such a field is left whole.
    if (ruleCount > 0 && index < length &&
        (text.charAt(index) == 'x' || text.charAt(index) == 'X') &&
        endsWithZero(*read.get(ruleCount - 1)))
        corrupt();
    // Nothing is replaced until every check has passed, so a throw leaves both the rules and the
    // description unchanged.
    entries_ = std::move(read);
    description_ = description;
    resolveJumps();
    return index - position;
}

VString TTransStepMath::getShortDescription() const {
    if (!description_.isEmpty())
        return description_;
    if (count() == 1)
        return entry(0).getDisplayText();
    return VString::format("%d rules", count());
}

void TTransStepMath::appendListing(Vorn::VStringList& lines, bool oneLine) const {
    if (oneLine) {
        lines.add("Rules: " + getShortDescription());
    } else if (count() == 1) {
        lines.add("Rules: '" + entry(0).getDisplayText() + "'");
    } else {
        lines.add("Rules:");
        for (const Entry* rule : entries_)
            lines.add("  " + rule->getDisplayText());
    }
}

void TTransStepMath::assign(const TTransStepMath& other) {
    if (this == &other)
        return;
    // Copies are built aside, so a throwing copy leaves this program as it was.
    Vorn::VOwnedList<Entry> copies;
    for (const Entry* rule : other.entries_) {
        auto copy = std::make_unique<Entry>(*rule);
        copies.add(copy.get());
        copy.release();
    }
    entries_ = std::move(copies);
    description_ = other.description_;
    resolveJumps();
}

int TTransStepMath::skipRule(int position) const {
    // Comments from position on are passed over, then the next rule is stepped over. With comments
    // at 3 and 4 and an assignment at 5, position 3 gives 6. At the end the result is count()+1,
    // which stops execute.
    while (position < count() && entry(position).kind() == Entry::kComment)
        ++position;
    return position + 1;
}

int TTransStepMath::execute(TTransEvent& event, bool* ranAway) const {
    const TGlobalTranslateParams* globals = event.globals;
    const bool logging =
        globals != nullptr && globals->isLogging(TGlobalTranslateParams::kLogRules);
    const int n = count();
    int jumps = 0;
    int i = 0;
    while (i < n) {
        const Entry& rule = entry(i);
        // evaluate is false for labels, comments, erroneous rules and conditions that fail. For
        // kinds up to kShiftRight it has already written the result.
        if (!rule.evaluate(event, logging)) {
            ++i;
            continue;
        }
        const int kind = rule.kind();
        if (kind <= Entry::kShiftRight) {
            ++i;
            continue;
        }
        // A conditional rule was already logged as "condition satisfied" inside evaluate.
        if (logging && !rule.hasCondition())
            logRuleLine(event, rule, i, &statementText);
        switch (kind) {
        case Entry::kGoto: {
            // Every label of the name counts as a jump; past the limit none is taken.
            const JumpTarget& target = jumpTargets_[static_cast<size_t>(i)];
            // A goto to a name with two labels adds 2 per goto. Gotos run while 2n <= 100000, so
            // the 50001st goto ends the rules.
            jumps += target.labelCount;
            if (target.labelCount > 0 && jumps <= kMaxJumps) {
                i = target.label + 1;
                continue;
            }
            if (ranAway)
                *ranAway = target.labelCount > 0;
            if (logging) {
                // Logs one infinite-loop line per label count above the limit, at most labelCount
                // of them; with no label none. The destination line follows in both cases.
                for (int k = std::min(target.labelCount, jumps - kMaxJumps); k > 0; --k)
                    logRuleLine(event, rule, i, nullptr);
                logRuleLine(event, rule, i, &missingLabelText);
            }
            // Returns 0 here, whether the limit was passed or the label is missing.
            return 0;
        }
        case Entry::kSkipNext:
            // The rule after the skip is passed over, along with any comments before it.
            i = skipRule(i + 1);
            break;
        case Entry::kSkipNext2:
            // Passes over two non-comment rules the same way.
            i = skipRule(skipRule(i + 1));
            break;
        case Entry::kExitExecute:
            return 0;
        case Entry::kExitSkip:
            return 1;
        default:
            ++i;
            break;
        }
    }
    // Running past the last rule returns 0.
    return 0;
}

} // namespace Tr
