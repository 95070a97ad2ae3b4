// The MIDI exports: ports and their state, aliases, the port lists of actions, presets and the
// project, routes and virtual ports. Aliases are addressed by their index in the alias manager's
// list, routes by theirs in the router; a bad index changes nothing and gives the neutral value.
#include "com_vorn_cv_jni_CVHighLevel.h"
#include "com_vorn_cv_jni_MIDI.h"

#include "engine/TTransList.h"
#include "foundation/ErrorMessageCollector.h"
#include "foundation/VException.h"
#include "host/jni/FacadeCall.h"
#include "host/jni/JniClasses.h"
#include "host/jni/JniLocalRef.h"
#include "host/jni/JniText.h"
#include "midi/MIDIAliasList.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MIDIRouter.h"
#include "midi/MidiDeviceFactory.h"
#include "midi/MidiManager.h"
#include "midi/MidiPortNames.h"
#include "midi/TTransMidiAction.h"
#include "midi/VMIDIFactory.h"

#include <optional>

using Tr::CVHighLevel;
using Tr::MIDIAlias;
using Tr::MIDIAliasList;
using Tr::MidiManager;
using Tr::TTransMidiAction;
using Tr::VMIDIFactory;
using Vorn::VException;
using Vorn::VString;
using Vorn::VStringList;
using namespace Tr::Jni;

namespace {

// Negative indexes give null without asking the alias manager; a non-negative index is handed to
// get() as is, so the range check for large indexes is the manager's. Every caller tests the
// result for null before using it.
MIDIAlias* aliasAt(CVHighLevel& facade, jint index) {
    return index >= 0 ? facade.aliases().get(index) : nullptr;
}

// The reverse of aliasAt for values sent to Java: a null alias or one of type kNone maps to -1, so
// Java never receives a list position for an alias without a direction. nGetRoute uses the -1 to
// drop a route with such an end.
int aliasIndex(CVHighLevel& facade, const MIDIAlias* alias) {
    return alias && alias->type() != MIDIAlias::kNone ? facade.aliases().indexOf(alias) : -1;
}

// The MIDI manager's entry of the alias's device name; -1 when there is none.
int entryOf(CVHighLevel& facade, const MIDIAlias& alias) {
    // An alias of type kNone or with no device name is never looked up, so callers treat it as
    // having no entry, just like a device the manager does not know.
    if (alias.type() == MIDIAlias::kNone || alias.deviceName().isEmpty())
        return -1;
    // The device is looked up in the alias's own direction, so an input alias never matches an
    // output entry of the same name. This lookup only finds an entry; nOpenMidiDevice is the one
    // place that adds a missing one.
    return facade.midiManager().findEntry(alias.deviceName(), 0, alias.isIn());
}

// A refresh unless one runs or refreshes are suppressed.
void refreshQuietly(MidiManager& manager) {
    // The device lists call this before reading entries, so they show current ports without
    // starting a second refresh while one is running. If refreshes are suppressed, the entries are
    // read as they are.
    if (!manager.isRefreshing() && !manager.isRefreshSuppressed())
        manager.refresh(false);
}

// Builds the Java alias object through the static createAlias method of the MIDI class. The index
// passed is aliasIndex's, so a kNone alias reaches Java with index -1.
jobject aliasObject(JNIEnv* env, CVHighLevel& facade, MIDIAlias* alias) {
    // The cached class and method ID are checked on each call; if either is missing, an exception
    // is thrown before any Java string is made.
    if (!classes().midi() || !classes().createAlias())
        throw VException("Internal error: cannot get createAlias method ID");
    const JniLocalRef<jstring> name(env, toJava(env, alias->name()));
    const JniLocalRef<jstring> device(env, toJava(env, alias->deviceName()));
    // The arguments must stay in the order of the Java createAlias signature: index, name, device
    // name, type, flags.
    jobject made = env->CallStaticObjectMethod(
        classes().midi(), classes().createAlias(), jint(aliasIndex(facade, alias)), name.get(),
        device.get(), jint(alias->type()), jint(alias->flags()));
    // A Java exception raised inside createAlias is checked right after the call, because JNI work
    // must not go on while an exception is pending. It is reported by throwing
    // JavaExceptionPending rather than by returning the object.
    if (env->ExceptionCheck())
        throw JavaExceptionPending();
    return made;
}

// An alias counts as a device alias when its name matches its device name. For example, "Synth A"
// bound to device "Synth A" is one, and "Lead" bound to "Synth A" is a user alias. An internal
// alias counts as a device alias only when the caller asks for that.
bool isDeviceAlias(const MIDIAlias& alias, bool internalCountsAsDevice) {
    return alias.name().equals(alias.deviceName(), true) ||
           (internalCountsAsDevice && alias.hasFlag(MIDIAlias::kInternal));
}

// change(list) on the port list of the translator's MIDI action of the alias's direction, under
// the exclusive preset lock (through the project editor); nothing for another kind of action.
template <class Change>
void changeActionPorts(CVHighLevel& facade, jint preset, jint translator, bool incoming,
                       Change change) {
    // Done in two steps: a read pass that only tests the action's type, then installAction, which
    // runs the change on the action.
    Tr::TProjectEditor editor = projectEditor(facade);
    // readTranslator gives false, its neutral value, when the preset or translator is missing, so
    // a missing target is handled like a non-MIDI action: nothing is installed.
    const bool midi =
        editor.readTranslator(preset, translator, false, [&](const Tr::TTransMsg& target) {
            // The direction picks which of the translator's two actions is tested; only a
            // TTransMidiAction has a port list.
            return dynamic_cast<const TTransMidiAction*>(incoming ? target.incoming()
                                                                  : target.outgoing()) != nullptr;
        });
    // change sees the live port list of the action inside installAction, so it must only edit the
    // list it is given.
    if (midi)
        editor.installAction<TTransMidiAction>(
            preset, translator, incoming,
            [&](TTransMidiAction& action) { change(action.ports()); });
}

// read(list) on the port list of that MIDI action; neutral for another kind of action.
template <class Result, class Read>
Result readActionPorts(CVHighLevel& facade, jint preset, jint translator, bool incoming,
                       Result neutral, Read read) {
    // A missing target and a non-MIDI action both give neutral, so callers cannot tell the two
    // apart.
    return projectEditor(facade).readTranslator(
        preset, translator, neutral, [&](const Tr::TTransMsg& target) {
            const auto* action = dynamic_cast<const TTransMidiAction*>(
                incoming ? target.incoming() : target.outgoing());
            // read runs while readTranslator still holds the target, so it must copy out what it
            // needs rather than keep a reference to the list.
            return action ? read(action->ports()) : neutral;
        });
}

// The stored default port text of a preset (preset >= 0) or of the project (preset < 0).
struct DefaultPorts {
    // A reference, not a copy: each DefaultPorts is a temporary built and used within one export
    // call, so it never outlives the facade it refers to.
    CVHighLevel& facade;
    // Zero or more selects a preset by position; any negative value selects the project's own
    // default ports.
    jint preset;
    // Selects input or output text, and also the alias type used to parse and write that text.
    bool isInput;

