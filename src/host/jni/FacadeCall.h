#pragma once

#include "engine/TProjectEditor.h"
#include "engine/TRulesEditor.h"
#include "host/CVHighLevel.h"
#include "host/jni/JniBoundary.h"

namespace Tr::Jni {

// An export's body run on the facade, guarded (JniBoundary.h). Once the facade was deleted the
// body does not run and the export returns neutral.
template <class Result, class Body>
Result withFacade(JNIEnv* env, Result neutral, Body&& body) noexcept {
    return guarded(env, neutral, [&]() -> Result {
        CVHighLevel::Access facade;
        return facade ? body(*facade) : neutral;
    });
}

template <class Body> void withFacadeVoid(JNIEnv* env, Body&& body) noexcept {
    guardedVoid(env, [&] {
        CVHighLevel::Access facade;
        if (facade)
            body(*facade);
    });
}

// The editors of the facade's current project.
inline TProjectEditor projectEditor(CVHighLevel& facade) {
    return TProjectEditor(facade.engine().presetHandler());
}
inline TRulesEditor rulesEditor(CVHighLevel& facade) {
    return TRulesEditor(facade.engine().presetHandler());
}

// The handle of the action in the slot (the nInit exports); requiredType 0 takes any kind.
inline jlong actionHandleExport(JNIEnv* env, jint preset, jint translator, jboolean incoming,
                                int requiredType) {
    return withFacade(env, jlong(0), [&](CVHighLevel& facade) {
        return jlong(
            projectEditor(facade).actionHandle(preset, translator, incoming != 0, requiredType));
    });
}

inline jboolean toJboolean(bool value) {
    return value ? JNI_TRUE : JNI_FALSE;
}

} // namespace Tr::Jni
