// The exports that edit and list the translators of a preset: each converts its arguments, calls
// the project editor and converts the result.
#include "com_vorn_cv_jni_CVHighLevel.h"
#include "com_vorn_cv_jni_TranslatorJNI.h"

#include "host/jni/FacadeCall.h"
#include "host/jni/JniText.h"
#include "project/TTextExport.h"

using Tr::CVHighLevel;
using Tr::TTransMsg;
using Vorn::VStringList;
using namespace Tr::Jni;

namespace {

// Renders a flag as "true" or "false", the form in which the general-info array carries its two
// flags.
const char* boolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_CVHighLevel_getTranslatorCount(JNIEnv* env, jclass,
                                                                           jint preset) {
    // -1 is the default result handed to withFacade, while the TranslatorJNI export of the same
    // name hands 0. The count comes from the project editor, which also receives the export's
    // name.
    return withFacade(env, jint(-1), [&](CVHighLevel& facade) {
        return jint(projectEditor(facade).translatorCount(preset, "getTranslatorCount"));
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TranslatorJNI_getTranslatorCount(JNIEnv* env, jclass,
                                                                             jint preset) {
    return withFacade(env, jint(0), [&](CVHighLevel& facade) {
        // Reads the preset handler directly rather than through the project editor. A preset index
        // that preset() does not resolve gives a null list and so a count of 0.
        Tr::TPresetHandler& handler = facade.engine().presetHandler();
        // The read lock lasts until the lambda returns, so an edit on another thread cannot delete
        // the list between the look-up and count().
        Vorn::ReadLockGuard guard(handler.presetLock());
        const Tr::TTransList* list = handler.preset(preset);
        return jint(list ? list->count() : 0);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getTranslators(JNIEnv* env, jclass,
                                                                               jint preset) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        return arrayToJava(env, projectEditor(facade).translatorSummaries(preset));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getTranslator(JNIEnv* env, jclass,
                                                                              jint preset,
                                                                              jint translator) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        return arrayToJava(env, projectEditor(facade).translatorSummary(preset, translator));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getTranslatorGeneralInfo(
    JNIEnv* env, jclass, jint preset, jint translator) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        // Passes an empty list as the default, with a reader that builds three fields: the name,
        // then the active and stop flags as text, e.g. {"Chord", "true", "false"}.
        const VStringList info = projectEditor(facade).readTranslator(
            preset, translator, VStringList(), [](const TTransMsg& target) {
                VStringList fields;
                fields.add(target.name());
                fields.add(boolText(target.isActive()));
                fields.add(boolText(target.stop()));
                return fields;
            });
        return arrayToJava(env, info);
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TranslatorJNI_getTranslatorName(JNIEnv* env, jclass,
                                                                               jint preset,
                                                                               jint translator) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) -> jstring {
        // The result is an optional, so the default, an empty optional, differs from every name,
        // the empty name included. Only an empty optional becomes a null Java string.
        const std::optional<Vorn::VString> name = projectEditor(facade).readTranslator(
            preset, translator, std::optional<Vorn::VString>(),
            [](const TTransMsg& target) { return std::optional<Vorn::VString>(target.name()); });
        return name ? toJava(env, *name) : nullptr;
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_CVHighLevel_addTranslator(JNIEnv* env, jclass,
                                                                      jint preset, jint index,
                                                                      jstring name) {
    return withFacade(env, jint(-1), [&](CVHighLevel& facade) {
        // The name is converted from Java before the editor inserts the translator at index in
        // preset. The editor's int result goes back unchanged, and -1 is withFacade's default.
        return jint(projectEditor(facade).addTranslator(preset, index, fromJava(env, name)));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_deleteTranslator(JNIEnv* env, jclass,
                                                                         jint preset,
                                                                         jint translator) {
    // Nothing returns to Java, so withFacadeVoid takes no default value.
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        projectEditor(facade).deleteTranslator(preset, translator);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_moveTranslator(JNIEnv* env, jclass,
                                                                       jint preset, jint from,
                                                                       jint to) {
    withFacadeVoid(
        env, [&](CVHighLevel& facade) { projectEditor(facade).moveTranslator(preset, from, to); });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_renameTranslator(
    JNIEnv* env, jclass, jint preset, jint translator, jstring name) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        // Unlike the void edits, renaming returns the editor's string list to Java as an array.
        return arrayToJava(
            env, projectEditor(facade).renameTranslator(preset, translator, fromJava(env, name)));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isTranslatorEnabled(JNIEnv* env, jclass,
                                                                                jint preset,
                                                                                jint translator) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // With false as readTranslator's default, JNI_FALSE comes back both for an inactive
        // translator and wherever that default is returned.
        return toJboolean(projectEditor(facade).readTranslator(
            preset, translator, false, [](const TTransMsg& target) { return target.isActive(); }));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_setTranslatorEnabled(
    JNIEnv* env, jclass, jint preset, jint translator, jboolean enabled) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        return arrayToJava(
            env, projectEditor(facade).setTranslatorEnabled(preset, translator, isTrue(enabled)));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_setEnableProcessing(
    JNIEnv* env, jclass, jint preset, jint translator, jboolean stop) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        // The Java name speaks of enabling processing, but the flag goes unchanged into the
        // translator's stop setting: true from Java sets stop to true.
        return arrayToJava(
            env, projectEditor(facade).setTranslatorStop(preset, translator, isTrue(stop)));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isOutputOriginal(JNIEnv* env, jclass,
                                                                             jint preset,
                                                                             jint translator) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        return toJboolean(projectEditor(facade).readTranslator(
            preset, translator, false,
            [](const TTransMsg& target) { return target.outputOriginal(); }));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setTranslatorSwallow(JNIEnv* env, jclass,
                                                                             jint preset,
                                                                             jint translator,
                                                                             jboolean swallow) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        projectEditor(facade).setTranslatorSwallow(preset, translator, isTrue(swallow));
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TranslatorJNI_nGetActionType(JNIEnv* env, jclass,
                                                                         jint preset,
                                                                         jint translator,
                                                                         jboolean incoming) {
    return withFacade(env, jint(-1), [&](CVHighLevel& facade) {
        return jint(projectEditor(facade).readTranslator(
            preset, translator, -1, [&](const TTransMsg& target) {
                const Tr::TTransAction* action =
                    isTrue(incoming) ? target.incoming() : target.outgoing();
                return action ? action->getType() : 0;
            }));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_TranslatorJNI_getClipboardData(
    JNIEnv* env, jclass, jint preset, jint translator) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) -> jobjectArray {
        // The editor returns an optional list; an empty optional reaches Java as a null array, not
        // an empty one.
        const std::optional<VStringList> lines =
            projectEditor(facade).translatorClipboard(preset, translator);
        return lines ? arrayToJava(env, *lines) : nullptr;
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TranslatorJNI_addFromClipboardData(
    JNIEnv* env, jclass, jint preset, jobjectArray lines, jint index) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // The Java lines are converted to a list, which the editor pastes as a translator at index
        // in preset; its bool result becomes the jboolean.
        return toJboolean(
            projectEditor(facade).pasteTranslator(preset, listFromJava(env, lines), index));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_TranslatorJNI_exportAsText(JNIEnv* env, jclass,
                                                                               jint preset,
                                                                               jint translator) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) -> jobjectArray {
        VStringList lines;
        {
            // Held from the look-up on: an edit on another thread may delete the translator.
            Vorn::ReadLockGuard guard(facade.engine().presetHandler().presetLock());
            // get() is called only on a non-null list; a missing preset or a missing translator
            // each return a null Java array while the lock is still held.
            const Tr::TTransList* list = facade.engine().presetHandler().preset(preset);
            const TTransMsg* target = list ? list->get(translator) : nullptr;
            if (!target)
                return nullptr;
            // The text is written into lines under the lock, and the conversion to Java runs after
            // the block closes, so JNI calls run without the preset lock.
            Tr::translatorToText(*target, -1, preset, lines);
        }
        return arrayToJava(env, lines);
    });
}