    // Null for a position at or beyond presetCount. Callers reach this only with preset >= 0:
    // storedText and change test for the project case first.
    Tr::TTransList* presetList() const {
        Tr::TPresetHandler& handler = facade.engine().presetHandler();
        return preset < handler.presetCount() ? handler.preset(preset) : nullptr;
    }
    // The same type is given to readCompact and toCompact, so an input list is parsed and written
    // back as input aliases only.
    int type() const { return isInput ? MIDIAlias::kIn : MIDIAlias::kOut; }

    // read(list) under the shared preset lock; neutral for a missing preset.
    template <class Result, class Read> Result read(Result neutral, Read readList) const {
        // The shared lock covers both reading the stored text and running readList, so the answer
        // matches one state of the text.
        Vorn::ReadLockGuard hold(facade.engine().presetHandler().presetLock());
        // Only a missing preset gives nullopt; the project always has stored text, which may be
        // empty.
        std::optional<VString> text = storedText();
        if (!text)
            return neutral;
        MIDIAliasList list;
        // The text is parsed against the alias manager, so the list holds the manager's alias
        // objects, which callers compare with aliases taken from aliasAt.
        list.readCompact(*text, 0, type(), true, &facade.aliases());
        return readList(list);
    }
    // change(list) under the exclusive preset lock; the project is modified and, for a preset,
    // its listeners told.
    template <class Change> void change(Change changeList) const {
        Tr::TPresetHandler& handler = facade.engine().presetHandler();
        // Filled inside the locked block but used after it, so that listeners are told only once
        // the lock is released.
        Tr::TTransList* changed = nullptr;
        {
            // The exclusive lock covers the whole read, change and store, so two concurrent edits
            // of the same text cannot overwrite each other.
            Vorn::WriteLockGuard hold(handler.presetLock());
            std::optional<VString> text = storedText();
            // A missing preset ends the call before setModified, so the project is not marked
            // modified for it.
            if (!text)
                return;
            MIDIAliasList list;
            list.readCompact(*text, 0, type(), true, &facade.aliases());
            changeList(list);
            // An emptied list is stored as an empty string rather than as the compact form of an
            // empty list.
            const VString stored = list.isEmpty() ? VString() : list.toCompact(type());
            // There are four targets: project input, project output, preset input and preset
            // output. The preset cases can use presetList directly because storedText has already
            // found that preset under this lock.
            if (preset < 0 && isInput)
                handler.setDefaultInPorts(stored);
            else if (preset < 0)
                handler.setDefaultOutPorts(stored);
            else if (isInput)
                presetList()->setDefaultInPorts(stored);
            else
                presetList()->setDefaultOutPorts(stored);
            // Only a preset is remembered for notification; a project change is reported through
            // setModified alone.
            changed = preset < 0 ? nullptr : presetList();
        }
        // Runs outside the lock's scope, so setModified and the preset listeners run without the
        // write lock held.
        handler.setModified(true);
        if (changed)
            handler.notifyPresetChanged(changed);
    }

private:
    // The preset's stored text is read only if presetList finds the preset; otherwise the result
    // is nullopt, which read and change turn into their neutral outcome.
    std::optional<VString> storedText() const {
        Tr::TPresetHandler& handler = facade.engine().presetHandler();
        if (preset < 0)
            return isInput ? handler.defaultInPorts() : handler.defaultOutPorts();
        const Tr::TTransList* list = presetList();
        if (!list)
            return std::nullopt;
        return isInput ? list->defaultInPorts() : list->defaultOutPorts();
    }
};

// The one negative preset value that means the project. setDefaultAlias and isDefaultAlias reject
// any other negative value: -2, for example, changes nothing and reads as false.
constexpr jint kProject = -1;

// Both directions go through the list's own add and remove, so how a duplicate add or a remove of
// an absent alias behaves is decided by MIDIAliasList.
void addOrRemove(MIDIAliasList& list, MIDIAlias* alias, bool add) {
    if (add)
        list.add(alias);
    else
        list.remove(alias);
}

// The routes are part of the project: a change marks it modified.
void routesEdited(CVHighLevel& facade) {
    // Every route export that reaches the router calls this, including when the router call has
    // nothing to change.
    facade.engine().presetHandler().setModified(true);
}

} // namespace

