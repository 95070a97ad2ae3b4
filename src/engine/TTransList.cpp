/*
 * Keeps a preset's ordered translator list and its per-type action counts, and saves and loads the
 * preset as one INI section. save writes the preset keys, then Name, Incoming, Outgoing and
 * Options with consecutive numbers for each translator savesTranslator keeps. loadRecord reads
 * them back under the handler's preset lock until the first number whose four keys are all empty,
 * and reportUnloadedKeys then lists every non-empty line that load ignored. load applies the
 * stored active flag only after the lock is released, so setActive's notifications run outside it.
 * Translators are held as raw pointers carrying the preset's reference; takeTranslator hands that
 * reference back as a TTransMsgPtr.
 */
#include "engine/TTransList.h"

#include "engine/ActionTypes.h"
#include "engine/RecordValue.h"
#include "engine/TErrorMessageHandler.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransAction.h"
#include "foundation/TIniFile.h"
#include "foundation/VException.h"
#include "foundation/VRWLock.h"

#include <algorithm>
#include <climits>
#include <map>

namespace Tr {

using Vorn::VString;

namespace {

// Builds numbered keys, such as "Options3" for key "Options" and n 3.
VString indexedKey(const char* key, int n) {
    return VString::format("%s%d", key, n);
}

// The number of a translator key ("Incoming12" -> 12), or -1 when key is not name followed by a
// number as save writes it (decimal, no leading zero).
long long keyNumber(std::string_view key, std::string_view name) {
    if (key.size() <= name.size() || key.substr(0, name.size()) != name)
        return -1;
    // Never empty: the size check requires at least one character after name.
    const std::string_view digits = key.substr(name.size());
    // Rejects "Name01" but accepts "Name0": only the single digit zero may start with 0.
    if (digits.size() > 1 && digits[0] == '0')
        return -1;
    // Digits are still checked after number stops growing, so a long run ending in a letter is
    // still rejected.
    long long number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        if (number < 1000000000000LL) // beyond any count: enough to compare
            number = number * 10 + (c - '0');
    }
    return number;
}

// Keys read once for the preset as a whole; the unnumbered "Name" is the preset's own name.
bool isPresetKey(std::string_view key) {
    return key == "Name" || key == "Active" || key == "PresetSwitchIgnore" ||
           key == "DefaultInPorts" || key == "DefaultOutPorts";
}

// Whether load reads key from a record whose translator keys end at number translators.
bool isLoadedKey(std::string_view key, int fileVersion, int translators) {
    if (isPresetKey(key))
        return true;
    static constexpr const char* kTranslatorKeys[] = {"Name", "Incoming", "Outgoing", "Options"};
    for (const char* name : kTranslatorKeys) {
        // keyNumber gives -1 unless key is name followed by digits, so "Incoming5" gives 5, which
        // is loaded only when translators is above 5.
        const long long n = keyNumber(key, name);
        if (n >= 0)
            return n < translators;
    }
    // Only version-0 records carry per-translator OutputOriginal and Stop keys that loadRecord
    // reads; in later versions such keys fall through to false.
    if (fileVersion == 0) {
        for (const char* name : {"OutputOriginal", "Stop"}) {
            const long long n = keyNumber(key, name);
            if (n >= 0)
                return n < translators;
        }
    }
    return false;
}

} // namespace

bool TTransList::savesTranslator(const TTransMsg& translator) {
    const TTransAction* incoming = translator.incoming();
    // A tablet action is kept as an unknown action, yet its kind is known: its translator stays.
    const bool knownIncoming =
        incoming && (incoming->getType() != kTypeUnknown ||
                     typeFromTag(incoming->toString().substring(0, 4)) == kTypeTablet);
    // A translator with no incoming action is still saved when it has rules or unparsed options
    // that would otherwise be lost.
    return knownIncoming || translator.hasRules() || !translator.unparsedOptions().isEmpty();
}

// globals falls back to the handler's when not given; with neither it stays null, and setActive
// then logs nothing.
TTransList::TTransList(TPresetHandler* handler, TGlobalTranslateParams* globals)
    : handler_(handler), globals_(globals   ? globals
                                  : handler ? handler->globals()
                                            : nullptr) {}

