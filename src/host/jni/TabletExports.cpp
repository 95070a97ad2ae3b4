// The tablet exports. No tablet input exists on this platform and no tablet action is ever
// performed, so there is no tablet and no tablet action handle.
#include "com_vorn_cv_jni_TTransTabletAction.h"
#include "com_vorn_cv_jni_TabletJNI.h"

// clang-format off
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TabletJNI_hasTablet(JNIEnv*, jclass) { return JNI_FALSE; }
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransTabletAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; }
// clang-format on
