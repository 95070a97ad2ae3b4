// The script action's exports: installing it, reading and changing it by handle, and the
// project-wide script. The setters of the function name and the parameters store what they are
// given and return what is wrong with it (empty when nothing is).
#include "com_vorn_cv_jni_AppleScriptAction.h"

#include "actions/AppleScriptAction.h"
#include "engine/ActionTypes.h"
#include "engine/TTransContext.h"
#include "host/jni/FacadeCall.h"
#include "host/jni/HandleCall.h"
#include "host/jni/JniText.h"

#include <memory>

using Tr::AppleScriptAction;
using Tr::CVHighLevel;
using Tr::TTransAction;
using Vorn::VString;
using namespace Tr::Jni;

namespace {

// change(action, value) with the text as value for a handle naming a script action, under the
// exclusive lock: what it returns, or the empty text for any other handle.
template <class Change>
VString changeScript(CVHighLevel& facade, JNIEnv* env, jlong handle, jstring text, Change change) {
    // Connects the host's script action object to AppleScriptAction actions in the engine. nInit
    // and nCreate hand out handles. Getters read through actionText. Setters pass through
    // changeScript, which converts the Java text before withHandle is called and applies the
    // change only when the handle names a script action. The script and description setters drop
    // the empty result that changeScript returns. nTestExecute clones the action inside the handle
    // call and runs the clone afterwards with a fresh context. The project-wide script is a
    // project property read and written through the facade.
    const VString value = fromJava(env, text);
    // The second template argument, true, is what asks withHandle for the exclusive lock;
    // VString() is the result when the handle names no action at all.
    return withHandle<TTransAction, true>(facade, handle, VString(), [&](TTransAction& action) {
        // A slot can hold an action of any kind, so the cast is the check; a null result gives the
        // empty text and change is never called.
        auto* script = dynamic_cast<AppleScriptAction*>(&action);
        return script ? change(*script, value) : VString();
    });
}

} // namespace

// nInit only looks the slot up and installs nothing, unlike nCreate.
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nInit(JNIEnv* env, jclass,
                                                                     jint preset, jint translator,
                                                                     jboolean incoming) {
    return actionHandle(env, preset, translator, incoming, Tr::kTypeAppleScript);
}

// A script action already in the slot is kept as it is.
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nCreate(JNIEnv* env, jclass,
                                                                       jint preset, jint translator,
                                                                       jboolean incoming) {
    // jlong(0) is the neutral value withFacade is given for this export.
    return withFacade(env, jlong(0), [&](CVHighLevel& facade) {
        Tr::TProjectEditor editor = projectEditor(facade);
        // The empty initializer leaves a newly made action as its constructor set it.
        editor.installAction<AppleScriptAction>(preset, translator, isTrue(incoming),
                                                [](AppleScriptAction&) {});
        // The handle is looked up after the install, so it names whatever the slot now holds,
        // either the kept script action or the new one.
        return jlong(
            editor.actionHandle(preset, translator, isTrue(incoming), Tr::kTypeAppleScript));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nGetScript(JNIEnv* env, jclass,
                                                                            jlong handle) {
    // The getters share one shape: actionText, typed to AppleScriptAction, reads one field and
    // converts it to Java text.
    return actionText<AppleScriptAction>(env, handle,
                                         [](AppleScriptAction& a) { return a.script(); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nSetScript(JNIEnv* env, jclass,
                                                                         jlong handle,
                                                                         jstring script) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // setScript returns nothing, so the lambda returns the empty text to fit changeScript's
        // VString result, and nSetScript discards it.
        changeScript(facade, env, handle, script, [](AppleScriptAction& a, const VString& text) {
            a.setScript(text);
            return VString();
        });
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nGetScriptName(JNIEnv* env, jclass,
                                                                                jlong handle) {
    return actionText<AppleScriptAction>(env, handle,
                                         [](AppleScriptAction& a) { return a.scriptName(); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nSetScriptName(JNIEnv* env, jclass,
                                                                                jlong handle,
                                                                                jstring name) {
    // An empty string reaches the host both when the name is accepted and when the handle names no
    // script action; a null jstring is withFacade's neutral value.
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        return toJava(env, changeScript(facade, env, handle, name,
                                        [](AppleScriptAction& a, const VString& text) {
                                            return a.setScriptName(text);
                                        }));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nGetParams(JNIEnv* env, jclass,
                                                                            jlong handle) {
    return actionText<AppleScriptAction>(env, handle,
                                         [](AppleScriptAction& a) { return a.params(); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nSetParams(JNIEnv* env, jclass,
                                                                            jlong handle,
                                                                            jstring params) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        // Works the same way as nSetScriptName: whatever message setParams returns is converted to
        // Java text.
        return toJava(env, changeScript(facade, env, handle, params,
                                        [](AppleScriptAction& a, const VString& text) {
                                            return a.setParams(text);
                                        }));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nGetDescription(JNIEnv* env,
                                                                                 jclass,
                                                                                 jlong handle) {
    return actionText<AppleScriptAction>(env, handle,
                                         [](AppleScriptAction& a) { return a.description(); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nSetDescription(JNIEnv* env, jclass,
                                                                              jlong handle,
                                                                              jstring text) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Works the same way as nSetScript: the description is stored and the empty result is
        // dropped.
        changeScript(facade, env, handle, text, [](AppleScriptAction& a, const VString& value) {
            a.setDescription(value);
            return VString();
        });
    });
}

// Runs a copy, so that no lock is held while it executes.
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nTestExecute(JNIEnv* env, jclass,
                                                                               jlong handle) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // copy stays empty unless the handle names a script action, and that is how the code below
        // tells the cases apart.
        std::unique_ptr<TTransAction> copy;
        // Unlike changeScript, this call passes no true argument; the 0 it returns is thrown away,
        // and only copy carries the outcome.
        withHandle<TTransAction>(facade, handle, 0, [&](TTransAction& action) {
            if (dynamic_cast<AppleScriptAction*>(&action))
                copy = action.clone();
            return 0;
        });
        // A handle naming no action, or an action of another kind, reports false without running
        // anything.
        if (!copy)
            return jboolean(JNI_FALSE);
        // The ten local variables start at 0 and live on this stack frame, which outlasts execute
        // because the context holds only a pointer to them.
        int32_t locals[10] = {};
        // No translator and no preset are given: both indices are -1 and both pointers null. The
        // serial action's test, by contrast, fills these from the action's owner.
        Tr::TTransContext context{&facade.engine().globals(), -1, nullptr, -1, nullptr, locals};
        // The clone is destroyed when copy goes out of scope on return.
        return toJboolean(copy->execute(context));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_getGlobalAppleScript(JNIEnv* env,
                                                                                      jclass) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        // The property is picked by a pointer to the member of TProjectProperties, the same member
        // the setter below writes.
        return toJava(env, facade.property(&Tr::TProjectProperties::appleScript));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_AppleScriptAction_setGlobalAppleScript(JNIEnv* env,
                                                                                   jclass,
                                                                                   jstring script) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // The Java text is converted before setProperty is called, and it replaces the
        // project-wide script as a whole.
        facade.setProperty(&Tr::TProjectProperties::appleScript, fromJava(env, script));
    });
}