TTransList::~TTransList() {
    // Each TTransMsgPtr that takeTranslator returns is discarded, which releases the preset's
    // reference.
    clearTranslators();
}

VString TTransList::displayName() const {
    return name_.isEmpty() ? VString(kUnnamed) : name_;
}

void TTransList::setActive(bool active) {
    // Makes repeated calls silent: no notification and no log line when the state is unchanged.
    if (isActive() == active)
        return;
    active_.store(active, std::memory_order_relaxed);
    if (handler_)
        handler_->notifyPresetStateChanged(this);
    if (globals_ && globals_->isLogging(TGlobalTranslateParams::kLogMessages))
        globals_->logMessage(VString::format(
            active ? "Activated preset: %s" : "Deactivated preset: %s", name_.c_str()));
    // The activation event goes out with index -1 unless the handler suppresses activation events;
    // the state notification above goes out either way.
    if (handler_ && !handler_->suppressActivationEvents())
        handler_->notifyPresetActivationChanged(this, -1);
}

TTransMsg* TTransList::get(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return translators_[static_cast<size_t>(index)];
}

int TTransList::indexOf(const TTransMsg* translator) const {
    // Linear search by pointer; -1 when the translator is not in this preset.
    auto found = std::find(translators_.begin(), translators_.end(), translator);
    return found == translators_.end() ? -1 : static_cast<int>(found - translators_.begin());
}

TTransMsg* TTransList::addTranslator(TTransMsgPtr translator) {
    return insertTranslator(count(), std::move(translator));
}

TTransMsg* TTransList::insertTranslator(int index, TTransMsgPtr translator) {
    // A null translator is refused with null and the list left unchanged.
    if (!translator)
        return nullptr;
    // An index of -3 becomes 0 and one past the end becomes count, so insertion never fails on
    // range.
    index = std::clamp(index, 0, count());
    TTransMsg* added = translator.get();
    translators_.insert(translators_.begin() + index, added);
    // Released only after insert succeeds: if the vector's insert throws, the TTransMsgPtr still
    // owns the translator and frees it.
    translator.release();
    added->setPreset(this);
    return added;
}

bool TTransList::moveTranslator(int from, int to) {
    if (from < 0 || from >= count() || to < 0 || to >= count())
        return false;
    auto first = translators_.begin();
    // In [A,B,C,D], from 1 to 3 rotates B to the end: [A,C,D,B]; from 3 to 1 rotates D to index 1:
    // [A,D,B,C]. Equal indices change nothing and still return true.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    return true;
}

TTransMsgPtr TTransList::takeTranslator(int index) {
    TTransMsg* translator = get(index);
    if (!translator)
        return nullptr;
    translators_.erase(translators_.begin() + index);
    // Unlinked from this preset before the caller receives the reference in the returned
    // TTransMsgPtr.
    translator->setPreset(nullptr);
    return TTransMsgPtr(translator);
}

bool TTransList::deleteTranslator(int index) {
    return takeTranslator(index) != nullptr;
}

bool TTransList::clearTranslators() {
    const bool any = !translators_.empty();
    // Removing from the end avoids shifting the remaining pointers on each erase.
    while (!translators_.empty())
        takeTranslator(count() - 1);
    // The counts are reset to zero whatever the leaving translators reported.
    incomingCount_.fill(0);
    outgoingCount_.fill(0);
    return any;
}

int TTransList::incomingCount(int type) const {
    // Out-of-range type codes read as 0 rather than failing.
    return type >= 0 && type < kTypeCount ? incomingCount_[static_cast<size_t>(type)] : 0;
}

int TTransList::outgoingCount(int type) const {
    return type >= 0 && type < kTypeCount ? outgoingCount_[static_cast<size_t>(type)] : 0;
}

void TTransList::countAction(const TTransAction* action, bool incoming, int delta) {
    const int type = action->getType();
    // Type codes outside 0..kTypeCount-1 are not counted; delta itself is not checked, so counts
    // stay exact only if every +1 is matched by a -1.
    if (type < 0 || type >= kTypeCount)
        return;
    (incoming ? incomingCount_ : outgoingCount_)[static_cast<size_t>(type)] += delta;
}

