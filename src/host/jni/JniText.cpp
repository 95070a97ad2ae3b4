/*
 * Converts texts, text lists and int lists between Java and the engine. On the C++ side texts
 * always pass through std::u16string, with Vorn::utf16ToUtf8 and utf8ToUtf16 doing the encoding.
 * Each JNI step that can fail is checked, and a failure becomes JavaExceptionPending, leaving the
 * Java exception for the caller's boundary. Arrays are built one element at a time, each element's
 * local reference held by JniLocalRef.
 */
#include "host/jni/JniText.h"

#include "foundation/Utf.h"
#include "host/jni/JniBoundary.h"
#include "host/jni/JniClasses.h"
#include "host/jni/JniLocalRef.h"

#include <string>

namespace Tr::Jni {

using Vorn::VString;

namespace {

void checkPending(JNIEnv* env) {
    if (env->ExceptionCheck())
        throw JavaExceptionPending();
}

} // namespace

VString fromJava(JNIEnv* env, jstring text) {
    if (!text)
        return VString();
    // The length counts UTF-16 units. The buffer from GetStringChars has no terminator, so this
    // length bounds the copy.
    const jsize length = env->GetStringLength(text);
    const jchar* units = env->GetStringChars(text, nullptr);
    if (!units)
        throw JavaExceptionPending();
    // The units are copied before ReleaseStringChars, after which the buffer may no longer be
    // read.
    const std::u16string utf16(reinterpret_cast<const char16_t*>(units), length);
    env->ReleaseStringChars(text, units);
    const std::string utf8 = Vorn::utf16ToUtf8(utf16);
    return VString(utf8.c_str(), static_cast<int>(utf8.size()));
}

VString fromJava(JNIEnv* env, jobject text) {
    return fromJava(env, static_cast<jstring>(text));
}

jstring toJava(JNIEnv* env, const VString& text) {
    // The length handed to NewString is counted in UTF-16 units. For example, a four-byte UTF-8
    // character becomes two units, so utf16.size() is used and not text.length().
    const std::u16string utf16 = Vorn::utf8ToUtf16(std::string_view(text.c_str(), text.length()));
    jstring result = env->NewString(reinterpret_cast<const jchar*>(utf16.data()),
                                    static_cast<jsize>(utf16.size()));
    if (!result)
        throw JavaExceptionPending();
    return result;
}

Vorn::VStringList listFromJava(JNIEnv* env, jobjectArray array) {
    Vorn::VStringList list;
    if (!array)
        return list;
    const jsize count = env->GetArrayLength(array);
    for (jsize i = 0; i < count; ++i) {
        JniLocalRef<jobject> element(env, env->GetObjectArrayElement(array, i));
        // GetObjectArrayElement signals failure only as a pending exception, so this check comes
        // before the element is used. Skipping nulls can leave the list shorter than the array.
        checkPending(env);
        if (element.get())
            list.add(fromJava(env, element.get()));
    }
    return list;
}

jobjectArray arrayToJava(JNIEnv* env, const Vorn::VStringList& list) {
    JniLocalRef<jobjectArray> array(env,
                                    env->NewObjectArray(list.count(), classes().string(), nullptr));
    checkPending(env);
    for (int i = 0; i < list.count(); ++i) {
        JniLocalRef<jstring> element(env, toJava(env, list.get(i)));
        env->SetObjectArrayElement(array.get(), i, element.get());
        checkPending(env);
    }
    // release() hands the reference to the Java caller instead of letting the scope drop it.
    return array.release();
}

jintArray intsToJava(JNIEnv* env, const std::vector<int>& values) {
    const auto count = static_cast<jsize>(values.size());
    jintArray array = env->NewIntArray(count);
    if (!array)
        throw JavaExceptionPending();
    // Copied into a jint vector because int and jint are not required to match here; intsFromJava
    // does check their sizes.
    std::vector<jint> copy(values.begin(), values.end());
    env->SetIntArrayRegion(array, 0, count, copy.data());
    checkPending(env);
    return array;
}

} // namespace Tr::Jni
