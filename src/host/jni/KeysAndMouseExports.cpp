// The keystroke and mouse exports. Each returns its neutral value until the keys-and-mouse
// issue fills it.
#include "com_vorn_cv_jni_CVHighLevel.h"
#include "com_vorn_cv_jni_TTransKeyAction.h"
#include "com_vorn_cv_jni_TTransMouseAction.h"

// clang-format off
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setApplicationActive(JNIEnv*, jclass, jboolean) { } // keys-and-mouse issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_CVHighLevel_identifyTargetWindow(JNIEnv*, jclass, jstring) { return -1; } // keys-and-mouse issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_nCreateKeyTranslation(JNIEnv*, jclass, jint, jint, jboolean, jintArray, jint, jboolean, jint, jint) { return nullptr; } // keys-and-mouse issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_clearKeyTranslation(JNIEnv*, jclass, jint, jint, jboolean) { } // keys-and-mouse issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_removeLastKeySequence(JNIEnv*, jclass, jint, jint, jboolean) { return nullptr; } // keys-and-mouse issue
JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getSpecialKeys(JNIEnv*, jclass) { return nullptr; } // keys-and-mouse issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_addSpecialKey(JNIEnv*, jclass, jint, jint, jboolean, jstring) { return nullptr; } // keys-and-mouse issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setSuppressKeyInWhenActive(JNIEnv*, jclass, jboolean) { } // keys-and-mouse issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setSuppressKeyOutWhenActive(JNIEnv*, jclass, jboolean) { } // keys-and-mouse issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // keys-and-mouse issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetKeyType(JNIEnv*, jclass, jlong) { return 0; } // keys-and-mouse issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetKeyStroke(JNIEnv*, jclass, jlong) { return nullptr; } // keys-and-mouse issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetRepeatEnabled(JNIEnv*, jclass, jlong) { return JNI_FALSE; } // keys-and-mouse issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetRepeatDelay(JNIEnv*, jclass, jlong) { return 1000; } // keys-and-mouse issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetRepeatSpeed(JNIEnv*, jclass, jlong) { return 1000; } // keys-and-mouse issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetDefaultKeyRepeatInitialDelay(JNIEnv*, jclass) { return 500; } // keys-and-mouse issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetDefaultKeyRepeatSpeed(JNIEnv*, jclass) { return 33; } // keys-and-mouse issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nGetWindowsTargetWindow(JNIEnv*, jclass, jlong) { return nullptr; } // keys-and-mouse issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nSetWindowsTargetWindow(JNIEnv*, jclass, jlong, jstring) { } // keys-and-mouse issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nStartCapture(JNIEnv*, jclass, jlong) { return JNI_FALSE; } // keys-and-mouse issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransKeyAction_nStopCapture(JNIEnv*, jclass, jlong) { } // keys-and-mouse issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // keys-and-mouse issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nCreateTranslation(JNIEnv*, jclass, jint, jint, jboolean, jint, jboolean, jint, jboolean, jint, jint, jboolean, jint) { } // keys-and-mouse issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nGetActionType(JNIEnv*, jclass, jlong) { return 0; } // keys-and-mouse issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nGetButtonIndex(JNIEnv*, jclass, jlong) { return 0; } // keys-and-mouse issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nVarOrNumberIsVar(JNIEnv*, jclass, jlong, jint) { return JNI_FALSE; } // keys-and-mouse issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nVarOrNumberValue(JNIEnv*, jclass, jlong, jint) { return 0; } // keys-and-mouse issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nGetWindowsTargetWindow(JNIEnv*, jclass, jlong) { return nullptr; } // keys-and-mouse issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMouseAction_nSetWindowsTargetWindow(JNIEnv*, jclass, jlong, jstring) { } // keys-and-mouse issue
// clang-format on
