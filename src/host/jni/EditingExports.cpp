// The exports of the script action, still to be filled. Each returns its neutral value until its
// issue fills it.
#include "com_vorn_cv_jni_AppleScriptAction.h"

// clang-format off
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // editing issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nCreate(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nGetScript(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nSetScript(JNIEnv*, jclass, jlong, jstring) { } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nGetScriptName(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nSetScriptName(JNIEnv*, jclass, jlong, jstring) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nGetParams(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nSetParams(JNIEnv*, jclass, jlong, jstring) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nGetDescription(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nSetDescription(JNIEnv*, jclass, jlong, jstring) { } // editing issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nTestExecute(JNIEnv*, jclass, jlong) { return JNI_FALSE; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_getGlobalAppleScript(JNIEnv*, jclass) { return nullptr; } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_AppleScriptAction_setGlobalAppleScript(JNIEnv*, jclass, jstring) { } // editing issue
// clang-format on
