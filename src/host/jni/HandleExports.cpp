// The exports that hand out handles of translators and actions and read or change the object a
// handle names. A handle whose object was replaced, removed or reloaded gives the neutral value.
#include "com_vorn_cv_jni_TTransAction.h"
#include "com_vorn_cv_jni_TTransChangePresetAction.h"
#include "com_vorn_cv_jni_TTransMsg.h"
#include "com_vorn_cv_jni_TTransNoneAction.h"
#include "com_vorn_cv_jni_TTransSpecialAction.h"
#include "com_vorn_cv_jni_TTransTimerAction.h"
#include "com_vorn_cv_jni_TTransUnknownAction.h"

#include "engine/ActionTypes.h"
#include "engine/TTransEnableAction.h"
#include "engine/TTransPresetChangeAction.h"
#include "engine/TTransStepMath.h"
#include "engine/TTransTimerAction.h"
#include "foundation/VException.h"
#include "host/jni/FacadeCall.h"
#include "host/jni/HandleCall.h"
#include "host/jni/JniText.h"

using Tr::CVHighLevel;
using Tr::TTransAction;
using Tr::TTransMsg;
using Vorn::VException;
using Vorn::VString;
using namespace Tr::Jni;

namespace {

// Converts the text that read gives for a translator handle, read under the shared preset lock. It
// gives the empty text for handle 0 or a translator that no longer exists, and null when the
// facade is gone.
template <class Read> jstring translatorText(JNIEnv* env, jlong handle, Read read) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        return toJava(env, withHandle<TTransMsg>(facade, handle, VString(), read));
    });
}

// A translator side with no action has a null pointer here, and it yields the empty text rather
// than a dereference.
VString description(const TTransAction* action) {
    return action ? action->getDescriptionWithDelay() : VString();
}

} // namespace

