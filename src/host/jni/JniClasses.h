#pragma once

#include <jni.h>

namespace Tr::Jni {

// Classes and method IDs the exports use, looked up once when the library is loaded (global
// references, valid in every thread). A host class missing from the class path leaves its
// entries null; the exports that need them then raise an exception.
class JniClasses {
public:
    // Looks everything up; false when a class of the Java runtime itself is missing.
    bool load(JNIEnv* env);
    void unload(JNIEnv* env);

    jclass string() const { return string_; }
    jclass midi() const { return midi_; }
    jmethodID createAlias() const { return createAlias_; }
    jmethodID createRoute() const { return createRoute_; }
    // java/lang/Exception and java/lang/IllegalArgumentException; null for other names.
    jclass byName(const char* className) const;

private:
    jclass string_ = nullptr;
    jclass exception_ = nullptr;
    jclass illegalArgument_ = nullptr;
    jclass midi_ = nullptr;
    jmethodID createAlias_ = nullptr;
    jmethodID createRoute_ = nullptr;
};

JniClasses& classes();

} // namespace Tr::Jni
