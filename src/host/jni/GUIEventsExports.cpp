// The exports of GUIEvents: the queue the front end polls.
#include "com_vorn_cv_jni_GUIEvents.h"

#include "host/jni/FacadeCall.h"
#include "host/jni/JniText.h"

using Tr::CVHighLevel;
using Tr::TMBEventQueue;
using namespace Tr::Jni;

namespace {

// The number of ints taken from one event and written into the caller's array. A shorter array is
// rejected before any event is taken.
constexpr jsize kFieldCount = 6;

} // namespace

// Takes one queued event, writes its fields into the caller's array and returns its text. Returns
// null when the facade is gone or the queue is empty.
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_GUIEvents_getLogEvent(JNIEnv* env, jclass,
                                                                     jintArray fields) {
    return guarded(env, jstring(nullptr), [&]() -> jstring {
        if (!fields || env->GetArrayLength(fields) < kFieldCount) {
            // The event stays queued for a call that can take it.
            raiseHostException(env, "getLogEvent needs an array of 6 values",
                               "java/lang/IllegalArgumentException");
            // The exception raised above is pending, so the JVM ignores this null.
            return nullptr;
        }
        // The array check comes first, so the facade is opened only for a call that can take an
        // event.
        CVHighLevel::Access facade(CVHighLevel::Access::Kind::kPolling);
        if (!facade)
            return nullptr;
        TMBEventQueue::Event event;
        if (!facade->pollEvent(event))
            return nullptr;
        // Fills only the first kFieldCount elements. Any extra elements of a longer array keep
        // their values.
        env->SetIntArrayRegion(fields, 0, kFieldCount, event.fields);
        return toJava(env, event.text);
    });
}

// False both when the type is disabled and when the facade is gone.
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_GUIEvents_isEventTypeEnabled(JNIEnv* env, jclass,
                                                                             jint type) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        return facade.eventQueue().isEventTypeEnabled(type) ? jboolean(JNI_TRUE)
                                                            : jboolean(JNI_FALSE);
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_GUIEvents_setEventTypeEnabled(JNIEnv* env, jclass,
                                                                              jint type,
                                                                              jboolean on) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // Once the stage has reached shutdown, no type is switched and the call reports false.
        if (facade.stage() >= CVHighLevel::kStageShutDown)
            return jboolean(JNI_FALSE);
        // Passes on setEventTypeEnabled's result. isTrue turns the jboolean into a bool first.
        return facade.eventQueue().setEventTypeEnabled(type, isTrue(on)) ? jboolean(JNI_TRUE)
                                                                         : jboolean(JNI_FALSE);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_GUIEvents_setLogTimeStamps(JNIEnv* env, jclass,
                                                                       jboolean on) {
    // Sets whether the queue adds time stamps to logged events. Nothing happens when the facade is
    // gone.
    withFacadeVoid(env,
                   [&](CVHighLevel& facade) { facade.eventQueue().setLogTimeStamps(isTrue(on)); });
}