// ---- translators ------------------------------------------------------------------------------

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransMsg_nInit(JNIEnv* env, jclass, jint preset,
                                                             jint translator) {
    // The handle of the translator at that preset and translator index, as the project editor
    // hands it out. Gives 0 when the facade is gone.
    return withFacade(env, jlong(0), [&](CVHighLevel& facade) {
        return jlong(projectEditor(facade).translatorHandle(preset, translator));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransMsg_nIsActive(JNIEnv* env, jclass,
                                                                    jlong handle) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // False for a handle whose translator no longer exists, the same as for an inactive one.
        return withHandle<TTransMsg>(facade, handle, jboolean(JNI_FALSE),
                                     [](TTransMsg& t) { return toJboolean(t.isActive()); });
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMsg_nGetInDisplayString(JNIEnv* env, jclass,
                                                                             jlong handle) {
    // The incoming action's description, including its delay. It is empty when the translator has
    // no incoming action.
    return translatorText(env, handle, [](TTransMsg& t) { return description(t.incoming()); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMsg_nGetOutDisplayString(JNIEnv* env, jclass,
                                                                              jlong handle) {
    // Same as the incoming string, for the outgoing action.
    return translatorText(env, handle, [](TTransMsg& t) { return description(t.outgoing()); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMsg_nGetOptionsDisplayString(JNIEnv* env,
                                                                                  jclass,
                                                                                  jlong handle) {
    return translatorText(env, handle,
                          [](TTransMsg& t) { return t.getOptionsDescription(true, false); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMsg_nGetRulesDisplayString(JNIEnv* env, jclass,
                                                                                jlong handle) {
    // hasRules is checked first, because rules() is dereferenced.
    return translatorText(env, handle, [](TTransMsg& t) {
        return t.hasRules() ? t.rules()->getShortDescription() : VString();
    });
}

// ---- actions ----------------------------------------------------------------------------------

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransAction_nInit(JNIEnv* env, jclass, jint preset,
                                                                jint translator,
                                                                jboolean incoming) {
    // Type 0 lets the generic action class take a handle to an action of any kind.
    return actionHandle(env, preset, translator, incoming, 0);
}

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransTimerAction_nInit(JNIEnv* env, jclass,
                                                                     jint preset, jint translator,
                                                                     jboolean incoming) {
    // Each typed nInit passes the type code its Java class stands for, so the lookup requires an
    // action of that kind.
    return actionHandle(env, preset, translator, incoming, Tr::kTypeTimer);
}

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransChangePresetAction_nInit(JNIEnv* env, jclass,
                                                                            jint preset,
                                                                            jint translator,
                                                                            jboolean incoming) {
    return actionHandle(env, preset, translator, incoming, Tr::kTypePresetChange);
}

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransSpecialAction_nInit(JNIEnv* env, jclass,
                                                                       jint preset, jint translator,
                                                                       jboolean incoming) {
    // The Java special-action class is tied to the enable action type. Its getType below reads a
    // TTransEnableAction.
    return actionHandle(env, preset, translator, incoming, Tr::kTypeEnable);
}

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransNoneAction_nInit(JNIEnv* env, jclass,
                                                                    jint preset, jint translator,
                                                                    jboolean incoming) {
    return actionHandle(env, preset, translator, incoming, Tr::kTypeNone);
}

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransUnknownAction_nInit(JNIEnv* env, jclass,
                                                                       jint preset, jint translator,
                                                                       jboolean incoming) {
    // Like the generic nInit, this takes any kind, because the export string below is read through
    // the base class.
    return actionHandle(env, preset, translator, incoming, 0);
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransAction_nGetActionDelayType(JNIEnv* env, jclass,
                                                                             jlong handle) {
    // Gives 0 for a handle whose action no longer exists.
    return withAction<TTransAction>(env, handle, jint(0),
                                    [](TTransAction& a) { return jint(a.delayUnit()); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransAction_nSetActionDelayType(JNIEnv* env, jclass,
                                                                             jlong handle,
                                                                             jint unit) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Write is true, so the preset lock is held exclusively while the action changes. The
        // lambda returns 0 only because withHandle needs a result, and that result is dropped. A
        // gone handle changes nothing.
        withHandle<TTransAction, true>(facade, handle, 0, [&](TTransAction& a) {
            a.setDelayUnit(unit);
            return 0;
        });
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransAction_nGetActionDelayIsVar(JNIEnv* env,
                                                                                  jclass,
                                                                                  jlong handle) {
    return withAction<TTransAction>(env, handle, jboolean(JNI_FALSE), [](TTransAction& a) {
        // Reads only the isVariable half of the delay. The value half comes from
        // nGetActionDelayValue.
        return toJboolean(a.delay().isVariable);
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransAction_nGetActionDelayValue(JNIEnv* env, jclass,
                                                                              jlong handle) {
    // Gives the delay's value field as it is stored, whether or not the delay is variable.
    return withAction<TTransAction>(env, handle, jint(0),
                                    [](TTransAction& a) { return jint(a.delay().value); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransAction_nSetActionDelay(JNIEnv* env, jclass,
                                                                         jlong handle,
                                                                         jboolean isVariable,
                                                                         jint value) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        withHandle<TTransAction, true>(facade, handle, 0, [&](TTransAction& a) {
            // The current unit is read and written back under the same exclusive lock. Only the
            // variable flag and the value change, with no gap in which another lock holder could
            // change the unit.
            a.setDelay(a.delayUnit(), Tr::VarOrNumber{isTrue(isVariable), value});
            return 0;
        });
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransChangePresetAction__1_1getType(JNIEnv* env,
                                                                                 jclass,
                                                                                 jlong handle) {
    // Gives 0 when the handle names an action other than a preset change or a gone action.
    // withTypedAction's dynamic_cast makes that check.
    return withAction<Tr::TTransPresetChangeAction>(
        env, handle, jint(0), [](Tr::TTransPresetChangeAction& a) { return jint(a.changeType()); });
}

JNIEXPORT jstring JNICALL
Java_com_vorn_cv_jni_TTransChangePresetAction__1_1getPresetName(JNIEnv* env, jclass, jlong handle) {
    // Gives the preset name. For any other handle it gives the empty text.
    return actionText<Tr::TTransPresetChangeAction>(
        env, handle, [](Tr::TTransPresetChangeAction& a) { return a.presetName(); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransChangePresetAction__1_1isVar(JNIEnv* env,
                                                                                   jclass,
                                                                                   jlong handle) {
    // The variable flag of the preset number. It is false for a handle naming any other kind of
    // action.
    return withAction<Tr::TTransPresetChangeAction>(
        env, handle, jboolean(JNI_FALSE),
        [](Tr::TTransPresetChangeAction& a) { return toJboolean(a.presetNumber().isVariable); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransChangePresetAction__1_1getIndex(JNIEnv* env,
                                                                                  jclass,
                                                                                  jlong handle) {
    // The value part of the preset number, as it is stored.
    return withAction<Tr::TTransPresetChangeAction>(
        env, handle, jint(0),
        [](Tr::TTransPresetChangeAction& a) { return jint(a.presetNumber().value); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransSpecialAction__1_1getType(JNIEnv* env, jclass,
                                                                            jlong handle) {
    // The enable action's mode, or 0 for a handle naming another kind of action.
    return withAction<Tr::TTransEnableAction>(
        env, handle, jint(0), [](Tr::TTransEnableAction& a) { return jint(a.mode()); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransTimerAction__1_1getName(JNIEnv* env, jclass,
                                                                             jlong handle) {
    // The timer's name. It is empty for a handle naming a non-timer action or a gone one.
    return actionText<Tr::TTransTimerAction>(
        env, handle, [](Tr::TTransTimerAction& t) { return t.timerName(); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransTimerAction__1_1getType(JNIEnv* env, jclass,
                                                                          jlong handle) {
    return withAction<Tr::TTransTimerAction>(
        env, handle, jint(0), [](Tr::TTransTimerAction& t) { return jint(t.timerMode()); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransTimerAction__1_1getInitialDelay(JNIEnv* env,
                                                                                     jclass,
                                                                                     jlong handle) {
    // The initial delay, period and repeat count each reach Java as their toString text, not as
    // numbers.
    return actionText<Tr::TTransTimerAction>(
        env, handle, [](Tr::TTransTimerAction& t) { return t.initialDelay().toString(); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransTimerAction__1_1getDelay(JNIEnv* env, jclass,
                                                                              jlong handle) {
    return actionText<Tr::TTransTimerAction>(
        env, handle, [](Tr::TTransTimerAction& t) { return t.period().toString(); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransTimerAction__1_1getRepetitions(JNIEnv* env,
                                                                                    jclass,
                                                                                    jlong handle) {
    return actionText<Tr::TTransTimerAction>(
        env, handle, [](Tr::TTransTimerAction& t) { return t.repeatCount().toString(); });
}

JNIEXPORT jstring JNICALL
Java_com_vorn_cv_jni_TTransUnknownAction__1_1getExportString(JNIEnv* env, jclass, jlong handle) {
    // Read through the base class, so every action gives its toString text. Only handle 0 or a
    // gone action gives the empty text.
    return actionText<TTransAction>(env, handle, [](TTransAction& a) { return a.toString(); });
}
