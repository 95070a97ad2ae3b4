// The exports that install, remove and run the actions of a translator, and the timer list:
// each converts its arguments, calls the project editor and converts the result.
#include "com_vorn_cv_jni_CVHighLevel.h"

#include "host/jni/FacadeCall.h"
#include "host/jni/JniText.h"

using Tr::CVHighLevel;
using Tr::VarOrNumber;
using namespace Tr::Jni;

namespace {

// Builds the editor's operand from one flag-and-value pair as Java passes it, keeping the order:
// the converted flag first, then the integer unchanged. For example, (false, 500) becomes
// VarOrNumber{false, 500}.
VarOrNumber operand(jboolean isVariable, jint value) {
    return VarOrNumber{isTrue(isVariable), value};
}

} // namespace

// Preset and translator indexes reach the project editor unchecked, so any range test is the
// editor's. The incoming flag goes through isTrue before the call, as in every export of this file
// that takes one.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_removeAction(JNIEnv* env, jclass,
                                                                     jint preset, jint translator,
                                                                     jboolean incoming) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        projectEditor(facade).removeAction(preset, translator, isTrue(incoming));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_createNoneTranslation(JNIEnv* env, jclass,
                                                                              jint preset,
                                                                              jint translator,
                                                                              jboolean incoming) {
    // Creates the action that does nothing, at the place named by preset, translator and
    // direction.
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        projectEditor(facade).createNoneAction(preset, translator, isTrue(incoming));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_nCreateChangePresetTranslation(
    JNIEnv* env, jclass, jint preset, jint translator, jboolean incoming, jint changeType,
    jstring presetName, jboolean numberIsVariable, jint number) {
    // The preset name is converted from Java text inside the lambda, so the conversion runs only
    // when withFacadeVoid calls it. The number arrives as a flag and value and is packed by
    // operand.
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        projectEditor(facade).createPresetChangeAction(preset, translator, isTrue(incoming),
                                                       changeType, fromJava(env, presetName),
                                                       operand(numberIsVariable, number));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_nCreateSpecialTranslation(
    JNIEnv* env, jclass, jint preset, jint translator, jboolean incoming, jint mode) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // The Java name speaks of a special translation, but the editor call made here creates an
        // enable action from mode.
        projectEditor(facade).createEnableAction(preset, translator, isTrue(incoming), mode);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_nCreateTimerTranslation(
    JNIEnv* env, jclass, jint preset, jint translator, jstring name, jint mode,
    jboolean initialDelayIsVariable, jint initialDelay, jboolean periodIsVariable, jint period,
    jboolean countIsVariable, jint count) {
    // Unlike the other create exports, timer actions take no incoming flag. Each of the three
    // timing values arrives as its own flag-and-value pair, so a period passed as (true, 3)
    // reaches the editor as VarOrNumber{true, 3}.
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        projectEditor(facade).createTimerAction(preset, translator, fromJava(env, name), mode,
                                                operand(initialDelayIsVariable, initialDelay),
                                                operand(periodIsVariable, period),
                                                operand(countIsVariable, count));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getTimerNames(JNIEnv* env, jclass) {
    // The editor's timer names come back as a Java string array. The typed null is what the
    // lambda's result stands beside as withFacade's other argument.
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        return arrayToJava(env, projectEditor(facade).timerNames());
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_executeTimer(JNIEnv* env, jclass,
                                                                     jint preset, jint translator,
                                                                     jboolean incoming,
                                                                     jboolean kill) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // kill is forwarded as a plain bool, together with the preset, translator and direction
        // that pick the timer action.
        projectEditor(facade).executeTimer(preset, translator, isTrue(incoming), isTrue(kill));
    });
}
