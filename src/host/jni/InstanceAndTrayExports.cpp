// The single-instance, tray icon, folder icon and target-window capture exports. The tray,
// folder icon and capture exports return their neutral values until the tray issue fills them.
#include "com_vorn_cv_jni_CVHighLevel.h"

#include "host/VSingleInstance.h"
#include "host/jni/FacadeCall.h"

using namespace Tr::Jni;

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_disableOneInstance(JNIEnv* env, jclass) {
    guardedVoid(env, [] { Vorn::VSingleInstance::disable(); });
}

JNIEXPORT jboolean JNICALL
Java_com_vorn_cv_jni_CVHighLevel_shouldStopBecauseOtherInstanceIsRunning(JNIEnv* env, jclass) {
    return withFacade(env, jboolean(JNI_FALSE), [](Tr::CVHighLevel& facade) {
        return toJboolean(facade.shouldStopBecauseOtherInstanceIsRunning());
    });
}

// clang-format off
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_setTrayIcon(JNIEnv*, jclass, jboolean) { return JNI_FALSE; } // single-instance and tray issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isTrayIconVisible(JNIEnv*, jclass) { return JNI_FALSE; } // single-instance and tray issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_nDisplayTrayBalloon(JNIEnv*, jclass, jstring) { } // single-instance and tray issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_setFolderIcon(JNIEnv*, jclass, jstring, jstring) { return JNI_FALSE; } // single-instance and tray issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_startCaptureTargetWindow(JNIEnv*, jclass, jboolean, jboolean, jint, jint, jint) { return JNI_FALSE; } // single-instance and tray issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_stopCaptureTargetWindow(JNIEnv*, jclass) { } // single-instance and tray issue
// clang-format on
