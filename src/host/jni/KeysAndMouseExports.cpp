// The exports of the keystroke and mouse actions: creating and changing them through the
// desktop action editor, reading them by handle, recording keys into a keystroke action, the
// process-wide keystroke settings and the look-up of target windows.
#include "com_vorn_cv_jni_CVHighLevel.h"
#include "com_vorn_cv_jni_TTransKeyAction.h"
#include "com_vorn_cv_jni_TTransMouseAction.h"

#include "actions/DesktopActionEditor.h"
#include "actions/IdentifyTargetWindow.h"
#include "actions/TTransKeyAction.h"
#include "actions/TTransMouseAction.h"
#include "engine/ActionTypes.h"
#include "host/jni/FacadeCall.h"
#include "host/jni/HandleCall.h"
#include "host/jni/JniText.h"

#include <vector>

using Tr::CVHighLevel;
using Tr::DesktopActionEditor;
using Tr::TTransAction;
using Tr::TTransKeyAction;
using Tr::TTransMouseAction;
using Tr::VarOrNumber;
using Vorn::VString;
using namespace Tr::Jni;

namespace {

// What a handle of 0 (or a stale one) reads, as the host expects.
constexpr jint kNoRepeatValue = 1000;

// Selectors that the host passes to nVarOrNumberIsVar and nVarOrNumberValue. Any other value reads
// as no field (false or 0).
enum MouseValue { kMouseX = 0, kMouseY = 1, kMouseWheel = 2 };

// Built by value on each call, on top of the facade's project editor.
DesktopActionEditor desktopEditor(CVHighLevel& facade) {
    return DesktopActionEditor(projectEditor(facade));
}

// A null array gives an empty vector, so the editor then receives no keys.
std::vector<int> intsFromJava(JNIEnv* env, jintArray array) {
    std::vector<int> values;
    if (!array)
        return values;
    // The vector is sized first so that one region copy can write straight into its storage.
    values.resize(static_cast<size_t>(env->GetArrayLength(array)));
    // The reinterpret_cast below writes jints into ints, which is valid only while the two sizes
    // match. The assert stops the build otherwise.
    static_assert(sizeof(jint) == sizeof(int));
    env->GetIntArrayRegion(array, 0, static_cast<jsize>(values.size()),
                           reinterpret_cast<jint*>(values.data()));
    // GetIntArrayRegion reports a bad region only as a pending exception. Throwing here keeps a
    // partly filled vector from reaching the editor.
    if (env->ExceptionCheck())
        throw JavaExceptionPending{};
    return values;
}

VarOrNumber operand(jboolean isVariable, jint value) {
    // Any non-zero byte means variable. For example, (1, 5) is variable 5 and (0, 5) is the number
    // 5.
    return VarOrNumber{isTrue(isVariable), value};
}

// Sets the target window of the action of class T a handle names.
template <class T> void setTargetWindow(JNIEnv* env, jlong handle, jstring window) {
    // The name is converted inside the facade call, so a failed conversion takes the same exit as
    // any other error. The lambda's return value of 0 is not used.
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        const VString name = fromJava(env, window);
        withTypedAction<T, true>(facade, handle, 0, [&](T& action) {
            action.setTargetWindow(name);
            return 0;
        });
    });
}

// Returns a pointer into the action itself. It stays usable only inside the withAction callback
// that holds the action, and it is null for an unknown selector.
const VarOrNumber* mouseValue(const TTransMouseAction& action, jint selector) {
    switch (selector) {
    case kMouseX:
        return &action.x();
    case kMouseY:
        return &action.y();
    case kMouseWheel:
        return &action.wheel();
    default:
        return nullptr;
    }
}

} // namespace

// ---- process-wide keystroke settings and target windows -------------------------------------

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setApplicationActive(JNIEnv* env, jclass,
                                                                             jboolean active) {
    // The keystroke settings are static members of TTransKeyAction, so the facade parameter goes
    // unused. The wrapper still gives the call the same exception path as every other export.
    withFacadeVoid(env,
                   [&](CVHighLevel&) { TTransKeyAction::setApplicationActive(isTrue(active)); });
}

// A process-wide flag like setApplicationActive, not tied to any one action.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setSuppressKeyInWhenActive(
    JNIEnv* env, jclass, jboolean suppress) {
    withFacadeVoid(
        env, [&](CVHighLevel&) { TTransKeyAction::setSuppressKeyInWhenActive(isTrue(suppress)); });
}

