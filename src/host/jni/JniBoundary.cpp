/*
 * Raises Java exceptions for the exports, using the cached class references where they exist.
 */
#include "host/jni/JniBoundary.h"

#include "host/jni/JniClasses.h"

namespace Tr::Jni {

void raiseHostException(JNIEnv* env, const char* message, const char* className) {
    if (env->ExceptionCheck())
        return;
    // byName gives a class only for its two cached names. Any other name falls through to
    // FindClass.
    jclass cached = classes().byName(className);
    if (cached) {
        env->ThrowNew(cached, message);
        return;
    }
    jclass found = env->FindClass(className); // a pending NoClassDefFoundError when missing
    if (found) {
        env->ThrowNew(found, message);
        env->DeleteLocalRef(found);
    }
}

} // namespace Tr::Jni
