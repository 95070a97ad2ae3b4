/*
 * Carries out the GUI's edits and queries on the presets, translators and actions of one project,
 * all through the TPresetHandler it wraps. Each change takes the handler's preset lock
 * exclusively, finds its target by index, edits it, and fires the handler's notification only
 * after the guard's scope has closed, so listeners run without the lock. Queries take the lock
 * shared. Preset lookups go through presetOrThrow, which throws via fail. Translator lookups go
 * through findTranslator, whose null result callers turn into a neutral return. Presets travel on
 * the clipboard as the lines of an INI section, translators as the lines of their record text.
 */
#include "engine/TProjectEditor.h"

#include "engine/TTTManager.h"
#include "engine/TTransContext.h"
#include "engine/TTransEnableAction.h"
#include "engine/TTransNoneAction.h"
#include "engine/TTransPresetChangeAction.h"
#include "engine/TTransTimerAction.h"
#include "foundation/HandleRegistry.h"
#include "foundation/TIniFile.h"
#include "foundation/VException.h"

#include <algorithm>
#include <cstdint>

namespace Tr {

using Vorn::ReadLockGuard;
using Vorn::VException;
using Vorn::VString;
using Vorn::VStringList;
using Vorn::WriteLockGuard;

namespace {

// Format strings for fail; the preset index fills the '%d'.
constexpr const char* kPresetNotFound = "preset with index '%d' not found";
constexpr const char* kListNotFound = "translator list in preset with index '%d' not found";
// Both the copy and the paste side use this one section name, so the lines written by
// presetClipboard are read back by pastePreset.
constexpr const char* kClipboardSection = "dummy";
constexpr int kClipboardFileVersion = 2;

// Builds "internal error: <form with index> [operation]" and throws it. For example,
// kPresetNotFound, 4 and "delPreset" give "internal error: preset with index '4' not found
// [delPreset]". It never returns, so callers can go on using the pointer after their null check.
[[noreturn]] void fail(const char* form, int index, const char* operation) {
    VString text("internal error: ");
    text += VString::format(form, index);
    text += VString::format(" [%s]", operation);
    throw VException(text);
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

// The name without bytes 1-32 at either end.
VString trimmed(const VString& name) {
    // Leading blanks go through trimLeft, trailing ones through the byte loop below. The loop cuts
    // every trailing byte whose unsigned value is 32 or less.
    VString text = name;
    text.trimLeft();
    int end = text.length();
    while (end > 0 && static_cast<unsigned char>(text.charAt(end - 1)) <= 32)
        --end;
    return text.substring(0, end);
}

// The first of "base (k)" for k after the name's own number that no other preset has.
VString freePresetName(const TPresetHandler& handler, const TTransList* pasted) {
    // A name ending in "(digits)" yields its number and the trimmed text before the parenthesis.
    // "Drums (2)" gives base "Drums" and number 2, so "Drums (3)" is tried first. "Drums" has no
    // suffix, so it starts at "Drums (1)". "Drums ()" gives number 0.
    VString base = trimmed(pasted->name());
    int number = 0;
    const int length = base.length();
    if (length > 0 && base.charAt(length - 1) == ')') {
        int digits = length - 1;
        while (digits > 0 && base.charAt(digits - 1) >= '0' && base.charAt(digits - 1) <= '9')
            --digits;
        if (digits > 0 && base.charAt(digits - 1) == '(') {
            // The count of a pasted name never comes near the int range: saturate it there.
            int64_t value = 0;
            for (int i = digits; i < length - 1; ++i)
                value = std::min<int64_t>(value * 10 + (base.charAt(i) - '0'), INT32_MAX - 1);
            number = static_cast<int>(value);
            base = trimmed(base.substring(0, digits - 1));
        }
    }
    // The pasted preset itself is skipped, so its own current name never counts as taken.
    auto taken = [&](const VString& name) {
        for (int i = 0; i < handler.presetCount(); ++i)
            if (handler.preset(i) != pasted && handler.preset(i)->name() == name)
                return true;
        return false;
    };
    for (int k = number + 1;; ++k) {
        VString candidate = VString::format("%s (%d)", base.c_str(), k);
        if (!taken(candidate))
            return candidate;
    }
}

// Exact comparison by ==, so names differing only in case or in surrounding blanks are not
// duplicates.
bool nameTakenByOther(const TPresetHandler& handler, const TTransList* preset) {
    for (int i = 0; i < handler.presetCount(); ++i)
        if (handler.preset(i) != preset && handler.preset(i)->name() == preset->name())
            return true;
    return false;
}

} // namespace

// Throws through fail when the handler has no preset at that index. The caller must already hold
// the preset lock, because the returned reference is only meaningful while the lock is held.
TTransList& TProjectEditor::presetOrThrow(int preset, const char* form, const char* operation) {
    TTransList* list = handler_.preset(preset);
    if (!list)
        fail(form, preset, operation);
    return *list;
}

// Returns null for a missing preset. Otherwise it returns whatever the list's get gives for the
// translator index. The caller holds the lock.
TTransMsg* TProjectEditor::findTranslator(int preset, int translator) {
    TTransList* list = handler_.preset(preset);
    return list ? list->get(translator) : nullptr;
}

template <class Change>
bool TProjectEditor::changeTranslator(int preset, int translator, Change change) {
    // Exclusive because change mutates the translator. This helper neither marks the project
    // modified nor sends a notification.
    WriteLockGuard guard(handler_.presetLock());
    TTransMsg* target = findTranslator(preset, translator);
    if (!target)
        return false;
    change(*target);
    return true;
}

int TProjectEditor::addPreset(int index, const VString& name) {
    {
        WriteLockGuard guard(handler_.presetLock());
        // Example: with 3 presets, index -1 or 5 becomes 3, which appends. Index 3 itself is kept.
        if (index < 0 || index > handler_.presetCount())
            index = handler_.presetCount();
        // The duplicate check runs before insertion, so a refused name leaves the list untouched
        // and fires no notification.
        for (int i = 0; i < handler_.presetCount(); ++i)
            if (handler_.preset(i)->name() == name)
                return -1;
        handler_.addPreset(index)->setName(name);
    }
    handler_.notifyPresetListChanged();
    return index;
}

void TProjectEditor::deletePreset(int preset) {
    {
        WriteLockGuard guard(handler_.presetLock());
        // The throw happens inside the guard's scope. Unwinding releases the lock and skips the
        // notification.
        if (!handler_.deletePreset(preset))
            fail(kPresetNotFound, preset, "delPreset");
        handler_.setModified(true);
    }
    handler_.notifyPresetListChanged();
}

void TProjectEditor::movePreset(int from, int to) {
    {
        WriteLockGuard guard(handler_.presetLock());
        // Validates from only. After it passes the list has at least one preset, so the clamp
        // range below is never empty.
        presetOrThrow(from, kListNotFound, "movePreset");
        // Example: with 3 presets, to = 7 becomes 2 and to = -1 becomes 0.
        to = std::clamp(to, 0, handler_.presetCount() - 1);
        if (to == from)
            return;
        handler_.movePreset(from, to);
    }
    handler_.notifyPresetListChanged();
}

void TProjectEditor::renamePreset(int preset, const VString& name) {
    TTransList* list = nullptr;
    {
        WriteLockGuard guard(handler_.presetLock());
        // The pointer is kept past the guard so the notification can name the preset after the
        // lock is gone.
        list = &presetOrThrow(preset, kListNotFound, "renamePreset");
        // An unchanged name returns before any notification.
        if (list->name() == name)
            return;
        list->setName(name);
    }
    handler_.notifyPresetStateChanged(list);
}

bool TProjectEditor::isPresetEnabled(int preset) {
    ReadLockGuard guard(handler_.presetLock());
    return presetOrThrow(preset, kListNotFound, "isEnabled").isActive();
}

void TProjectEditor::setPresetEnabled(int preset, bool enabled) {
    TTransList* list = nullptr;
    {
        ReadLockGuard guard(handler_.presetLock());
        // The shared lock covers only the lookup. setActive runs after the guard is released.
        list = &presetOrThrow(preset, kListNotFound, "setEnabled");
    }
    // The active flag is atomic; setActive logs and notifies on this thread.
    list->setActive(enabled);
}

bool TProjectEditor::presetSwitchIgnore(int preset) {
    ReadLockGuard guard(handler_.presetLock());
    return presetOrThrow(preset, kListNotFound, "IsAlwaysActivePresetSwitchIgnore")
        .presetSwitchIgnore();
}

void TProjectEditor::setPresetSwitchIgnore(int preset, bool ignore) {
    TTransList* list = nullptr;
    {
        WriteLockGuard guard(handler_.presetLock());
        list = &presetOrThrow(preset, kListNotFound, "SetAlwaysActivePresetSwitchIgnore");
        // A value that is already set returns early, and no notification fires.
        if (list->presetSwitchIgnore() == ignore)
            return;
        list->setPresetSwitchIgnore(ignore);
    }
    handler_.notifyPresetStateChanged(list);
}

VStringList TProjectEditor::presetSummary(int preset) {
    ReadLockGuard guard(handler_.presetLock());
    VStringList result;
    // Two strings in order: the active flag as "true" or "false", then the display name.
    if (TTransList* list = handler_.preset(preset)) {
        result.add(boolText(list->isActive()));
        result.add(list->displayName());
    }
    return result;
}

std::optional<VStringList> TProjectEditor::presetClipboard(int preset) {
    WriteLockGuard guard(handler_.presetLock()); // save() takes the lock itself
    TTransList* list = handler_.preset(preset);
    if (!list)
        return std::nullopt;
    TIniFile file;
    // The preset writes itself into a scratch INI file, and only that section's lines are
    // returned.
    list->save(file, kClipboardSection);
    VStringList lines;
    file.getSectionLines(kClipboardSection, lines);
    return lines;
}

bool TProjectEditor::pastePreset(const VStringList& lines, int index) {
    TTransList* renamed = nullptr;
    bool loaded = false;
    {
        WriteLockGuard guard(handler_.presetLock());
        TIniFile file;
        // The clipboard lines become the section's content, so load reads them exactly as
        // presetClipboard produced them.
        file.section(kClipboardSection).lines() = lines;
        // Example: with 4 presets, index -3 pastes at the front and index 9 pastes at 4, the end.
        const int position = std::clamp(index, 0, handler_.presetCount());
        // The preset is inserted before loading. A failed load, whether load returns 0 or less or
        // throws a VException, removes it again at the same position.
        TTransList* pasted = handler_.addPreset(position);
        try {
            loaded =
                pasted->load(file, kClipboardSection, kClipboardFileVersion, false, nullptr) > 0;
        } catch (const VException&) {
            loaded = false;
        }
        if (!loaded) {
            handler_.deletePreset(position);
        } else if (nameTakenByOther(handler_, pasted)) {
            pasted->setName(freePresetName(handler_, pasted));
            renamed = pasted;
        }
    }
    if (renamed)
        handler_.notifyPresetStateChanged(renamed);
    // Fires even when the load failed and the inserted preset was removed again.
    handler_.notifyPresetListChanged();
    return loaded;
}

// Called after the lock has been released.
void TProjectEditor::presetChanged(TTransList* preset) {
    handler_.setModified(true);
    handler_.notifyPresetChanged(preset);
}

// Five strings per translator: active flag, name, incoming description, outgoing description,
// options. A null translator gives an empty list.
VStringList TProjectEditor::summary(const TTransMsg* translator) const {
    VStringList result;
    if (!translator)
        return result;
    result.add(boolText(translator->isActive()));
    result.add(translator->name());
    result.add(translator->getIncomingDescription());
    result.add(translator->getOutgoingDescription());
    result.add(translator->getOptionsDescription(true, true));
    return result;
}

int TProjectEditor::translatorCount(int preset, const char* operation) {
    ReadLockGuard guard(handler_.presetLock());
    // operation is the caller's own text and appears in the bracket of the missing-preset message.
    return presetOrThrow(preset, kListNotFound, operation).count();
}

VStringList TProjectEditor::translatorSummary(int preset, int translator) {
    ReadLockGuard guard(handler_.presetLock());
    return summary(findTranslator(preset, translator));
}

VStringList TProjectEditor::translatorSummaries(int preset) {
    ReadLockGuard guard(handler_.presetLock());
    TTransList& list = presetOrThrow(preset, kPresetNotFound, "getTranslators");
    VStringList result;
    // The summaries are concatenated, so 3 translators give 15 strings; translator i starts at 5 *
    // i.
    for (int i = 0; i < list.count(); ++i)
        result.addAll(summary(list.get(i)));
    return result;
}

int TProjectEditor::addTranslator(int preset, int index, const VString& name) {
    TTransList* list = nullptr;
    {
        WriteLockGuard guard(handler_.presetLock());
        list = &presetOrThrow(preset, kPresetNotFound, "add Translator");
        // Example: with 4 translators, index -1 becomes 4 (append), index 4 is kept, and index 5
        // returns -1 with no change and no notification.
        if (index < 0)
            index = list->count();
        if (index > list->count())
            return -1;
        TTransMsgPtr translator = makeTranslator();
        // Options are reset before the name is set, so the name given here is what the new
        // translator ends up with.
        translator->resetOptions();
        translator->setName(name);
        list->insertTranslator(index, std::move(translator));
    }
    presetChanged(list);
    return index;
}

void TProjectEditor::deleteTranslator(int preset, int translator) {
    TTransList* list = nullptr;
    {
        WriteLockGuard guard(handler_.presetLock());
        list = &presetOrThrow(preset, kPresetNotFound, "delTranslator");
        // A negative index returns silently. An index at or beyond the count throws.
        if (translator < 0)
            return;
        if (translator >= list->count())
            fail("translator with index '%d' not found", translator, "delTranslator");
        list->deleteTranslator(translator);
    }
    presetChanged(list);
}

void TProjectEditor::moveTranslator(int preset, int from, int to) {
    TTransList* list = nullptr;
    {
        WriteLockGuard guard(handler_.presetLock());
        list = &presetOrThrow(preset, kPresetNotFound, "moveTranslator");
        // The same index, or a move refused by the list, returns before presetChanged, so neither
        // the modified flag nor the notification is touched.
        if (from == to || !list->moveTranslator(from, to))
            return;
    }
    presetChanged(list);
}

VStringList TProjectEditor::renameTranslator(int preset, int translator, const VString& name) {
    // The summary is read under a second, separate shared lock after the change has been made. A
    // missing translator gives an empty list.
    changeTranslator(preset, translator, [&](TTransMsg& target) { target.setName(name); });
    return translatorSummary(preset, translator);
}

VStringList TProjectEditor::setTranslatorEnabled(int preset, int translator, bool enabled) {
    changeTranslator(preset, translator, [&](TTransMsg& target) { target.setActive(enabled); });
    return translatorSummary(preset, translator);
}

VStringList TProjectEditor::setTranslatorStop(int preset, int translator, bool stop) {
    changeTranslator(preset, translator, [&](TTransMsg& target) { target.setStop(stop); });
    return translatorSummary(preset, translator);
}

void TProjectEditor::setTranslatorSwallow(int preset, int translator, bool swallow) {
    // Swallowing means not passing the original message on, so the flag is stored inverted.
    changeTranslator(preset, translator,
                     [&](TTransMsg& target) { target.setOutputOriginal(!swallow); });
}

std::optional<VStringList> TProjectEditor::translatorClipboard(int preset, int translator) {
    ReadLockGuard guard(handler_.presetLock());
    const TTransMsg* target = findTranslator(preset, translator);
    if (!target)
        return std::nullopt;
    VStringList lines;
    // setText splits the record text into lines.
    lines.setText(target->getRecordText());
    return lines;
}

bool TProjectEditor::pasteTranslator(int preset, const VStringList& lines, int index) {
    TTransList* list = nullptr;
    {
        WriteLockGuard guard(handler_.presetLock());
        list = handler_.preset(preset);
        // Valid positions run from 0 to count inclusive. Anything else, or a missing preset,
        // returns false with no change.
        if (!list || index < 0 || index > list->count())
            return false;
        TTransMsgPtr translator = makeTranslator();
        translator->resetOptions();
        // The name "new" is set first, and the record text is then applied over it.
        translator->setName("new");
        // The clipboard lines are joined with CRLF to rebuild the record text.
        translator->setFromRecordText(lines.getText("\r\n"), nullptr);
        list->insertTranslator(index, std::move(translator));
    }
    presetChanged(list);
    return true;
}

TTransAction* TProjectEditor::action(int preset, int translator, bool incoming) {
    ReadLockGuard guard(handler_.presetLock());
    const TTransMsg* target = findTranslator(preset, translator);
    if (!target)
        return nullptr;
    // The pointer is returned after the shared lock is released, when the guard leaves scope.
    return incoming ? target->incoming() : target->outgoing();
}

void TProjectEditor::removeAction(int preset, int translator, bool incoming) {
    TTransMsg* target = nullptr;
    {
        WriteLockGuard guard(handler_.presetLock());
        target = findTranslator(preset, translator);
        // An empty slot returns without a notification.
        if (!target || !(incoming ? target->incoming() : target->outgoing()))
            return;
        if (incoming)
            target->setIncoming(nullptr);
        else
            target->setOutgoing(nullptr);
    }
    // The preset passed to the notification is taken from the translator itself rather than from
    // the index.
    handler_.notifyTranslatorChanged(target->preset(), target);
}

void TProjectEditor::createNoneAction(int preset, int translator, bool incoming) {
    installAction<TTransNoneAction>(preset, translator, incoming, [](TTransNoneAction&) {});
}

void TProjectEditor::createPresetChangeAction(int preset, int translator, bool incoming,
                                              int changeType, const VString& presetName,
                                              VarOrNumber presetNumber) {
    // A changeType below 1, or at or above kChangeTypeCount, is replaced by 0.
    if (changeType < 1 || changeType >= TTransPresetChangeAction::kChangeTypeCount)
        changeType = 0;
    installAction<TTransPresetChangeAction>(preset, translator, incoming,
                                            [&](TTransPresetChangeAction& action) {
                                                // The name first: it may be refused.
                                                action.setPresetName(presetName);
                                                // The change type and number are applied even if the
                                                // name was refused.
                                                action.setChangeType(changeType);
                                                action.setPresetNumber(presetNumber);
                                            });
}

void TProjectEditor::createEnableAction(int preset, int translator, bool incoming, int mode) {
    // Every mode other than kEnable and kProjectOpened becomes kDisable.
    if (mode != TTransEnableAction::kEnable && mode != TTransEnableAction::kProjectOpened)
        mode = TTransEnableAction::kDisable;
    installAction<TTransEnableAction>(preset, translator, incoming,
                                      [&](TTransEnableAction& action) { action.setMode(mode); });
}

void TProjectEditor::killTimer(const TTransTimerAction& action) {
    // Only a named timer is killed. An action with an empty timer name changes nothing in
    // TTTManager.
    if (!action.timerName().isEmpty())
        TTTManager::instance().killNamed(action.timerName());
}

void TProjectEditor::createTimerAction(int preset, int translator, const VString& name, int mode,
                                       VarOrNumber initialDelay, VarOrNumber period,
                                       VarOrNumber count) {
    // Modes outside kStart to kIncoming throw before the lock is taken, so no slot is touched.
    if (mode < TTransTimerAction::kStart || mode > TTransTimerAction::kIncoming)
        throw VException("internal error: Unknown timer type [getTimerType]");
    const bool incoming = mode == TTransTimerAction::kIncoming;
    installAction<TTransTimerAction>(preset, translator, incoming, [&](TTransTimerAction& action) {
        // An action with an owner has its timer killed while the old name is still set, before
        // setTimerName replaces it.
        if (action.owner())
            killTimer(action);
        action.setTimerName(name);
        action.setTimes(initialDelay, period, count);
        action.setTimerMode(mode);
    });
}

VStringList TProjectEditor::timerNames() {
    ReadLockGuard guard(handler_.presetLock());
    VStringList names;
    // Both slots of every translator in every preset are scanned. indexOfExact drops exact
    // repeats, so a name used by several actions appears once.
    for (int p = 0; p < handler_.presetCount(); ++p) {
        const TTransList* list = handler_.preset(p);
        for (int t = 0; t < list->count(); ++t)
            for (const TTransAction* slot : {list->get(t)->incoming(), list->get(t)->outgoing()})
                if (const auto* timer = dynamic_cast<const TTransTimerAction*>(slot);
                    timer && names.indexOfExact(timer->timerName()) < 0)
                    names.add(timer->timerName());
    }
    // The sort runs after the scan, so the order does not depend on preset order.
    names.sort();
    return names;
}

void TProjectEditor::executeTimer(int preset, int translator, bool incoming, bool kill) {
    // The shared lock stays held for the whole of execute.
    ReadLockGuard guard(handler_.presetLock());
    const TTransMsg* target = findTranslator(preset, translator);
    if (!target)
        return;
    auto* timer =
        dynamic_cast<TTransTimerAction*>(incoming ? target->incoming() : target->outgoing());
    if (!timer)
        throw VException(VString::format("internal error: Timer not found in preset with name "
                                         "'%d' in translator with index '%d'",
                                         preset, translator));
    // With kill set, the timer is only stopped and never executed.
    if (kill) {
        killTimer(*timer);
        return;
    }
    // No translator and no globals: every variable the timer reads is 0.
    int32_t locals[10] = {};
    // locals holds ten zeroed values that the context points to for the timer's reads.
    TTransContext context{nullptr, -1, nullptr, -1, nullptr, locals};
    timer->execute(context);
}

int64_t TProjectEditor::translatorHandle(int preset, int translator) {
    // Negative indexes throw before the lock is taken. Other out-of-range indexes reach
    // findTranslator.
    if (preset < 0 || translator < 0)
        throw VException(VString::format(
            "Internal error: index out of bounds (translator=%d, preset=%d)", translator, preset));
    ReadLockGuard guard(handler_.presetLock());
    // The registry is given the translator pointer, which may be null when the translator is
    // missing.
    return Vorn::HandleRegistry::instance().idOf<TTransMsg>(findTranslator(preset, translator));
}

int64_t TProjectEditor::actionHandle(int preset, int translator, bool incoming, int requiredType) {
    if (preset < 0 || translator < 0)
        throw VException(VString::format(
            "internal error: index out of bounds (translator=%d, preset=%d)", translator, preset));
    ReadLockGuard guard(handler_.presetLock());
    // Checks run in this order: negative index, missing translator (throws), empty slot (returns
    // 0), and type mismatch (throws only when requiredType is not 0).
    const TTransMsg* target = findTranslator(preset, translator);
    if (!target)
        throw VException(VString::format("internal error: %s action not found in preset with "
                                         "name '%d' in translator with index '%d'",
                                         incoming ? "in" : "out", preset, translator));
    const TTransAction* action = incoming ? target->incoming() : target->outgoing();
    if (!action)
        return 0;
    if (requiredType != 0 && action->getType() != requiredType)
        throw VException(VString::format(
            "internal error: %d.%d: TransAction of type %d requested, but got type %d!", preset,
            translator, requiredType, action->getType()));
    // The registry is asked for the action's id while the shared lock is still held.
    return Vorn::HandleRegistry::instance().idOf<TTransAction>(action);
}

} // namespace Tr
