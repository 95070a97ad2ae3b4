// The exports of ProjectJNI: the loaded project.
#include "com_vorn_cv_jni_ProjectJNI.h"

#include "engine/TPresetHandler.h"
#include "host/jni/FacadeCall.h"
#include "host/jni/JniText.h"
#include "project/TProjectFile.h"
#include "project/TTextExport.h"
#include "project/TextFileSave.h"

using Tr::CVHighLevel;
using Tr::TProjectProperties;
using Vorn::VString;
using namespace Tr::Jni;

namespace {

// Returned by both getSupportedProjectFileVersion and getLoadedProjectFileVersion, so the two
// exports always report the same number.
constexpr int kProjectFileVersion = 2;

// The member pointer picks which string field of TProjectProperties is read; for example,
// &TProjectProperties::author gives the author text. One helper serves all five getters.
jstring property(JNIEnv* env, VString TProjectProperties::*field) {
    return withFacade(env, jstring(nullptr),
                      [&](CVHighLevel& facade) { return toJava(env, facade.property(field)); });
}

// The setter twin of property: the same member pointer picks the field, and the Java text is
// converted before it is stored.
void setProperty(JNIEnv* env, VString TProjectProperties::*field, jstring text) {
    withFacadeVoid(env,
                   [&](CVHighLevel& facade) { facade.setProperty(field, fromJava(env, text)); });
}

} // namespace