// ---- ports -----------------------------------------------------------------------------------

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_nGetDeviceList(JNIEnv* env, jclass,
                                                                               jboolean isInput,
                                                                               jboolean onlyUsed) {
    // When onlyUsed is false, the array has one element per slot, with an empty string for each
    // absent slot, so positions match slot numbers. When it is true, only present entries that are
    // pending or open are listed, packed together. For example, slots [A present, B absent, C
    // open]: false gives ["A", "", "C"] and true gives ["C"].
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        MidiManager& manager = facade.midiManager();
        refreshQuietly(manager);
        VStringList names;
        const bool input = isTrue(isInput);
        for (int slot = 0; slot < manager.entryCount(input); ++slot) {
            const Tr::MidiManagerDev* entry = manager.entry(slot, input);
            const bool shown =
                entry && entry->isPresent() && (!isTrue(onlyUsed) || entry->isPendingOrOpen());
            if (shown)
                names.add(entry->displayName());
            else if (!isTrue(onlyUsed))
                names.add(VString());
        }
        // An empty list gives null rather than an empty array. With onlyUsed false this happens
        // only when there are no slots at all.
        return names.isEmpty() ? jobjectArray(nullptr) : arrayToJava(env, names);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_MIDI_getMidiDevices(JNIEnv* env, jclass,
                                                                        jboolean isInput) {
    // Lists only present entries, sorted, so positions here do not match slot numbers. An empty
    // result is still converted, unlike in nGetDeviceList.
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        MidiManager& manager = facade.midiManager();
        refreshQuietly(manager);
        VStringList names;
        const bool input = isTrue(isInput);
        for (int slot = 0; slot < manager.entryCount(input); ++slot)
            if (const Tr::MidiManagerDev* entry = manager.entry(slot, input);
                entry && entry->isPresent())
                names.add(entry->displayName());
        names.sort();
        return arrayToJava(env, names);
    });
}