int TTransList::save(TIniFile& file, const VString& section) {
    // Clearing the section's lines first drops keys from an earlier save, such as translators
    // beyond the new count.
    file.section(section).lines().clear();
    const bool active = isActive();
    // activeInFile_ now mirrors what the file holds.
    activeInFile_ = active;
    file.setValue(section, "Name", encodeRecordValue(name_));
    file.setValue(section, "Active", active ? "1" : "0");
    file.setValue(section, "PresetSwitchIgnore", presetSwitchIgnore_ ? "1" : "0");
    if (!defaultInPorts_.isEmpty())
        file.setValue(section, "DefaultInPorts", encodeRecordValue(defaultInPorts_));
    if (!defaultOutPorts_.isEmpty())
        file.setValue(section, "DefaultOutPorts", encodeRecordValue(defaultOutPorts_));
    // n counts only written translators, so numbering stays consecutive when savesTranslator skips
    // some; loadRecord stops at the first gap.
    int n = 0;
    for (const TTransMsg* translator : translators_) {
        if (!savesTranslator(*translator))
            continue;
        const TTransAction* incoming = translator->incoming();
        const TTransAction* outgoing = translator->outgoing();
        file.setValue(section, indexedKey("Name", n), encodeRecordValue(translator->name()));
        // A missing action is saved as an empty value.
        file.setValue(section, indexedKey("Incoming", n),
                      encodeRecordValue(incoming ? incoming->toString() : VString()));
        file.setValue(section, indexedKey("Outgoing", n),
                      encodeRecordValue(outgoing ? outgoing->toString() : VString()));
        file.setValue(section, indexedKey("Options", n),
                      encodeRecordValue(translator->optionsToString()));
        ++n;
    }
    return n;
}

int TTransList::load(const TIniFile& file, const VString& section, int fileVersion,
                     bool applyActive, TErrorMessageHandler* errors) {
    bool removed = false;
    int loaded = 0;
    // With a handler, the whole replacement runs under its preset lock held exclusively, so event
    // threads never see a half-loaded list.
    if (handler_) {
        Vorn::WriteLockGuard guard(handler_->presetLock());
        loaded = loadRecord(file, section, fileVersion, errors, removed);
    } else {
        loaded = loadRecord(file, section, fileVersion, errors, removed);
    }

    // Reported only when old translators were cleared, and after the lock is released.
    if (removed && handler_)
        handler_->notifyPresetChanged(this);
    // Forcing the flag false first makes setActive see a change when the file says active, so
    // notification and logging fire; a file saying inactive leaves it false silently. Without
    // applyActive the flag is set with no notification at all.
    if (applyActive) {
        active_.store(false, std::memory_order_relaxed);
        setActive(activeInFile_);
    } else {
        active_.store(activeInFile_, std::memory_order_relaxed);
    }
    return loaded;
}