// The file name is stored on the facade before openProject runs, since the call itself is given
// only an empty string for a name. Unlike saveProject, a failure also raises a host exception
// before returning false.
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_ProjectJNI_openProject(JNIEnv* env, jclass,
                                                                       jstring file) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) -> jboolean {
        facade.setProjectFileName(fromJava(env, file));
        // Cleared before opening, so the project comes from the name set just above.
        facade.forgetCommandLineProject();
        if (facade.openProject(false, VString(), false, false))
            return JNI_TRUE;
        raiseHostException(env, "Error loading project");
        return JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_ProjectJNI_saveProject(JNIEnv* env, jclass,
                                                                       jstring file) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) -> jboolean {
        // A failed save is reported only through the returned false; no exception is raised here.
        return facade.saveProject(fromJava(env, file)) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_ProjectJNI_closeProject(JNIEnv* env, jclass) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Stages are compared by order. Once the facade has reached kStageShutDown, closing is
        // skipped and the call does nothing.
        if (facade.stage() < CVHighLevel::kStageShutDown)
            facade.closeProject();
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_ProjectJNI_startProject(JNIEnv* env, jclass) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) -> jboolean {
        // The empty string and false are passed as they stand; the facade's result becomes the
        // Java boolean.
        return facade.startProject(VString(), false) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_ProjectJNI_restartProject(JNIEnv* env, jclass) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) -> jboolean {
        // restartProject gives no result here, so success is judged by asking afterwards whether
        // the project is running.
        facade.restartProject();
        return facade.isProjectStarted() ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_ProjectJNI_isProjectStarted(JNIEnv* env, jclass) {
    return withFacade(env, jboolean(JNI_FALSE), [](CVHighLevel& facade) -> jboolean {
        return facade.isProjectStarted() ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_ProjectJNI_getLoadedFilename(JNIEnv* env, jclass) {
    // Returns whatever name the facade holds, including one set by openProject even when the load
    // failed.
    return withFacade(env, jstring(nullptr),
                      [&](CVHighLevel& facade) { return toJava(env, facade.projectFileName()); });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_ProjectJNI_getPresets(JNIEnv* env, jclass) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        // getPresets and getPresetNames differ only in the flag given to presetList.
        return arrayToJava(env, facade.presetList(true));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_ProjectJNI_getPresetNames(JNIEnv* env, jclass) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        return arrayToJava(env, facade.presetList(false));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_ProjectJNI_getAuthorName(JNIEnv* env, jclass) {
    // Each getter below passes a different field of TProjectProperties to the shared property
    // helper.
    return property(env, &TProjectProperties::author);
}
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_ProjectJNI_getAuthorContact(JNIEnv* env, jclass) {
    return property(env, &TProjectProperties::authorContact);
}
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_ProjectJNI_getAuthorComments(JNIEnv* env, jclass) {
    return property(env, &TProjectProperties::comments);
}
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_ProjectJNI_getAuthorWWW(JNIEnv* env, jclass) {
    return property(env, &TProjectProperties::authorWWW);
}
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_ProjectJNI_getAuthorCopyright(JNIEnv* env, jclass) {
    return property(env, &TProjectProperties::authorCopyright);
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_ProjectJNI_setAuthorName(JNIEnv* env, jclass,
                                                                     jstring text) {
    // Each setter below pairs with the getter for the same field and stores the converted Java
    // text.
    setProperty(env, &TProjectProperties::author, text);
}
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_ProjectJNI_setAuthorContact(JNIEnv* env, jclass,
                                                                        jstring text) {
    setProperty(env, &TProjectProperties::authorContact, text);
}
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_ProjectJNI_setAuthorComments(JNIEnv* env, jclass,
                                                                         jstring text) {
    setProperty(env, &TProjectProperties::comments, text);
}
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_ProjectJNI_setAuthorWWW(JNIEnv* env, jclass,
                                                                    jstring text) {
    setProperty(env, &TProjectProperties::authorWWW, text);
}
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_ProjectJNI_setAuthorCopyright(JNIEnv* env, jclass,
                                                                          jstring text) {
    setProperty(env, &TProjectProperties::authorCopyright, text);
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_ProjectJNI_getSupportedProjectFileVersion(JNIEnv*,
                                                                                      jclass) {
    // Neither version export uses the JNI environment; both return the fixed constant.
    return kProjectFileVersion;
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_ProjectJNI_getLoadedProjectFileVersion(JNIEnv*,
                                                                                   jclass) {
    // The loaded version is not read from the file; it is the same constant as the supported one.
    return kProjectFileVersion;
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_ProjectJNI_saveProjectAsTextFile(JNIEnv* env, jclass,
                                                                             jstring file) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Skipped after shutdown begins, so the project file and preset handler are only read
        // while the facade is still running.
        if (facade.stage() >= CVHighLevel::kStageShutDown)
            return;
        Vorn::VStringList lines;
        // The whole project is built as text in memory first, then written in one call.
        Tr::projectToText(facade.projectFile(), facade.engine().presetHandler(), lines);
        Tr::saveTextFile(facade.files(), fromJava(env, file), lines); // a failure raises nothing
    });
}

JNIEXPORT jboolean JNICALL
Java_com_vorn_cv_jni_ProjectJNI_hasProjectMIDIActionsPortsSet(JNIEnv* env, jclass) {
    return withFacade(env, jboolean(JNI_FALSE), [](CVHighLevel& facade) -> jboolean {
        // The facade's result is tested for truth and turned into a JNI boolean.
        return facade.midiActionsNamePorts() ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_ProjectJNI_hasProjectUnassignedAliasesToBeQueried(
    JNIEnv* env, jclass, jboolean refresh) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) -> jboolean {
        if (facade.stage() >= CVHighLevel::kStageShutDown)
            return JNI_FALSE;
        // When refresh is set, the used-alias marks are rebuilt first. The list filled by that
        // call is local and thrown away; only what the call does to the facade remains.
        if (isTrue(refresh)) {
            Tr::MIDIAliasList used;
            facade.markAliasesUsedInProject(used);
        }
        // Without refresh, this answers from whatever state the last marking left.
        return facade.hasUnassignedAliasesToBeQueried() ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_ProjectJNI_nRecreateAliasFlagUsedInProject(JNIEnv* env,
                                                                                       jclass) {
    // Does the same marking as the refresh branch of hasProjectUnassignedAliasesToBeQueried,
    // without the query afterwards.
    withFacadeVoid(env, [](CVHighLevel& facade) {
        if (facade.stage() >= CVHighLevel::kStageShutDown)
            return;
        Tr::MIDIAliasList used;
        facade.markAliasesUsedInProject(used);
    });
}

JNIEXPORT void JNICALL
Java_com_vorn_cv_jni_ProjectJNI_openCloseDevsAccordingToUsedAliases(JNIEnv* env, jclass) {
    withFacadeVoid(env, [](CVHighLevel& facade) {
        // Skipped once shutdown has been reached, like the other stage-checked exports.
        if (facade.stage() < CVHighLevel::kStageShutDown)
            facade.openCloseDevsAccordingToUsedAliases(false);
    });
}
