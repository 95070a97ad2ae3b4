// The single-instance, tray icon, folder icon and target-window capture exports.
#include "com_vorn_cv_jni_CVHighLevel.h"

#include "host/VSingleInstance.h"
#include "host/jni/FacadeCall.h"
#include "host/jni/JniText.h"

using Tr::CVHighLevel;
using namespace Tr::Jni;

// Runs without opening the facade, so it works whether or not a facade exists. Only guarded's
// exception handling wraps it.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_disableOneInstance(JNIEnv* env, jclass) {
    guardedVoid(env, [] { Vorn::VSingleInstance::disable(); });
}

JNIEXPORT jboolean JNICALL
Java_com_vorn_cv_jni_CVHighLevel_shouldStopBecauseOtherInstanceIsRunning(JNIEnv* env, jclass) {
    // False when the facade is gone, as well as when no other instance stops this one.
    return withFacade(env, jboolean(JNI_FALSE), [](CVHighLevel& facade) {
        return toJboolean(facade.shouldStopBecauseOtherInstanceIsRunning());
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_setTrayIcon(JNIEnv* env, jclass,
                                                                        jboolean show) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // Only JNI_TRUE itself counts as show here. Any other value, including other nonzero ones,
        // is passed as false.
        return toJboolean(facade.setTrayIcon(show == JNI_TRUE));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isTrayIconVisible(JNIEnv* env, jclass) {
    return withFacade(env, jboolean(JNI_FALSE),
                      [](CVHighLevel& facade) { return toJboolean(facade.isTrayIconVisible()); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_nDisplayTrayBalloon(JNIEnv* env, jclass,
                                                                            jstring text) {
    // The text is converted from Java before it is shown. Nothing happens when the facade is gone.
    withFacadeVoid(env,
                   [&](CVHighLevel& facade) { facade.displayTrayBalloon(fromJava(env, text)); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_setFolderIcon(JNIEnv* env, jclass,
                                                                          jstring folder,
                                                                          jstring icon) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // Both paths are converted, then the facade's result is passed on. The result is false
        // when the facade is gone.
        return toJboolean(facade.setFolderIcon(fromJava(env, folder), fromJava(env, icon)));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_startCaptureTargetWindow(
    JNIEnv* env, jclass, jboolean pointOnly, jboolean withText, jint id, jint context1,
    jint context2) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // The flags count only when they are exactly JNI_TRUE. The id and the two context values
        // pass through unchanged.
        return toJboolean(facade.startTargetCapture(pointOnly == JNI_TRUE, withText == JNI_TRUE, id,
                                                    context1, context2));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_stopCaptureTargetWindow(JNIEnv* env,
                                                                                jclass) {
    // Nothing happens when the facade is gone.
    withFacadeVoid(env, [](CVHighLevel& facade) { facade.stopTargetCapture(); });
}