int TTransList::loadRecord(const TIniFile& file, const VString& section, int fileVersion,
                           TErrorMessageHandler* errors, bool& removed) {
    // removed tells load whether to send the change notification.
    removed = clearTranslators();
    defaultInPorts_ = VString();
    defaultOutPorts_ = VString();
    if (handler_)
        handler_->setModified(true);

    name_ = file.getValue(section, "Name");
    activeInFile_ = recordBool(file.getValue(section, "Active"));
    presetSwitchIgnore_ = recordBool(file.getValue(section, "PresetSwitchIgnore"));
    // Records of version 2 or older named "(always active)" or "[always active]" get
    // PresetSwitchIgnore even when the key is 0 or absent.
    if (fileVersion <= 2 && !presetSwitchIgnore_ &&
        (name_ == "(always active)" || name_ == "[always active]"))
        presetSwitchIgnore_ = true;
    defaultInPorts_ = file.getValue(section, "DefaultInPorts");
    defaultOutPorts_ = file.getValue(section, "DefaultOutPorts");

    TLoadingTransListErrorHandler loadingErrors(errors, name_);
    int n = 0;
    // Reads translators 0, 1, 2 and so on until a number whose four keys all read empty; with
    // Name0, Name1 and Name3 present the loop ends at 2, and Name3 is later reported as unloaded.
    for (;; ++n) {
        const VString name = file.getValue(section, indexedKey("Name", n));
        const VString incoming = file.getValue(section, indexedKey("Incoming", n));
        const VString outgoing = file.getValue(section, indexedKey("Outgoing", n));
        const VString options = file.getValue(section, indexedKey("Options", n));
        if (name.isEmpty() && incoming.isEmpty() && outgoing.isEmpty() && options.isEmpty())
            break;
        loadingErrors.setTranslator(n, name);
        TTransMsgPtr translator = makeTranslator();
        // A failure while building skips only this translator: the TTransMsgPtr still owns it and
        // frees it, and the loop goes on with the next number.
        try {
            // Linked to this preset while it builds, then unlinked before addTranslator links it
            // again.
            translator->setPreset(this);
            translator->build(name, incoming, outgoing, options, &loadingErrors);
            if (fileVersion == 0) {
                const VString outputOriginalKey = indexedKey("OutputOriginal", n);
                if (file.hasKey(section, outputOriginalKey))
                    translator->setOutputOriginal(
                        recordBool(file.getValue(section, outputOriginalKey)));
                const VString stopKey = indexedKey("Stop", n);
                if (file.hasKey(section, stopKey))
                    translator->setStop(recordBool(file.getValue(section, stopKey)));
            }
            translator->setPreset(nullptr);
            addTranslator(std::move(translator));
        } catch (const std::exception& failure) {
            translator->setPreset(nullptr);
            // A VException's own message is preferred over what().
            const auto* engineFailure = dynamic_cast<const Vorn::VException*>(&failure);
            loadingErrors.message(translator.get(), 0,
                                  engineFailure ? engineFailure->message()
                                                : VString(failure.what()));
        }
    }
    // n is the first number with no translator keys, where loading stopped.
    reportUnloadedKeys(file, section, fileVersion, n, errors);
    // May be less than n when translators failed to build.
    return count();
}

void TTransList::reportUnloadedKeys(const TIniFile& file, const VString& section, int fileVersion,
                                    int translators, TErrorMessageHandler* errors) {
    unloadedKeys_.clear();
    const Vorn::VStringList& lines = file.getSection(section).lines();
    // A repeated key is read from its last line: the earlier ones are left out.
    std::map<VString, int> lastLine;
    // First pass: the index of the last line of each key.
    for (int i = 0; i < lines.count(); ++i) {
        VString key;
        VString value;
        if (Vorn::TStringList::parseLine(lines.get(i), key, value))
            lastLine[key] = i;
    }
    for (int i = 0; i < lines.count(); ++i) {
        VString key;
        VString value;
        // An empty value carries nothing that could be lost.
        if (!Vorn::TStringList::parseLine(lines.get(i), key, value) || value.isEmpty())
            continue;
        VString why;
        // Reasons are checked in order: an earlier duplicate, then a translator key at or past the
        // stop number (loaded for a larger count, but not this one), then a key that no count
        // would load.
        if (lastLine[key] != i)
            why = "it appears again further down, and only the last value is read";
        else if (isLoadedKey(key.view(), fileVersion, INT_MAX) &&
                 !isLoadedKey(key.view(), fileVersion, translators))
            why = VString::format("translators end at the first number without Name, Incoming, "
                                  "Outgoing or Options (%d)",
                                  translators);
        else if (!isLoadedKey(key.view(), fileVersion, translators))
            why = "it is not a key of a preset or a translator";
        if (why.isEmpty())
            continue;
        // Each skipped line is recorded, so a key repeated three times with values appears twice.
        unloadedKeys_.add(key);
        if (errors)
            errors->message(nullptr, 1,
                            VString::format("Preset '%s' (section %s): key %s was not loaded: %s.",
                                            displayName().c_str(), section.c_str(), key.c_str(),
                                            why.c_str()));
    }
}

} // namespace Tr
