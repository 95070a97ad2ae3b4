// The screens exports. No screen exists in this engine (no project, setting or action makes
// one), so each returns its fixed neutral result and changes nothing.
#include "com_vorn_cv_jni_screens_Screen.h"
#include "com_vorn_cv_jni_screens_ScreenAction.h"
#include "com_vorn_cv_jni_screens_ScreenControl.h"
#include "com_vorn_cv_jni_screens_ScreenManager.h"

#include "engine/ActionTypes.h"
#include "host/jni/HandleCall.h"
#include "host/jni/JniBoundary.h"
#include "host/jni/JniText.h"

namespace {

// Answers every screens call from the host with a fixed neutral value. False answers yes/no
// questions and changes, 0 answers counts and parameters, and -1 answers ids, new indices and the
// control type. A screen's name and background come back as null, while control and action text
// comes back as a new empty string. Setters, event fires and translation creators do nothing.
// emptyStringArray is the one helper and gives the window-name list. Only nGetInstance reaches the
// engine, looking up the action slot the way other action kinds do.
jobjectArray emptyStringArray(JNIEnv* env) {
    // Converts an empty VStringList with the same conversion real lists use, so the host gets a
    // zero-length array rather than null; guarded is given a null array as its neutral result.
    return Tr::Jni::guarded(env, jobjectArray(nullptr),
                            [&] { return Tr::Jni::arrayToJava(env, Vorn::VStringList()); });
}

} // namespace

// clang-format off
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_screens_ScreenManager_hasScreens(JNIEnv*, jclass) { return JNI_FALSE; }
// Removal reports false for every id, since there is nothing to remove; the id is never read.
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_screens_ScreenManager_nRemoveByID(JNIEnv*, jclass, jint) { return JNI_FALSE; }
// A count of 0 agrees with hasScreens answering false, so a host that loops over indices 0 to
// count-1 never calls nGetScreenID.
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_screens_ScreenManager_nGetScreenCount(JNIEnv*, jclass) { return 0; }
// Adding gives -1 whatever name is passed; the Java string is not read, so no screen and no text
// conversion happen.
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_screens_ScreenManager_nAdd(JNIEnv*, jclass, jstring) { return -1; }
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_screens_ScreenManager_nGetScreenID(JNIEnv*, jclass, jint) { return -1; }
// The name and the background image both come back as null, not the empty text the control and
// action getters give, so host code reading them must handle null.
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_screens_Screen_nGetName(JNIEnv*, jclass, jint) { return nullptr; }
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_screens_Screen_nGetBackgroundImage(JNIEnv*, jclass, jint) { return nullptr; }
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_screens_Screen_nGetControlCount(JNIEnv*, jclass, jint) { return 0; }
// Adding a control by type, adding one from XML and duplicating one all answer -1 as the new
// control's index.
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_screens_Screen_nAddControl(JNIEnv*, jclass, jint, jint) { return -1; }
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_screens_Screen_nAddControlFromXMLString(JNIEnv*, jclass, jint, jstring) { return -1; }
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_screens_Screen_nDuplicateControl(JNIEnv*, jclass, jint, jint) { return -1; }
// Removing and moving a control report false, so the host sees each edit refused.
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_screens_Screen_nRemoveControl(JNIEnv*, jclass, jint, jint) { return JNI_FALSE; }
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_screens_Screen_nMoveControl(JNIEnv*, jclass, jint, jint, jint) { return JNI_FALSE; }
// The image passed in is dropped, so nGetBackgroundImage still gives null afterwards.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_screens_Screen_nSetBackgroundImage(JNIEnv*, jclass, jint, jstring) { }
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_screens_Screen_nFireChangeEvent(JNIEnv*, jclass, jint) { }
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_screens_ScreenControl_nGetID(JNIEnv*, jclass, jint, jint) { return -1; }
// The control type is -1 here, while ScreenAction_nGetType below answers 0.
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_screens_ScreenControl_nGetType(JNIEnv*, jclass, jint) { return -1; }
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_screens_ScreenControl_nGetIntParam(JNIEnv*, jclass, jint, jint) { return 0; }
JNIEXPORT jdouble JNICALL Java_com_vorn_cv_jni_screens_ScreenControl_nGetDoubleParam(JNIEnv*, jclass, jint, jint) { return 0.0; }
// These getters build a fresh empty Java string through env on each call instead of returning
// null.
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_screens_ScreenControl_nGetStringParam(JNIEnv* env, jclass, jint, jint) { return env->NewStringUTF(""); }
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_screens_ScreenControl_nToXMLString(JNIEnv* env, jclass, jint) { return env->NewStringUTF(""); }
// Every parameter setter reports false, whatever the id and value.
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_screens_ScreenControl_nSetIntParam(JNIEnv*, jclass, jint, jint, jint) { return JNI_FALSE; }
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_screens_ScreenControl_nSetDoubleParam(JNIEnv*, jclass, jint, jint, jdouble) { return JNI_FALSE; }
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_screens_ScreenControl_nSetStringParam(JNIEnv*, jclass, jint, jint, jstring) { return JNI_FALSE; }
// Neither the XML text nor any of the four flags is read; applying always reports false.
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_screens_ScreenControl_nApplyXMLString(JNIEnv*, jclass, jint, jstring, jboolean, jboolean, jboolean, jboolean) { return JNI_FALSE; }
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_screens_ScreenControl_nFireChangeEvent(JNIEnv*, jclass, jint) { }
// These getters take the jlong handle that nGetInstance gives, and they answer 0 or empty text
// without looking the handle up.
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_nGetType(JNIEnv*, jclass, jlong) { return 0; }
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_nGetControlParam(JNIEnv*, jclass, jlong) { return 0; }
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_nGetScreenName(JNIEnv* env, jclass, jlong) { return env->NewStringUTF(""); }
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_nGetWindowName(JNIEnv* env, jclass, jlong) { return env->NewStringUTF(""); }
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_nGetControlName(JNIEnv* env, jclass, jlong) { return env->NewStringUTF(""); }
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_nGetControlStrValue(JNIEnv* env, jclass, jlong) { return env->NewStringUTF(""); }
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_nGetControlDisplayValue(JNIEnv* env, jclass, jlong) { return env->NewStringUTF(""); }
// This is the only export in the file that returns a Java array; emptyStringArray builds it.
JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_getProjectWindowNames(JNIEnv* env, jclass) { return emptyStringArray(env); }
// The translation creators take a preset, a translator, a direction and names, and create no
// action.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_nCreateShowTranslation(JNIEnv*, jclass, jint, jint, jboolean, jstring) { }
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_nCreateHideTranslation(JNIEnv*, jclass, jint, jint, jboolean, jstring) { }
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_nCreateSetControlIntValueTranslation(JNIEnv*, jclass, jint, jint, jboolean, jstring, jstring, jint, jint) { }
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_nCreateSetControlStrValueTranslation(JNIEnv*, jclass, jint, jint, jboolean, jstring, jstring, jint, jstring) { }
// clang-format on

// No action has the screen type, so this never gives a handle; the lookup's messages are raised
// as for every other kind of action.
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_screens_ScreenAction_nGetInstance(JNIEnv* env, jclass,
                                                                               jint preset,
                                                                               jint translator,
                                                                               jboolean incoming) {
    // Passes preset, translator and direction on unchanged; kTypeScreen is the kind the lookup is
    // asked for, as kTypeAppleScript is in the script action's nInit.
    return Tr::Jni::actionHandle(env, preset, translator, incoming, Tr::kTypeScreen);
}
