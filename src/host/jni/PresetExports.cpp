// The exports that edit and list presets: each converts its arguments, calls the project
// editor and converts the result.
#include "com_vorn_cv_jni_CVHighLevel.h"
#include "com_vorn_cv_jni_PresetJNI.h"

#include "host/jni/FacadeCall.h"
#include "host/jni/JniText.h"
#include "project/TTextExport.h"

using Tr::CVHighLevel;
using Vorn::VStringList;
using namespace Tr::Jni;

// Reads the count straight from the preset handler rather than through the project editor, and
// holds the read lock only while the count is read; the guard is released when the lambda returns.
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_PresetJNI_getPresetCount(JNIEnv* env, jclass) {
    return withFacade(env, jint(0), [](CVHighLevel& facade) {
        Tr::TPresetHandler& handler = facade.engine().presetHandler();
        Vorn::ReadLockGuard guard(handler.presetLock());
        return jint(handler.presetCount());
    });
}

// Takes the same summary that getPreset returns whole, but hands back only its entry at position
// 1. An empty summary gives null; isPresetIndexValid treats an empty summary as an invalid index.
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_PresetJNI_getPresetName(JNIEnv* env, jclass,
                                                                       jint preset) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) -> jstring {
        const VStringList summary = projectEditor(facade).presetSummary(preset);
        return summary.count() ? toJava(env, summary.get(1)) : nullptr;
    });
}

// Converts the editor's whole summary for one preset into a Java string array, in the editor's
// order.
JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getPreset(JNIEnv* env, jclass,
                                                                          jint preset) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        return arrayToJava(env, projectEditor(facade).presetSummary(preset));
    });
}

// Validity is defined by the summary alone: a non-empty summary means valid. This keeps the check
// in step with getPresetName and getPreset, which read the same summary.
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isPresetIndexValid(JNIEnv* env, jclass,
                                                                               jint preset) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        return toJboolean(projectEditor(facade).presetSummary(preset).count() > 0);
    });
}

// A linear search by exact name under the read lock, so the first match wins. For presets named
// "A", "B", "A", looking up "A" gives 0. A name with no match gives -1, the same value used as the
// fallback.
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_CVHighLevel_getPresetIndex(JNIEnv* env, jclass,
                                                                       jstring name) {
    return withFacade(env, jint(-1), [&](CVHighLevel& facade) {
        Tr::TPresetHandler& handler = facade.engine().presetHandler();
        // The Java string is converted before the lock is taken, so the JNI call does not run
        // while the lock is held.
        const Vorn::VString wanted = fromJava(env, name);
        Vorn::ReadLockGuard guard(handler.presetLock());
        // presetCount() is re-read on each pass, but the lock held since the line above keeps it
        // fixed during the loop.
        for (int i = 0; i < handler.presetCount(); ++i)
            if (handler.preset(i)->name() == wanted)
                return jint(i);
        return jint(-1);
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_CVHighLevel_addPreset(JNIEnv* env, jclass, jint index,
                                                                  jstring name) {
    return withFacade(env, jint(-1), [&](CVHighLevel& facade) {
        // The editor's result is passed through as a jint, unchanged; the fallback given to
        // withFacade is -1.
        return jint(projectEditor(facade).addPreset(index, fromJava(env, name)));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_deletePreset(JNIEnv* env, jclass,
                                                                     jint preset) {
    // Nothing is returned to Java, so the caller has to query again to see the effect.
    withFacadeVoid(env, [&](CVHighLevel& facade) { projectEditor(facade).deletePreset(preset); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_movePreset(JNIEnv* env, jclass, jint from,
                                                                   jint to) {
    // Both indices go to the editor exactly as Java passed them.
    withFacadeVoid(env, [&](CVHighLevel& facade) { projectEditor(facade).movePreset(from, to); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_renamePreset(JNIEnv* env, jclass,
                                                                     jint preset, jstring name) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // The new name is converted from Java inside the lambda, just before the editor call.
        projectEditor(facade).renamePreset(preset, fromJava(env, name));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isPresetEnabled(JNIEnv* env, jclass,
                                                                            jint preset) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // A false result is indistinguishable from the fallback JNI_FALSE, so Java cannot tell a
        // disabled preset from a call that produced no result.
        return toJboolean(projectEditor(facade).isPresetEnabled(preset));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setPresetEnabled(JNIEnv* env, jclass,
                                                                         jint preset,
                                                                         jboolean enabled) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // isTrue turns the JNI boolean into the C++ flag the editor expects.
        projectEditor(facade).setPresetEnabled(preset, isTrue(enabled));
    });
}

// The capitalised method name is part of the JNI symbol and must match the Java declaration
// exactly. Renaming it here alone would leave the native method unresolved.
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_IsAlwaysActivePresetSwitchIgnore(
    JNIEnv* env, jclass, jint preset) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        return toJboolean(projectEditor(facade).presetSwitchIgnore(preset));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_SetAlwaysActivePresetSwitchIgnore(
    JNIEnv* env, jclass, jint preset, jboolean ignore) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Sets the same flag that IsAlwaysActivePresetSwitchIgnore reads back.
        projectEditor(facade).setPresetSwitchIgnore(preset, isTrue(ignore));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_PresetJNI_getClipboardData(JNIEnv* env, jclass,
                                                                               jint preset) {
    // An empty optional from presetClipboard becomes a null array, not an empty one.
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) -> jobjectArray {
        // The optional lets the editor report that it produced no clipboard lines.
        const std::optional<VStringList> lines = projectEditor(facade).presetClipboard(preset);
        return lines ? arrayToJava(env, *lines) : nullptr;
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_PresetJNI_addFromClipboardData(JNIEnv* env, jclass,
                                                                               jobjectArray lines,
                                                                               jint index) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // The Java array is converted to a list before the paste; index says where the editor
        // places the new preset.
        return toJboolean(projectEditor(facade).pastePreset(listFromJava(env, lines), index));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_PresetJNI_exportAsText(JNIEnv* env, jclass,
                                                                           jint preset) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) -> jobjectArray {
        // lines is declared outside the locked block so that it outlives the guard and can be
        // converted afterwards.
        VStringList lines;
        {
            // Held from the look-up on: an edit on another thread may delete the preset.
            Vorn::ReadLockGuard guard(facade.engine().presetHandler().presetLock());
            // The look-up and the export both happen under the same lock. An index with no preset
            // gives a null pointer, and Java gets null.
            Tr::TTransList* list = facade.engine().presetHandler().preset(preset);
            if (!list)
                return nullptr;
            // Fills lines from the preset while the lock is still held, so the preset cannot be
            // removed part-way through.
            Tr::presetToText(*list, -1, lines);
        }
        // The conversion to Java runs after the inner block has closed, so the lock is already
        // released here.
        return arrayToJava(env, lines);
    });
}
