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

// read(action) for a handle naming an action of class T, as withHandle; neutral for a handle
// naming another kind of action.
template <class T, bool Write = false, class Result, class Read>
Result withTypedAction(CVHighLevel& facade, int64_t handle, Result neutral, Read read) {
    return withHandle<TTransAction, Write>(facade, handle, neutral, [&](TTransAction& action) {
        T* typed = dynamic_cast<T*>(&action);
        return typed ? read(*typed) : neutral;
    });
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
        return withTypedAction<T, Write>(facade, handle, neutral, read);
    });
}

// The text read(action) gives for an action handle naming an action of class T; the empty text
// for any other handle.
template <class T, bool Write = false, class Read>
jstring actionText(JNIEnv* env, jlong handle, Read read) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        return toJava(
            env, withTypedAction<T, Write>(facade, handle, Vorn::VString(),
                                           [&](T& action) { return Vorn::VString(read(action)); }));
    });
}

} // namespace Tr::Jni