// The outgoing-side counterpart of setSuppressKeyInWhenActive. It is also process-wide.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setSuppressKeyOutWhenActive(
    JNIEnv* env, jclass, jboolean suppress) {
    withFacadeVoid(
        env, [&](CVHighLevel&) { TTransKeyAction::setSuppressKeyOutWhenActive(isTrue(suppress)); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_CVHighLevel_identifyTargetWindow(JNIEnv* env, jclass,
                                                                             jstring path) {
    // Returns -1 when the facade call fails. Otherwise it returns identifyTargetWindow's result
    // for the path, and a null path arrives there as the empty text.
    return withFacade(env, jint(-1), [&](CVHighLevel&) {
        return jint(Tr::identifyTargetWindow(fromJava(env, path)));
    });
}

// ---- creating and editing keystroke actions --------------------------------------------------

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_nCreateKeyTranslation(
    JNIEnv* env, jclass, jint preset, jint translator, jboolean incoming, jintArray keyData,
    jint type, jboolean repeat, jint repeatDelay, jint repeatSpeed) {
    // The key codes are read before the editor is touched, so a failed array read changes nothing.
    // A null jstring comes back on failure.
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        const std::vector<int> keys = intsFromJava(env, keyData);
        return toJava(env, desktopEditor(facade).createKeyAction(
                               preset, translator, isTrue(incoming), keys, type, isTrue(repeat),
                               repeatDelay, repeatSpeed));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_clearKeyTranslation(JNIEnv* env, jclass,
                                                                            jint preset,
                                                                            jint translator,
                                                                            jboolean incoming) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // The slot is named by preset, translator and direction, as in every editor call in this
        // file.
        desktopEditor(facade).clearKeys(preset, translator, isTrue(incoming));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_removeLastKeySequence(
    JNIEnv* env, jclass, jint preset, jint translator, jboolean incoming) {
    // Returns the editor's text after it removes the last key sequence, or null when the facade
    // call fails.
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        return toJava(env,
                      desktopEditor(facade).removeLastKey(preset, translator, isTrue(incoming)));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getSpecialKeys(JNIEnv* env,
                                                                               jclass) {
    // The names come from a static list on DesktopActionEditor, so no project or action is
    // involved.
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel&) {
        return arrayToJava(env, DesktopActionEditor::specialKeyNames());
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_addSpecialKey(
    JNIEnv* env, jclass, jint preset, jint translator, jboolean incoming, jstring keyName) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        // The key name is passed on as converted. What an unknown name does is up to the editor.
        return toJava(env, desktopEditor(facade).addSpecialKey(preset, translator, isTrue(incoming),
                                                               fromJava(env, keyName)));
    });
}

// ---- keystroke actions by handle --------------------------------------------------------------

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nInit(JNIEnv* env, jclass, jint preset,
                                                                   jint translator,
                                                                   jboolean incoming) {
    // Uses the shared actionHandle helper with the keystroke type. The readers below take the
    // handle it returns.
    return actionHandle(env, preset, translator, incoming, Tr::kTypeKeystroke);
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetKeyType(JNIEnv* env, jclass,
                                                                        jlong handle) {
    // Returns 0 when the handle names no keystroke action.
    return withAction<TTransKeyAction>(env, handle, jint(0),
                                       [](TTransKeyAction& a) { return jint(a.keyType()); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetKeyStroke(JNIEnv* env, jclass,
                                                                             jlong handle) {
    return actionText<TTransKeyAction>(env, handle, [](TTransKeyAction& a) {
        // Down-only and up-only actions describe their keys as a single key. Every other key type
        // passes false to describe().
        const bool singleKey =
            a.keyType() == TTransKeyAction::kDownOnly || a.keyType() == TTransKeyAction::kUpOnly;
        return a.keys().describe(singleKey);
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetRepeatEnabled(JNIEnv* env,
                                                                                  jclass,
                                                                                  jlong handle) {
    // Returns false when the handle names no keystroke action.
    return withAction<TTransKeyAction>(env, handle, jboolean(JNI_FALSE), [](TTransKeyAction& a) {
        return toJboolean(a.repeatEnabled());
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetRepeatDelay(JNIEnv* env, jclass,
                                                                            jlong handle) {
    // The neutral value is kNoRepeatValue rather than 0, which keeps the host's expected delay for
    // a missing action.
    return withAction<TTransKeyAction>(env, handle, kNoRepeatValue,
                                       [](TTransKeyAction& a) { return jint(a.repeatDelay()); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetRepeatSpeed(JNIEnv* env, jclass,
                                                                            jlong handle) {
    return withAction<TTransKeyAction>(env, handle, kNoRepeatValue,
                                       [](TTransKeyAction& a) { return jint(a.repeatSpeed()); });
}

JNIEXPORT jint JNICALL
Java_com_vorn_cv_jni_TTransKeyAction_nGetDefaultKeyRepeatInitialDelay(JNIEnv*, jclass) {
    // A constant that needs no facade or handle, so no call wrapper is used.
    return TTransKeyAction::kDefaultRepeatDelay;
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetDefaultKeyRepeatSpeed(JNIEnv*,
                                                                                      jclass) {
    return TTransKeyAction::kDefaultRepeatSpeed;
}

JNIEXPORT jstring JNICALL
Java_com_vorn_cv_jni_TTransKeyAction_nGetWindowsTargetWindow(JNIEnv* env, jclass, jlong handle) {
    // Returns the action's target window, or the neutral text from actionText when the handle
    // names no keystroke action.
    return actionText<TTransKeyAction>(env, handle,
                                       [](TTransKeyAction& a) { return a.targetWindow(); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nSetWindowsTargetWindow(
    JNIEnv* env, jclass, jlong handle, jstring window) {
    // See setTargetWindow: the name is converted and set only on a keystroke action behind the
    // handle.
    setTargetWindow<TTransKeyAction>(env, handle, window);
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nStartCapture(JNIEnv* env, jclass,
                                                                              jlong handle) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // Recording is keyed by the action's handle. The result is false when the facade call
        // fails or when startKeyRecording refuses.
        return toJboolean(facade.startKeyRecording(handle));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nStopCapture(JNIEnv* env, jclass,
                                                                         jlong handle) {
    // Stops the recording started with the same handle by nStartCapture.
    withFacadeVoid(env, [&](CVHighLevel& facade) { facade.stopKeyRecording(handle); });
}

// ---- mouse actions ----------------------------------------------------------------------------

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nInit(JNIEnv* env, jclass,
                                                                     jint preset, jint translator,
                                                                     jboolean incoming) {
    // The same helper as the keystroke nInit, but with the mouse type, so each handle serves only
    // its own action kind.
    return actionHandle(env, preset, translator, incoming, Tr::kTypeMouse);
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nCreateTranslation(
    JNIEnv* env, jclass, jint preset, jint translator, jboolean incoming, jint type,
    jboolean xIsVariable, jint x, jboolean yIsVariable, jint y, jint button,
    jboolean wheelIsVariable, jint wheel) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Each of x, y and wheel arrives as an (isVariable, value) pair turned into VarOrNumber by
        // operand(). The button is a plain number.
        desktopEditor(facade).createMouseAction(preset, translator, isTrue(incoming), type,
                                                operand(xIsVariable, x), operand(yIsVariable, y),
                                                button, operand(wheelIsVariable, wheel));
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nGetActionType(JNIEnv* env, jclass,
                                                                             jlong handle) {
    // Returns 0 when the handle names no mouse action.
    return withAction<TTransMouseAction>(env, handle, jint(0),
                                         [](TTransMouseAction& a) { return jint(a.mouseType()); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nGetButtonIndex(JNIEnv* env, jclass,
                                                                              jlong handle) {
    // Returns the button index, or 0 when the handle names no mouse action.
    return withAction<TTransMouseAction>(env, handle, jint(0),
                                         [](TTransMouseAction& a) { return jint(a.button()); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nVarOrNumberIsVar(JNIEnv* env,
                                                                                    jclass,
                                                                                    jlong handle,
                                                                                    jint selector) {
    return withAction<TTransMouseAction>(env, handle, jboolean(JNI_FALSE),
                                         [selector](TTransMouseAction& a) {
                                             const VarOrNumber* value = mouseValue(a, selector);
                                             // Returns false for an unknown selector as well as
                                             // for a missing action.
                                             return toJboolean(value && value->isVariable);
                                         });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nVarOrNumberValue(JNIEnv* env, jclass,
                                                                                jlong handle,
                                                                                jint selector) {
    return withAction<TTransMouseAction>(env, handle, jint(0), [selector](TTransMouseAction& a) {
        const VarOrNumber* value = mouseValue(a, selector);
        // A returned 0 can mean a missing action, an unknown selector or a real number 0. The host
        // tells them apart only through nVarOrNumberIsVar and the selector it chose.
        return value ? jint(value->value) : jint(0);
    });
}

JNIEXPORT jstring JNICALL
Java_com_vorn_cv_jni_TTransMouseAction_nGetWindowsTargetWindow(JNIEnv* env, jclass, jlong handle) {
    // Returns the target window of the mouse action, read the same way as the keystroke one.
    return actionText<TTransMouseAction>(env, handle,
                                         [](TTransMouseAction& a) { return a.targetWindow(); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nSetWindowsTargetWindow(
    JNIEnv* env, jclass, jlong handle, jstring window) {
    // Shares setTargetWindow with the keystroke export, with the mouse type.
    setTargetWindow<TTransMouseAction>(env, handle, window);
}
