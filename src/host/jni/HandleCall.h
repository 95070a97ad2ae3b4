#pragma once

#include "engine/TPresetHandler.h"
#include "engine/TTransAction.h"
#include "foundation/HandleRegistry.h"
#include "foundation/VRWLock.h"
#include "host/CVHighLevel.h"
#include "host/jni/FacadeCall.h"
#include "host/jni/JniText.h"

namespace Tr::Jni {

// read(object) for the engine object a host handle names, under the preset lock held shared
// (exclusively with Write), so the object cannot be deleted meanwhile; neutral for handle 0 or
// a handle whose object is gone.
template <class T, bool Write = false, class Result, class Read>
Result withHandle(CVHighLevel& facade, int64_t handle, Result neutral, Read read) {
    Vorn::VRWLock& lock = facade.engine().presetHandler().presetLock();
    if constexpr (Write) {
        Vorn::WriteLockGuard guard(lock);
        T* object = Vorn::HandleRegistry::instance().find<T>(handle);
        return object ? read(*object) : neutral;
    } else {
        Vorn::ReadLockGuard guard(lock);
        T* object = Vorn::HandleRegistry::instance().find<T>(handle);
        return object ? read(*object) : neutral;
    }
}

// The handle of the action in a translator's slot (0 when the slot is empty); type (0: any) is
// the type code the action must have. The lookup's messages are raised.
inline jlong actionHandle(JNIEnv* env, jint preset, jint translator, jboolean incoming, int type) {
    return withFacade(env, jlong(0), [&](CVHighLevel& facade) {
        return jlong(
            projectEditor(facade).actionHandle(preset, translator, isTrue(incoming), type));
    });
}

// read(action) for an action handle naming an action of class T; neutral for any other handle.
template <class T, bool Write = false, class Result, class Read>
Result withAction(JNIEnv* env, jlong handle, Result neutral, Read read) {
    return withFacade(env, neutral, [&](CVHighLevel& facade) {
        return withHandle<TTransAction, Write>(facade, handle, neutral, [&](TTransAction& action) {
            T* typed = dynamic_cast<T*>(&action);
            return typed ? read(*typed) : neutral;
        });
    });
}

// The text read(action) gives for an action handle naming an action of class T; the empty text
// for any other handle.
template <class T, bool Write = false, class Read>
jstring actionText(JNIEnv* env, jlong handle, Read read) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        const Vorn::VString text = withHandle<TTransAction, Write>(
            facade, handle, Vorn::VString(), [&](TTransAction& action) {
                T* typed = dynamic_cast<T*>(&action);
                return typed ? Vorn::VString(read(*typed)) : Vorn::VString();
            });
        return toJava(env, text);
    });
}

} // namespace Tr::Jni
