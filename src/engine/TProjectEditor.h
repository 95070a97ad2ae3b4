#pragma once

#include "engine/TPresetHandler.h"
#include "engine/TTransAction.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "engine/VarOrNumber.h"
#include "foundation/HandleRegistry.h"
#include "foundation/VException.h"
#include "foundation/VRWLock.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <typeinfo>

namespace Tr {

class TTransTimerAction;

// What the GUI does to the presets, translators and actions of one project.
//
// Presets are addressed by their index in the project, translators by their index in the
// preset, an action by its slot (incoming or outgoing). Failed lookups change nothing and give
// the neutral value unless a message is named; messages are thrown as Vorn::VException.
//
// Threads: called on the GUI's threads while events are matched. Every change is made under the
// handler's preset lock held exclusively; the notifications follow on the calling thread once
// the lock is released. Readers take the lock shared.
class TProjectEditor {
public:
    explicit TProjectEditor(TPresetHandler& handler) : handler_(handler) {}

    // Presets.
    // Inserts a preset named name at index (negative or beyond the end: appended); -1, adding
    // nothing, when a preset of exactly that name exists. Fires 4.
    int addPreset(int index, const Vorn::VString& name);
    void deletePreset(int preset);
    // to is clamped to the preset list.
    void movePreset(int from, int to);
    void renamePreset(int preset, const Vorn::VString& name);
    bool isPresetEnabled(int preset);
    void setPresetEnabled(int preset, bool enabled);
    bool presetSwitchIgnore(int preset);
    void setPresetSwitchIgnore(int preset, bool ignore);
    // "true" or "false" for the active flag and the display name; empty when missing.
    Vorn::VStringList presetSummary(int preset);
    // The preset record as the lines of an INI section; none when missing.
    std::optional<Vorn::VStringList> presetClipboard(int preset);
    // Pastes a preset record at index (negative: front; beyond the end: appended), renamed when
    // its name is taken. False, leaving the list unchanged, for a record without translators.
    bool pastePreset(const Vorn::VStringList& lines, int index);

    // Translators. operation names the caller in the missing-preset message.
    int translatorCount(int preset, const char* operation);
    // Active flag, name, incoming and outgoing description, options; empty when missing.
    Vorn::VStringList translatorSummary(int preset, int translator);
    // The summaries of all translators in order, five strings each.
    Vorn::VStringList translatorSummaries(int preset);
    // Inserts at index (negative: at the end); -1 when index exceeds the count. Fires 7.
    int addTranslator(int preset, int index, const Vorn::VString& name);
    void deleteTranslator(int preset, int translator);
    void moveTranslator(int preset, int from, int to);
    // Each returns the new summary (empty when missing).
    Vorn::VStringList renameTranslator(int preset, int translator, const Vorn::VString& name);
    Vorn::VStringList setTranslatorEnabled(int preset, int translator, bool enabled);
    Vorn::VStringList setTranslatorStop(int preset, int translator, bool stop);
    void setTranslatorSwallow(int preset, int translator, bool swallow);
    // read(translator) under the shared lock; neutral when the translator is missing.
    template <class Result, class Read>
    Result readTranslator(int preset, int translator, Result neutral, Read read) {
        Vorn::ReadLockGuard guard(handler_.presetLock());
        const TTransMsg* target = findTranslator(preset, translator);
        return target ? read(*target) : neutral;
    }
    // The host's handle of the translator; 0 when it is missing. A negative index throws
    // "Internal error: index out of bounds (translator=%d, preset=%d)".
    int64_t translatorHandle(int preset, int translator);
    // The host's handle of the action in the slot; 0 when the slot is empty. requiredType (0:
    // any) must be the action's type code. Throws for a negative index, a missing translator
    // and another type, naming preset and translator.
    int64_t actionHandle(int preset, int translator, bool incoming, int requiredType);
    // The four lines of the translator record; none when missing.
    std::optional<Vorn::VStringList> translatorClipboard(int preset, int translator);
    // Inserts the translator the record describes at 0 <= index <= count; false otherwise.
    bool pasteTranslator(int preset, const Vorn::VStringList& lines, int index);

