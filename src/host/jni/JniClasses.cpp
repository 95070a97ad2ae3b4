/*
 * Fills and empties the single cache that classes() returns, which holds global class references
 * and static method IDs. load must run before exports use the cache, and unload releases every
 * global reference it made. Each failed lookup has its Java exception cleared, so the matching
 * entry just stays null.
 */
#include "host/jni/JniClasses.h"

#include <cstring>
#include <initializer_list>

namespace Tr::Jni {

namespace {

jclass globalClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    if (!local) {
        // JNI must not be called with an exception pending, so it is cleared before the next
        // lookup.
        env->ExceptionClear();
        return nullptr;
    }
    // A global reference stays valid across calls and threads. The local one is deleted once the
    // global exists.
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

jmethodID staticMethod(JNIEnv* env, jclass owner, const char* name, const char* signature) {
    // When the MIDI class was not found, both of its method IDs stay null without calling
    // GetStaticMethodID.
    if (!owner)
        return nullptr;
    jmethodID method = env->GetStaticMethodID(owner, name, signature);
    if (!method)
        env->ExceptionClear();
    return method;
}

} // namespace

bool JniClasses::load(JNIEnv* env) {
    string_ = globalClass(env, "java/lang/String");
    exception_ = globalClass(env, "java/lang/Exception");
    illegalArgument_ = globalClass(env, "java/lang/IllegalArgumentException");
    midi_ = globalClass(env, "com/vorn/cv/jni/MIDI");
    createAlias_ = staticMethod(env, midi_, "createAlias",
                                "(ILjava/lang/String;Ljava/lang/String;II)Ljava/lang/Object;");
    createRoute_ = staticMethod(env, midi_, "createRoute", "(III)Ljava/lang/Object;");
    // Only the runtime's own classes decide the result. A missing MIDI class or method does not
    // make load fail.
    return string_ && exception_ && illegalArgument_;
}

void JniClasses::unload(JNIEnv* env) {
    for (jclass* owned : {&string_, &exception_, &illegalArgument_, &midi_}) {
        if (*owned)
            env->DeleteGlobalRef(*owned);
        *owned = nullptr;
    }
    // Method IDs are not references, so they are only nulled, not deleted.
    createAlias_ = createRoute_ = nullptr;
}

// Matches names with strcmp. String and MIDI are never handed out here, even though they are
// cached.
jclass JniClasses::byName(const char* className) const {
    if (std::strcmp(className, "java/lang/Exception") == 0)
        return exception_;
    if (std::strcmp(className, "java/lang/IllegalArgumentException") == 0)
        return illegalArgument_;
    return nullptr;
}

JniClasses& classes() {
    // A function-local static, built on the first call and shared by all threads afterwards.
    static JniClasses cache;
    return cache;
}

} // namespace Tr::Jni
