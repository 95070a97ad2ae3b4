// The exports of the engine switch, the variables and the action type lookup: each converts its
// arguments, asks the engine and converts the result.
#include "com_vorn_cv_jni_CVHighLevel.h"
#include "com_vorn_cv_jni_VarOrNumber.h"

#include "engine/TActionRegistry.h"
#include "engine/VariableTexts.h"
#include "engine/Variables.h"
#include "host/jni/FacadeCall.h"
#include "host/jni/JniText.h"

using Tr::CVHighLevel;
using Vorn::VString;
using namespace Tr::Jni;

namespace {

// The number of leading characters of a tag that findAction looks up.
constexpr int kTagLength = 4;

} // namespace

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_panic(JNIEnv* env, jclass) {
    // Panic goes straight to the engine, with no running-stage test.
    withFacadeVoid(env, [](CVHighLevel& facade) { facade.engine().panic(); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isEngineEnabled(JNIEnv* env, jclass) {
    return withFacade(env, jboolean(JNI_FALSE), [](CVHighLevel& facade) {
        // processingEnabled gives a number, and any nonzero value counts as enabled.
        return toJboolean(facade.engine().globals().processingEnabled() != 0);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setEngineEnabled(JNIEnv* env, jclass,
                                                                         jboolean enabled) {
    withFacadeVoid(env,
                   [&](CVHighLevel& facade) { facade.engine().setProcessing(isTrue(enabled)); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_CVHighLevel_nGetActionTypeFromMagic(JNIEnv* env, jclass,
                                                                                jstring tag) {
    return guarded(env, jint(0), [&] {
        const VString text = fromJava(env, tag);
        Tr::TActionRegistryEntry entry;
        // A tag shorter than four characters, or one whose first four characters are not found,
        // yields 0. Longer tags are cut first, so "abcdXYZ" is looked up as "abcd".
        if (text.length() < kTagLength || !Tr::findAction(text.substring(0, kTagLength), entry))
            return jint(0);
        return jint(entry.type);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getVariableValues(
    JNIEnv* env, jclass, jboolean globals, jboolean nonZeroOnly) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        // Both Java flags are forwarded to variableValueTexts as plain bools, in the order
        // globals, then nonZeroOnly.
        return arrayToJava(env, Tr::variableValueTexts(facade.engine().globals(), isTrue(globals),
                                                       isTrue(nonZeroOnly)));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_nGetAllVariableNames(JNIEnv* env,
                                                                                     jclass) {
    return guarded(env, jobjectArray(nullptr),
                   [&] { return arrayToJava(env, Tr::allVariableNames()); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_VarOrNumber_nGetVariableFromIndex(JNIEnv* env,
                                                                                 jclass,
                                                                                 jint index) {
    return guarded(env, jstring(nullptr), [&] { return toJava(env, Tr::variableName(index)); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_VarOrNumber_nGetVariableIndex(JNIEnv* env, jclass,
                                                                          jstring text) {
    // jint(-1) is the value handed to guarded here, unlike the 0 used by the other integer exports
    // of this file.
    return guarded(env, jint(-1),
                   [&] { return jint(Tr::variableIndexOfText(fromJava(env, text))); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_VarOrNumber_nParseNumber(JNIEnv* env, jclass,
                                                                     jstring text) {
    return guarded(env, jint(0), [&] {
        int32_t value = 0;
        // Text that is not a whole number raises the named Java exception and returns 0 at once,
        // instead of the partly set value.
        if (!Tr::parseWholeNumber(fromJava(env, text), value)) {
            raiseHostException(env, "field is not a number", "java/lang/IllegalArgumentException");
            return jint(0);
        }
        return jint(value);
    });
}
