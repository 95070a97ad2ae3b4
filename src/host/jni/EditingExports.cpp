// The editing exports: presets, translators, actions, rules, timers, variables and the
// engine switch. Each returns its neutral value until the editing issue fills it.
#include "com_vorn_cv_jni_AppleScriptAction.h"
#include "com_vorn_cv_jni_CVHighLevel.h"
#include "com_vorn_cv_jni_PresetJNI.h"
#include "com_vorn_cv_jni_RulesJNI.h"
#include "com_vorn_cv_jni_TTransAction.h"
#include "com_vorn_cv_jni_TTransChangePresetAction.h"
#include "com_vorn_cv_jni_TTransMsg.h"
#include "com_vorn_cv_jni_TTransNoneAction.h"
#include "com_vorn_cv_jni_TTransSpecialAction.h"
#include "com_vorn_cv_jni_TTransTimerAction.h"
#include "com_vorn_cv_jni_TTransUnknownAction.h"
#include "com_vorn_cv_jni_TranslatorJNI.h"
#include "com_vorn_cv_jni_VarOrNumber.h"

// clang-format off
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_panic(JNIEnv*, jclass) { } // editing issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isEngineEnabled(JNIEnv*, jclass) { return JNI_FALSE; } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setEngineEnabled(JNIEnv*, jclass, jboolean) { } // editing issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_CVHighLevel_nGetActionTypeFromMagic(JNIEnv*, jclass, jstring) { return 0; } // editing issue
JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getVariableValues(JNIEnv*, jclass, jboolean, jboolean) { return nullptr; } // editing issue
JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_nGetAllVariableNames(JNIEnv*, jclass) { return nullptr; } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_removeAction(JNIEnv*, jclass, jint, jint, jboolean) { } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_createNoneTranslation(JNIEnv*, jclass, jint, jint, jboolean) { } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_nCreateChangePresetTranslation(JNIEnv*, jclass, jint, jint, jboolean, jint, jstring, jboolean, jint) { } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_nCreateSpecialTranslation(JNIEnv*, jclass, jint, jint, jboolean, jint) { } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_nCreateTimerTranslation(JNIEnv*, jclass, jint, jint, jstring, jint, jboolean, jint, jboolean, jint, jboolean, jint) { } // editing issue
JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getTimerNames(JNIEnv*, jclass) { return nullptr; } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_executeTimer(JNIEnv*, jclass, jint, jint, jboolean, jboolean) { } // editing issue
JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_PresetJNI_exportAsText(JNIEnv*, jclass, jint) { return nullptr; } // editing issue
JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_TranslatorJNI_exportAsText(JNIEnv*, jclass, jint, jint) { return nullptr; } // editing issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransMsg_nInit(JNIEnv*, jclass, jint, jint) { return 0; } // editing issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransMsg_nIsActive(JNIEnv*, jclass, jlong) { return JNI_FALSE; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMsg_nGetInDisplayString(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMsg_nGetOutDisplayString(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMsg_nGetOptionsDisplayString(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMsg_nGetRulesDisplayString(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // editing issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransAction_nGetActionDelayType(JNIEnv*, jclass, jlong) { return 0; } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransAction_nSetActionDelayType(JNIEnv*, jclass, jlong, jint) { } // editing issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransAction_nGetActionDelayIsVar(JNIEnv*, jclass, jlong) { return JNI_FALSE; } // editing issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransAction_nGetActionDelayValue(JNIEnv*, jclass, jlong) { return 0; } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransAction_nSetActionDelay(JNIEnv*, jclass, jlong, jboolean, jint) { } // editing issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransTimerAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransTimerAction__1_1getName(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransTimerAction__1_1getType(JNIEnv*, jclass, jlong) { return 0; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransTimerAction__1_1getInitialDelay(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransTimerAction__1_1getDelay(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransTimerAction__1_1getRepetitions(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransChangePresetAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // editing issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransChangePresetAction__1_1getType(JNIEnv*, jclass, jlong) { return 0; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransChangePresetAction__1_1getPresetName(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransChangePresetAction__1_1isVar(JNIEnv*, jclass, jlong) { return JNI_FALSE; } // editing issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransChangePresetAction__1_1getIndex(JNIEnv*, jclass, jlong) { return 0; } // editing issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransSpecialAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // editing issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransSpecialAction__1_1getType(JNIEnv*, jclass, jlong) { return 0; } // editing issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransNoneAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // editing issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransUnknownAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransUnknownAction__1_1getExportString(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_VarOrNumber_nGetVariableFromIndex(JNIEnv*, jclass, jint) { return nullptr; } // editing issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_VarOrNumber_nGetVariableIndex(JNIEnv*, jclass, jstring) { return -1; } // editing issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_VarOrNumber_nParseNumber(JNIEnv*, jclass, jstring) { return 0; } // editing issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // editing issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nCreate(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nGetScript(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nSetScript(JNIEnv*, jclass, jlong, jstring) { } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nGetScriptName(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nSetScriptName(JNIEnv*, jclass, jlong, jstring) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nGetParams(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nSetParams(JNIEnv*, jclass, jlong, jstring) { return nullptr; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nGetDescription(JNIEnv*, jclass, jlong) { return nullptr; } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nSetDescription(JNIEnv*, jclass, jlong, jstring) { } // editing issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_AppleScriptAction_nTestExecute(JNIEnv*, jclass, jlong) { return JNI_FALSE; } // editing issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_AppleScriptAction_getGlobalAppleScript(JNIEnv*, jclass) { return nullptr; } // editing issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_AppleScriptAction_setGlobalAppleScript(JNIEnv*, jclass, jstring) { } // editing issue
// clang-format on
