// The exports of Constants (the operating system) and OSCAction (an action type this engine
// does not have).
#include "com_vorn_cv_jni_OSCAction.h"
#include "com_vorn_cv_swing_Constants.h"

#include "platform/OsVersion.h"

JNIEXPORT jint JNICALL Java_com_vorn_cv_swing_Constants_getOSVersionMajor(JNIEnv*, jclass) {
    return Platform::osVersion().major;
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_swing_Constants_getOSVersionMinor(JNIEnv*, jclass) {
    return Platform::osVersion().minor;
}

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_OSCAction_nCreate(JNIEnv*, jclass, jint, jint,
                                                               jboolean) {
    return 0;
}

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_OSCAction_nInit(JNIEnv*, jclass, jint, jint,
                                                             jboolean) {
    return 0;
}
