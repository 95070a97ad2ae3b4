#pragma once

#include <jni.h>

#include <exception>

namespace Tr::Jni {

// Thrown where a JNI call failed and left a Java exception pending: the export returns its
// neutral value and the JVM sees that exception.
struct JavaExceptionPending {};

// Raises a Java exception of that class with the message, unless one is already pending.
void raiseHostException(JNIEnv* env, const char* message,
                        const char* className = "java/lang/Exception");

// Every export runs its body through guarded: an engine exception, a standard exception or
// anything else thrown becomes a java.lang.Exception with its message (a pending Java exception
// is never replaced), and the export then returns neutral. Nothing thrown reaches the JVM.
template <class Result, class Body>
Result guarded(JNIEnv* env, Result neutral, Body&& body) noexcept {
    try {
        return body();
    } catch (const JavaExceptionPending&) {
    } catch (const std::exception& error) {
        raiseHostException(env, error.what());
    } catch (...) {
        raiseHostException(env, "Internal error: unknown exception");
    }
    return neutral;
}

template <class Body> void guardedVoid(JNIEnv* env, Body&& body) noexcept {
    guarded(env, 0, [&] {
        body();
        return 0;
    });
}

} // namespace Tr::Jni
