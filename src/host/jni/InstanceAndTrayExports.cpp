// The single-instance, tray icon, folder icon and target-window capture exports. Each
// returns its neutral value until the single-instance and tray issue fills it.
#include "com_vorn_cv_jni_CVHighLevel.h"

// clang-format off
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_disableOneInstance(JNIEnv*, jclass) { } // single-instance and tray issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_shouldStopBecauseOtherInstanceIsRunning(JNIEnv*, jclass) { return JNI_FALSE; } // single-instance and tray issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_setTrayIcon(JNIEnv*, jclass, jboolean) { return JNI_FALSE; } // single-instance and tray issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isTrayIconVisible(JNIEnv*, jclass) { return JNI_FALSE; } // single-instance and tray issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_nDisplayTrayBalloon(JNIEnv*, jclass, jstring) { } // single-instance and tray issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_setFolderIcon(JNIEnv*, jclass, jstring, jstring) { return JNI_FALSE; } // single-instance and tray issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_startCaptureTargetWindow(JNIEnv*, jclass, jboolean, jboolean, jint, jint, jint) { return JNI_FALSE; } // single-instance and tray issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_stopCaptureTargetWindow(JNIEnv*, jclass) { } // single-instance and tray issue
// clang-format on
