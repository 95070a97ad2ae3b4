// The execute-file exports. Each returns its neutral value until the execute-file issue
// fills it.
#include "com_vorn_cv_jni_CVHighLevel.h"
#include "com_vorn_cv_jni_TTransExecuteFileAction.h"

// clang-format off
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_createExecuteFileTranslation(JNIEnv*, jclass, jint, jint, jstring, jstring) { } // execute-file issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_executeFile(JNIEnv*, jclass, jstring, jstring, jstring) { return JNI_FALSE; } // execute-file issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransExecuteFileAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // execute-file issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransExecuteFileAction__1_1getFileName(JNIEnv*, jclass, jlong) { return nullptr; } // execute-file issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransExecuteFileAction__1_1getParams(JNIEnv*, jclass, jlong) { return nullptr; } // execute-file issue
// clang-format on
