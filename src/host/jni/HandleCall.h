#pragma once

#include "engine/TPresetHandler.h"
#include "engine/TTransAction.h"
#include "foundation/HandleRegistry.h"
#include "foundation/VRWLock.h"
#include "host/CVHighLevel.h"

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

} // namespace Tr::Jni
