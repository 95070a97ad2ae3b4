// The execute-file exports: installing and reading the action, and starting a file at once.
#include "com_vorn_cv_jni_CVHighLevel.h"
#include "com_vorn_cv_jni_TTransExecuteFileAction.h"

#include "actions/TTransExecuteFileAction.h"
#include "engine/ActionTypes.h"
#include "host/jni/FacadeCall.h"
#include "host/jni/HandleCall.h"
#include "host/jni/JniText.h"

using Tr::CVHighLevel;
using Tr::TTransExecuteFileAction;
using Vorn::VString;
using namespace Tr::Jni;

// Installs an execute-file action in the translator slot given by preset and translator, then sets
// its file name and parameters. Nothing happens when the facade is gone.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_createExecuteFileTranslation(
    JNIEnv* env, jclass, jint preset, jint translator, jstring file, jstring parameters) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Both Java strings are converted before installAction runs, so the configuring lambda
        // only hands ready texts to the new action.
        const VString fileName = fromJava(env, file);
        const VString params = fromJava(env, parameters);
        // installAction creates the action and passes it to the lambda, which sets the two texts
        // on it.
        projectEditor(facade).installAction<TTransExecuteFileAction>(
            preset, translator, false, [&](TTransExecuteFileAction& action) {
                action.setFileName(fileName);
                action.setParams(params);
            });
    });
}

// A project file is only posted to the master's opener thread here: opening it waits for the
// dispatcher and the input threads, and the front end may be waiting for this call on any of
// its threads.
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_executeFile(JNIEnv* env, jclass,
                                                                        jstring file,
                                                                        jstring parameters,
                                                                        jstring folder) {
    // Returns JNI_FALSE when the facade is gone or anything throws. Otherwise it returns whatever
    // startFile reports. The file, parameters and folder are converted when startFile is called,
    // and startFile is given the engine's globals.
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        return toJboolean(
            TTransExecuteFileAction::startFile(fromJava(env, file), fromJava(env, parameters),
                                               fromJava(env, folder), &facade.engine().globals()));
    });
}

// Hands out the handle of the slot's action only when that action is an execute-file action. The
// lookup gives 0 for an empty slot, and this export gives 0 when the facade is gone.
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransExecuteFileAction_nInit(JNIEnv* env, jclass,
                                                                           jint preset,
                                                                           jint translator,
                                                                           jboolean incoming) {
    return actionHandle(env, preset, translator, incoming, Tr::kTypeExecuteFile);
}

JNIEXPORT jstring JNICALL
Java_com_vorn_cv_jni_TTransExecuteFileAction__1_1getFileName(JNIEnv* env, jclass, jlong handle) {
    // Gives the empty text for handle 0, for an action that no longer exists or for one of another
    // class. Gives null when the facade is gone.
    return actionText<TTransExecuteFileAction>(
        env, handle, [](TTransExecuteFileAction& action) { return action.fileName(); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransExecuteFileAction__1_1getParams(JNIEnv* env,
                                                                                     jclass,
                                                                                     jlong handle) {
    // Works like the file-name getter above, reading the parameters under the shared preset lock.
    return actionText<TTransExecuteFileAction>(
        env, handle, [](TTransExecuteFileAction& action) { return action.params(); });
}
