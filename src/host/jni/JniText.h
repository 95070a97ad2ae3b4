#pragma once

#include "foundation/VString.h"
#include "foundation/VStringList.h"

#include <jni.h>

#include <vector>

namespace Tr::Jni {

// Conversions between Java values and the engine's. Texts cross through UTF-16, so characters
// outside the Basic Multilingual Plane survive both ways (modified UTF-8 would split them into
// two three-byte halves that no file reader takes for one character). A JNI call that fails
// throws JavaExceptionPending.

// A null reference gives the empty text.
Vorn::VString fromJava(JNIEnv* env, jstring text);
Vorn::VString fromJava(JNIEnv* env, jobject text);
jstring toJava(JNIEnv* env, const Vorn::VString& text);
// Null elements are skipped; a null array gives the empty list.
Vorn::VStringList listFromJava(JNIEnv* env, jobjectArray array);
jobjectArray arrayToJava(JNIEnv* env, const Vorn::VStringList& list);
jintArray intsToJava(JNIEnv* env, const std::vector<int>& values);

// Any non-zero value of the low byte is true.
inline bool isTrue(jboolean flag) {
    return flag != 0;
}

} // namespace Tr::Jni