// The int argument is unused. The refresh is started directly with the caller's force flag,
// without refreshQuietly's checks for a running or suppressed refresh.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_refreshDevList(JNIEnv* env, jclass, jint,
                                                                jboolean force) {
    withFacadeVoid(env, [&](CVHighLevel& facade) { facade.midiManager().refresh(isTrue(force)); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nOpenMidiDevice(JNIEnv* env, jclass,
                                                                     jint alias) {
    // Errors here are thrown as VException with a message. A failed open that collects no message
    // is not an error.
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        const MIDIAlias* target = aliasAt(facade, alias);
        if (!target || target->type() == MIDIAlias::kNone)
            throw VException("Invalid MIDI port");
        if (target->deviceName().isEmpty())
            throw VException("MIDI port alias is not assigned to a device");
        MidiManager& manager = facade.midiManager();
        // An existing entry is used first. Only if there is none is a system-type entry added for
        // the alias's device name.
        int slot = manager.findEntry(target->deviceName(), 0, target->isIn());
        if (slot < 0)
            slot = manager.findOrAddEntry(target->deviceName(), Tr::MidiDeviceFactory::kTypeSystem,
                                          target->isIn());
        // Still negative means the manager would not add an entry for this name either.
        if (slot < 0)
            throw VException("MIDI port alias is assigned to a non-existing device");
        Vorn::ErrorMessageCollector errors;
        // The collector gathers the manager's messages, so a failed open can report why it failed.
        if (manager.open(slot, target->isIn(), &errors))
            return jboolean(JNI_TRUE);
        // An absent port collects nothing: it is pending now (the log says so) and opens once
        // it is plugged in.
        if (!errors.messages().isEmpty())
            throw VException(errors.messages().getText("\n"));
        return jboolean(JNI_FALSE);
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nCloseMidiDevice(JNIEnv* env, jclass,
                                                                      jint alias) {
    // Returns false when the alias is invalid, unbound or has no manager entry. Otherwise the
    // entry is closed in the alias's direction and the result is true.
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        const MIDIAlias* target = aliasAt(facade, alias);
        const int slot = target ? entryOf(facade, *target) : -1;
        if (slot < 0)
            return jboolean(JNI_FALSE);
        facade.midiManager().close(slot, target->isIn(), true);
        return jboolean(JNI_TRUE);
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_nGetMidiDeviceState(JNIEnv* env, jclass,
                                                                     jint alias) {
    // The result reads as follows: 0 for a missing or kNone alias, 1 for an alias with no device
    // name, kStateAbsent when the manager has no entry, and otherwise the entry's own state.
    return withFacade(env, jint(0), [&](CVHighLevel& facade) {
        const MIDIAlias* target = aliasAt(facade, alias);
        if (!target || target->type() == MIDIAlias::kNone)
            return jint(0);
        if (target->deviceName().isEmpty())
            return jint(1);
        const int slot = entryOf(facade, *target);
        return slot < 0 ? jint(MidiManager::kStateAbsent)
                        : jint(facade.midiManager().entryState(slot, target->isIn()));
    });
}

namespace {

// The MIDI IN entry of a bound MIDI IN alias; null otherwise.
Tr::MMDevIn* inputOf(CVHighLevel& facade, jint alias) {
    // Output aliases give null at once, so the timing and sensing exports do nothing for them.
    const MIDIAlias* target = aliasAt(facade, alias);
    if (!target || !target->isIn())
        return nullptr;
    const int slot = entryOf(facade, *target);
    // The manager's input for that slot is returned as it comes; callers test it for null again.
    return slot < 0 ? nullptr : facade.midiManager().input(slot);
}

} // namespace

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nSetMidiInTimingMessages(JNIEnv* env, jclass,
                                                                          jint alias,
                                                                          jboolean pass) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // The setter is addressed by the input's own slot(), taken from the MMDevIn found through
        // the alias.
        if (Tr::MMDevIn* input = inputOf(facade, alias))
            facade.midiManager().setPassTimingClock(input->slot(), isTrue(pass));
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_nGetMidiInTimingMessages(JNIEnv* env, jclass,
                                                                          jint alias) {
    // A three-way result: -1 when there is no bound input, otherwise 1 or 0 for whether timing
    // clock is passed.
    return withFacade(env, jint(-1), [&](CVHighLevel& facade) {
        const Tr::MMDevIn* input = inputOf(facade, alias);
        return input ? jint(input->passTimingClock() ? 1 : 0) : jint(-1);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nSetMidiInActiveSensing(JNIEnv* env, jclass,
                                                                         jint alias,
                                                                         jboolean pass) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        if (Tr::MMDevIn* input = inputOf(facade, alias))
            facade.midiManager().setPassActiveSensing(input->slot(), isTrue(pass));
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_nGetMidiInActiveSensing(JNIEnv* env, jclass,
                                                                         jint alias) {
    // Uses the same -1, 0 and 1 scheme as nGetMidiInTimingMessages, for active sensing.
    return withFacade(env, jint(-1), [&](CVHighLevel& facade) {
        const Tr::MMDevIn* input = inputOf(facade, alias);
        return input ? jint(input->passActiveSensing() ? 1 : 0) : jint(-1);
    });
}

namespace {

// The bound port's manufacturer or serial number, when the alias is the port's own.
template <class Read> jstring portText(JNIEnv* env, jint alias, Read read) {
    // Both port text exports share this wrapper, which gives null only as the neutral value. Any
    // other failure comes back as an empty Java string.
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        const MIDIAlias* target = aliasAt(facade, alias);
        VString text;
        // The text is read only for the port's own alias (name equal to device name, compared with
        // ==). For a renamed alias such as "Lead" bound to "Synth A", the result stays empty.
        if (target && target->name() == target->deviceName())
            if (const int slot = entryOf(facade, *target); slot >= 0)
                text = read(facade.midiManager(), slot, target->isIn());
        return toJava(env, text);
    });
}

} // namespace

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_nGetManufacturer(JNIEnv* env, jclass,
                                                                     jint alias) {
    // Passes the manager's manufacturer text for the entry, in the alias's direction.
    return portText(env, alias, [](MidiManager& manager, int slot, bool isInput) {
        return manager.manufacturer(slot, isInput);
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_nGetSerialNumber(JNIEnv* env, jclass,
                                                                     jint alias) {
    // Passes the manager's serial number text for the entry, in the alias's direction.
    return portText(env, alias, [](MidiManager& manager, int slot, bool isInput) {
        return manager.serialNumber(slot, isInput);
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_getNormalizedMIDIPortName(JNIEnv* env, jclass,
                                                                              jstring name,
                                                                              jboolean isInput) {
    // The facade is not used; the name is converted in the given direction and returned.
    return withFacade(env, jstring(nullptr), [&](CVHighLevel&) {
        return toJava(env, Tr::normalisedPortName(fromJava(env, name), isTrue(isInput)));
    });
}

// ---- aliases ---------------------------------------------------------------------------------

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_nGetAliasCount(JNIEnv* env, jclass) {
    // The count bounds the indexes accepted by the other alias exports, apart from negative ones.
    return withFacade(env, jint(0),
                      [](CVHighLevel& facade) { return jint(facade.aliases().count()); });
}

JNIEXPORT jobject JNICALL Java_com_vorn_cv_jni_MIDI_nGetAlias(
    JNIEnv* env, jclass, jint index, jboolean withIn, jboolean withOut, jboolean withUser,
    jboolean withDevice, jboolean withUnreferenced, jboolean withReferenced,
    jboolean withDeviceOnly, jboolean internalCountsAsDevice) {
    // Three groups of filters must each pass, and within a group any one selected condition is
    // enough: direction (in or out), kind (device or user), and use (unreferenced, referenced, or
    // device only). For example, an input device alias that nothing references fails use when
    // withReferenced is the only use flag set, and the result is null.
    return withFacade(env, jobject(nullptr), [&](CVHighLevel& facade) {
        MIDIAlias* alias = aliasAt(facade, index);
        if (!alias)
            return jobject(nullptr);
        // Whether internal aliases count as device aliases is left to the caller and feeds both
        // the kind and the device-only use test.
        const bool device = isDeviceAlias(*alias, isTrue(internalCountsAsDevice));
        const bool referenced = alias->hasFlag(MIDIAlias::kReferenced);
        const bool direction =
            (isTrue(withIn) && alias->isIn()) || (isTrue(withOut) && alias->isOut());
        const bool kind = (isTrue(withDevice) && device) || (isTrue(withUser) && !device);
        const bool use = (isTrue(withUnreferenced) && !referenced) ||
                         (isTrue(withReferenced) && referenced) ||
                         (isTrue(withDeviceOnly) && device);
        return direction && kind && use ? aliasObject(env, facade, alias) : jobject(nullptr);
    });
}

JNIEXPORT jobject JNICALL Java_com_vorn_cv_jni_MIDI_nGetAliasByName(JNIEnv* env, jclass,
                                                                    jstring name, jint type,
                                                                    jboolean create) {
    return withFacade(env, jobject(nullptr), [&](CVHighLevel& facade) {
        // The caller's type and create flag pass straight to the manager. When create makes a new
        // alias, it is returned like an existing one.
        MIDIAlias* alias = facade.aliases().getAlias(fromJava(env, name), type, isTrue(create), -1);
        return alias ? aliasObject(env, facade, alias) : jobject(nullptr);
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_midiAliasExists(JNIEnv* env, jclass,
                                                                     jstring name, jboolean isInput,
                                                                     jboolean strict) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // Looks up by name in the requested direction without creating anything.
        const MIDIAlias* alias = facade.aliases().getAlias(
            fromJava(env, name), isTrue(isInput) ? MIDIAlias::kIn : MIDIAlias::kOut, false, 0);
        // Without strict, any alias found counts. With strict, a plain device alias (name equal to
        // device name) counts only if it is referenced or internal; a renamed alias always counts.
        const bool counts =
            alias && (!isTrue(strict) || alias->hasFlag(MIDIAlias::kReferenced) ||
                      alias->hasFlag(MIDIAlias::kInternal) || alias->name() != alias->deviceName());
        return toJboolean(counts);
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_nGetAliasFlags(JNIEnv* env, jclass, jint alias) {
    return withFacade(env, jint(0), [&](CVHighLevel& facade) {
        const MIDIAlias* target = aliasAt(facade, alias);
        // kNone aliases report 0, just like invalid indexes.
        return target && target->type() != MIDIAlias::kNone ? jint(target->flags()) : jint(0);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nSetAliasFlags(JNIEnv* env, jclass, jint alias,
                                                                jint flags) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Flags are set through the manager rather than on the alias, so the manager sees the
        // change. Unlike the getter, a kNone alias is not excluded here.
        if (MIDIAlias* target = aliasAt(facade, alias))
            facade.aliases().setFlags(target, flags);
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nRenameAlias(JNIEnv* env, jclass, jint alias,
                                                                  jstring name) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        MIDIAlias* target = aliasAt(facade, alias);
        // True only when the index is valid and the manager accepts the new name.
        return toJboolean(target && facade.aliases().rename(target, fromJava(env, name)));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nSetAliasDev(JNIEnv* env, jclass, jint alias,
                                                                  jstring deviceName) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        MIDIAlias* target = aliasAt(facade, alias);
        // The manager decides whether the device name is accepted; the result passes its answer
        // on.
        return toJboolean(target && facade.aliases().setDevice(target, fromJava(env, deviceName)));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nSetAliasDevIndex(JNIEnv* env, jclass,
                                                                       jint alias,
                                                                       jint otherAlias) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        MIDIAlias* target = aliasAt(facade, alias);
        const MIDIAlias* other = aliasAt(facade, otherAlias);
        // Binds the alias to the device of the other alias; both indexes must be valid.
        return toJboolean(target && other && facade.aliases().setDeviceOf(target, other));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nDeleteAlias(JNIEnv* env, jclass, jint alias) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Removal goes through the manager, so indexes of later aliases may change afterwards.
        if (MIDIAlias* target = aliasAt(facade, alias))
            facade.aliases().remove(target);
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nIsInOutPairWith(JNIEnv* env, jclass,
                                                                      jint alias, jint otherAlias) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        const MIDIAlias* target = aliasAt(facade, alias);
        const MIDIAlias* other = aliasAt(facade, otherAlias);
        // The pair test is the alias's own isInOutPair on the two resolved aliases.
        return toJboolean(target && other && target->isInOutPair(*other));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_hasPersistentMIDIPorts(JNIEnv*, jclass) {
    // A constant answer, independent of the facade.
    return JNI_TRUE;
}

// ---- port lists of actions, presets and the project -------------------------------------------

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nSetActionAlias(JNIEnv* env, jclass, jint alias,
                                                                 jboolean add, jint preset,
                                                                 jint translator) {
    // The alias's direction chooses the action: an input alias goes to the incoming action's list,
    // an output alias to the outgoing one's.
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        MIDIAlias* target = aliasAt(facade, alias);
        if (!target || target->type() == MIDIAlias::kNone)
            return;
        // Adding marks the alias referenced before the action is changed, even if the action then
        // proves not to be a MIDI action. Removing never clears the flag.
        if (isTrue(add))
            facade.aliases().setFlags(target, target->flags() | MIDIAlias::kReferenced);
        changeActionPorts(facade, preset, translator, target->isIn(),
                          [&](MIDIAliasList& list) { addOrRemove(list, target, isTrue(add)); });
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nIsActionAlias(JNIEnv* env, jclass, jint alias,
                                                                    jint preset, jint translator) {
    // Reads the list of the action in the alias's direction under readTranslator; a missing or
    // non-MIDI action answers false.
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        MIDIAlias* target = aliasAt(facade, alias);
        if (!target || target->type() == MIDIAlias::kNone)
            return jboolean(JNI_FALSE);
        return toJboolean(
            readActionPorts(facade, preset, translator, target->isIn(), false,
                            [&](const MIDIAliasList& list) { return list.contains(target); }));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_getActionAliasesString(JNIEnv* env, jclass,
                                                                           jboolean isIncoming,
                                                                           jint preset,
                                                                           jint translator) {
    // The display text of the chosen action's list. A missing or non-MIDI action gives an empty
    // string, not null.
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        return toJava(
            env, readActionPorts(facade, preset, translator, isTrue(isIncoming), VString(),
                                 [](const MIDIAliasList& list) { return list.displayText(); }));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_removeActionAliases(JNIEnv* env, jclass,
                                                                     jboolean isIncoming,
                                                                     jint preset, jint translator) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Clears the list inside installAction; a non-MIDI action is left untouched.
        changeActionPorts(facade, preset, translator, isTrue(isIncoming),
                          [](MIDIAliasList& list) { list.clear(); });
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_actionHasSpecificPorts(JNIEnv* env, jclass,
                                                                            jboolean isIncoming,
                                                                            jint preset,
                                                                            jint translator) {
    // True only for a MIDI action whose list holds at least one alias.
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        return toJboolean(
            readActionPorts(facade, preset, translator, isTrue(isIncoming), false,
                            [](const MIDIAliasList& list) { return !list.isEmpty(); }));
    });
}

namespace {

// Shared by the preset and project setters: preset >= 0 edits that preset, kProject edits the
// project, and other negative values do nothing.
void setDefaultAlias(CVHighLevel& facade, jint alias, bool add, jint preset) {
    MIDIAlias* target = aliasAt(facade, alias);
    if (!target || target->type() == MIDIAlias::kNone || (preset < 0 && preset != kProject))
        return;
    // As with actions, adding marks the alias referenced, and removing leaves the flag set.
    if (add)
        facade.aliases().setFlags(target, target->flags() | MIDIAlias::kReferenced);
    DefaultPorts{facade, preset, target->isIn()}.change(
        [&](MIDIAliasList& list) { addOrRemove(list, target, add); });
}

// The alias's direction picks the input or output default list in which it is searched.
bool isDefaultAlias(CVHighLevel& facade, jint alias, jint preset) {
    MIDIAlias* target = aliasAt(facade, alias);
    if (!target || target->type() == MIDIAlias::kNone || (preset < 0 && preset != kProject))
        return false;
    return DefaultPorts{facade, preset, target->isIn()}.read(
        false, [&](const MIDIAliasList& list) { return list.contains(target); });
}

} // namespace

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nSetPresetDefaultAlias(JNIEnv* env, jclass,
                                                                        jint alias, jboolean add,
                                                                        jint preset) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // The guard keeps -1 from reaching the project through the preset export.
        if (preset >= 0)
            setDefaultAlias(facade, alias, isTrue(add), preset);
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nIsPresetDefaultAlias(JNIEnv* env, jclass,
                                                                           jint alias,
                                                                           jint preset) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // Negative presets read as false here, so the project's list is reached only through
        // nIsProjectDefaultAlias.
        return toJboolean(preset >= 0 && isDefaultAlias(facade, alias, preset));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_getPresetAliasesString(JNIEnv* env, jclass,
                                                                           jboolean isInput,
                                                                           jint preset) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        // Negative presets, and presets beyond the count, give an empty string.
        const VString text =
            preset < 0
                ? VString()
                : DefaultPorts{facade, preset, isTrue(isInput)}.read(
                      VString(), [](const MIDIAliasList& list) { return list.displayText(); });
        return toJava(env, text);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_removePresetAliases(JNIEnv* env, jclass,
                                                                     jboolean isInput,
                                                                     jint preset) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Clears the preset's list in that direction. A missing preset is left alone, and the
        // project is then not marked modified.
        if (preset >= 0)
            DefaultPorts{facade, preset, isTrue(isInput)}.change(
                [](MIDIAliasList& list) { list.clear(); });
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_presetHasSpecificPorts(JNIEnv* env, jclass,
                                                                            jboolean isInput,
                                                                            jint preset) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // True only for an existing preset with at least one default port in that direction.
        return toJboolean(preset >= 0 &&
                          DefaultPorts{facade, preset, isTrue(isInput)}.read(
                              false, [](const MIDIAliasList& list) { return !list.isEmpty(); }));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nSetProjectDefaultAlias(JNIEnv* env, jclass,
                                                                         jint alias, jboolean add) {
    // Uses kProject, so the project's default list is edited in the alias's direction.
    withFacadeVoid(
        env, [&](CVHighLevel& facade) { setDefaultAlias(facade, alias, isTrue(add), kProject); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nIsProjectDefaultAlias(JNIEnv* env, jclass,
                                                                            jint alias) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // Searches the project's default list in the alias's direction.
        return toJboolean(isDefaultAlias(facade, alias, kProject));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_getProjectAliasesString(JNIEnv* env, jclass,
                                                                            jboolean isInput) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        // The project always has stored text, so the empty-string fallback here only covers empty
        // text.
        return toJava(env,
                      DefaultPorts{facade, kProject, isTrue(isInput)}.read(
                          VString(), [](const MIDIAliasList& list) { return list.displayText(); }));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_removeProjectAliases(JNIEnv* env, jclass,
                                                                      jboolean isInput) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Clears the project's list in one direction and marks the project modified, even when it
        // was already empty.
        DefaultPorts{facade, kProject, isTrue(isInput)}.change(
            [](MIDIAliasList& list) { list.clear(); });
    });
}

// ---- routes ----------------------------------------------------------------------------------

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_nGetRouteCount(JNIEnv* env, jclass) {
    // The count bounds the route indexes accepted by nGetRoute and nModifyRoute.
    return withFacade(env, jint(0),
                      [](CVHighLevel& facade) { return jint(facade.router().routeCount()); });
}

JNIEXPORT jobject JNICALL Java_com_vorn_cv_jni_MIDI_nGetRoute(JNIEnv* env, jclass, jint index) {
    return withFacade(env, jobject(nullptr), [&](CVHighLevel& facade) {
        MIDIAlias* from = nullptr;
        MIDIAlias* to = nullptr;
        int flags = 0;
        // getRoute fills the ends and flags; a false result ends the call with null.
        if (!facade.router().getRoute(index, from, to, flags))
            return jobject(nullptr);
        const int fromIndex = aliasIndex(facade, from);
        const int toIndex = aliasIndex(facade, to);
        // A route with an end that has no valid alias index is not shown to Java.
        if (fromIndex < 0 || toIndex < 0)
            return jobject(nullptr);
        if (!classes().midi() || !classes().createRoute())
            throw VException("Internal error: cannot get createRoute method ID");
        // Passes the route's own index and the two alias indexes; the flags from getRoute are not
        // passed.
        jobject made = env->CallStaticObjectMethod(classes().midi(), classes().createRoute(), index,
                                                   jint(fromIndex), jint(toIndex));
        if (env->ExceptionCheck())
            throw JavaExceptionPending();
        return made;
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nCreateRoute(JNIEnv* env, jclass, jint fromAlias,
                                                              jint toAlias) {
    // The source must be an input alias and the target an output alias. Anything else returns
    // without touching the router or the modified state.
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        MIDIAlias* from = aliasAt(facade, fromAlias);
        MIDIAlias* to = aliasAt(facade, toAlias);
        if (!from || !to || !from->isIn() || !to->isOut())
            return;
        // The result of createRoute is not checked, so the project is marked modified even when no
        // route was added.
        facade.router().createRoute(from, to);
        routesEdited(facade);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nModifyRoute(JNIEnv* env, jclass, jint route,
                                                              jint fromAlias, jint toAlias) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // The route index is range-checked here, before the router is called.
        if (route < 0 || route >= facade.router().routeCount())
            return;
        // A negative alias index on either end removes the route: (2, -1, 5), for example, removes
        // route 2.
        if (fromAlias < 0 || toAlias < 0) {
            facade.router().removeRoute(route);
        } else {
            MIDIAlias* from = aliasAt(facade, fromAlias);
            MIDIAlias* to = aliasAt(facade, toAlias);
            // An invalid or wrongly directed alias leaves the route and the modified state
            // unchanged.
            if (!from || !to || !from->isIn() || !to->isOut())
                return;
            facade.router().modifyRoute(route, from, to);
        }
        routesEdited(facade);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_removeAllRoutes(JNIEnv* env, jclass) {
    // The project is marked modified even when there were no routes.
    withFacadeVoid(env, [](CVHighLevel& facade) {
        facade.router().removeAllRoutes();
        routesEdited(facade);
    });
}

// ---- virtual ports ---------------------------------------------------------------------------

namespace {

// Chooses between the factory's short and long base names; the text itself comes from
// VMIDIFactory.
const char* baseNameOf(bool shortNames) {
    return shortNames ? VMIDIFactory::kShortBaseName : VMIDIFactory::kLongBaseName;
}

} // namespace

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_isVirtualMidiDriverInstalled(JNIEnv* env,
                                                                                  jclass) {
    return withFacade(env, jboolean(JNI_FALSE), [](CVHighLevel&) {
        // There may be no current factory; in that case the driver counts as not installed.
        const VMIDIFactory* factory = VMIDIFactory::current();
        return toJboolean(factory && factory->isAvailable() && factory->isBusInstalled());
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_getVirtualMidiPortCount(JNIEnv* env, jclass) {
    // No factory gives a count of 0.
    return withFacade(env, jint(0), [](CVHighLevel&) {
        const VMIDIFactory* factory = VMIDIFactory::current();
        return factory ? jint(factory->portCount()) : jint(0);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_setVirtualMidiPortCount(JNIEnv* env, jclass,
                                                                         jint count,
                                                                         jboolean shortNames) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        VMIDIFactory* factory = VMIDIFactory::current();
        // Counts outside 0 to kMaxPortCount inclusive are ignored, as is a call made with no
        // factory.
        if (!factory || count < 0 || count > VMIDIFactory::kMaxPortCount)
            return;
        const char* baseName = baseNameOf(isTrue(shortNames));
        // The facade's short-name choice is stored before the request, and the base name goes both
        // to the factory and into the request.
        facade.setShortVirtualMidiNames(isTrue(shortNames));
        factory->setBaseName(baseName);
        VMIDIFactory::PortCountRequest request;
        request.count = count;
        request.baseName = baseName;
        // The request is marked interactive; what the factory does with that is its own.
        request.interactive = true;
        factory->setPortCount(request);
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_getVirtualBasePortName(JNIEnv* env, jclass,
                                                                           jboolean shortNames) {
    // Gives the base name for either choice without needing a factory.
    return withFacade(env, jstring(nullptr),
                      [&](CVHighLevel&) { return toJava(env, baseNameOf(isTrue(shortNames))); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_isVirtualMidiUsingShortNames(JNIEnv* env,
                                                                                  jclass) {
    return withFacade(env, jboolean(JNI_FALSE), [](CVHighLevel&) {
        const VMIDIFactory* factory = VMIDIFactory::current();
        // Short names are reported from the names the factory's ports actually use, not from the
        // facade's stored choice.
        return toJboolean(factory && factory->isUsedInPortName(VMIDIFactory::kShortBaseName));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_checkOldVirtualPorts(JNIEnv* env, jclass) {
    withFacadeVoid(env, [](CVHighLevel& facade) {
        VMIDIFactory* factory = VMIDIFactory::current();
        const char* older = VMIDIFactory::kOlderProductName;
        // Nothing happens unless the current ports use the older product name.
        if (!factory || !factory->isUsedInPortName(older))
            return;
        // A count of 0 asks the factory to remove its ports; no base name is set in this request.
        VMIDIFactory::PortCountRequest request;
        request.count = 0;
        request.interactive = true;
        factory->setPortCount(request);
        Tr::MIDIAliasManager& aliases = facade.aliases();
        // notifyListChanged is called once for each non-internal alias whose name contains the
        // older name, so two such aliases give two notifications.
        for (int i = 0; i < aliases.count(); ++i) {
            const MIDIAlias* alias = aliases.get(i);
            if (alias && !alias->hasFlag(MIDIAlias::kInternal) &&
                alias->name().indexOf(VString(older)) >= 0)
                aliases.notifyListChanged();
        }
    });
}