    // Actions.
    // The action in the slot, or null; read under the lock.
    TTransAction* action(int preset, int translator, bool incoming);
    void removeAction(int preset, int translator, bool incoming);
    void createNoneAction(int preset, int translator, bool incoming);
    // changeType 1-9 kept, others 0.
    void createPresetChangeAction(int preset, int translator, bool incoming, int changeType,
                                  const Vorn::VString& presetName, VarOrNumber presetNumber);
    // mode 1 or 2 kept, others 0.
    void createEnableAction(int preset, int translator, bool incoming, int mode);
    // Mode 2 goes into the incoming slot, modes 0 and 1 into the outgoing one; another mode
    // throws "internal error: Unknown timer type [getTimerType]". A running timer of an action
    // changed in place is killed first.
    void createTimerAction(int preset, int translator, const Vorn::VString& name, int mode,
                           VarOrNumber initialDelay, VarOrNumber period, VarOrNumber count);

    // Puts an action of class Action into the slot: one already there is changed in place by
    // configure; otherwise a new one, configured, takes the slot and inherits the old action's
    // delay when it has none of its own. Fires 8. False when the translator is missing.
    template <class Action, class Configure>
    bool installAction(int preset, int translator, bool incoming, Configure configure);
    // Changes the action of class Action a host handle names with configure(action) and fires
    // 8. False when the handle names no such action.
    template <class Action, class Configure> bool changeAction(int64_t handle, Configure configure);
    // Changes the action of class Action in the slot with change(action) and fires 8; returns
    // what change returns. Neutral when the translator is missing; throws notThatKind when the
    // slot holds another kind of action or none.
    template <class Action, class Result, class Change>
    Result changeAction(int preset, int translator, bool incoming, Result neutral,
                        const Vorn::VString& notThatKind, Change change);

    // Timers.
    // The distinct timer names of the project, sorted ignoring case.
    Vorn::VStringList timerNames();
    // Kills the slot's timer, or executes the action with an empty context. Throws when the slot
    // holds no timer action; a missing translator does nothing.
    void executeTimer(int preset, int translator, bool incoming, bool kill);

    TPresetHandler& handler() { return handler_; }

private:
    // The preset, or the message "internal error: <form> [operation]" with its index.
    TTransList& presetOrThrow(int preset, const char* form, const char* operation);
    TTransMsg* findTranslator(int preset, int translator);
    // Marks the project modified and fires 7 (after the lock is released).
    void presetChanged(TTransList* preset);
    Vorn::VStringList summary(const TTransMsg* translator) const;
    // Applies change to the translator under the exclusive lock; false when it is missing.
    template <class Change> bool changeTranslator(int preset, int translator, Change change);
    void killTimer(const TTransTimerAction& action);

    TPresetHandler& handler_;
};

template <class Action, class Configure>
bool TProjectEditor::installAction(int preset, int translator, bool incoming, Configure configure) {
    TTransMsg* target = nullptr;
    {
        Vorn::WriteLockGuard guard(handler_.presetLock());
        target = findTranslator(preset, translator);
        if (!target)
            return false;
        TTransAction* old = incoming ? target->incoming() : target->outgoing();
        if (old && typeid(*old) == typeid(Action)) {
            configure(static_cast<Action&>(*old));
        } else {
            auto fresh = std::make_unique<Action>(incoming);
            configure(*fresh);
            if (old && fresh->delayUnit() == kDelayNone)
                fresh->setDelay(old->delayUnit(), old->delay());
            if (incoming)
                target->setIncoming(std::move(fresh));
            else
                target->setOutgoing(std::move(fresh));
        }
    }
    handler_.notifyTranslatorChanged(target->preset(), target);
    return true;
}

template <class Action, class Configure>
bool TProjectEditor::changeAction(int64_t handle, Configure configure) {
    TTransMsg* target = nullptr;
    {
        Vorn::WriteLockGuard guard(handler_.presetLock());
        auto* action =
            dynamic_cast<Action*>(Vorn::HandleRegistry::instance().find<TTransAction>(handle));
        if (!action)
            return false;
        configure(*action);
        target = action->owner();
    }
    if (target)
        handler_.notifyTranslatorChanged(target->preset(), target);
    return true;
}

template <class Action, class Result, class Change>
Result TProjectEditor::changeAction(int preset, int translator, bool incoming, Result neutral,
                                    const Vorn::VString& notThatKind, Change change) {
    TTransMsg* target = nullptr;
    Result result = neutral;
    {
        Vorn::WriteLockGuard guard(handler_.presetLock());
        target = findTranslator(preset, translator);
        if (!target)
            return neutral;
        auto* action = dynamic_cast<Action*>(incoming ? target->incoming() : target->outgoing());
        if (!action)
            throw Vorn::VException(notThatKind);
        result = change(*action);
    }
    handler_.notifyTranslatorChanged(target->preset(), target);
    return result;
}

} // namespace Tr
