// The MIDI exports: ports, aliases, routes, virtual ports, MIDI actions and MIDI capture.
// Each returns its neutral value until the MIDI host issue fills it.
#include "com_vorn_cv_jni_CVHighLevel.h"
#include "com_vorn_cv_jni_MIDI.h"
#include "com_vorn_cv_jni_TTransMidiAction.h"

// clang-format off
JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_nGetDeviceList(JNIEnv*, jclass, jboolean, jboolean) { return nullptr; } // MIDI host issue
JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_MIDI_getMidiDevices(JNIEnv*, jclass, jboolean) { return nullptr; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_refreshDevList(JNIEnv*, jclass, jint, jboolean) { } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nOpenMidiDevice(JNIEnv*, jclass, jint) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nCloseMidiDevice(JNIEnv*, jclass, jint) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_nGetMidiDeviceState(JNIEnv*, jclass, jint) { return 0; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nSetMidiInTimingMessages(JNIEnv*, jclass, jint, jboolean) { } // MIDI host issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_nGetMidiInTimingMessages(JNIEnv*, jclass, jint) { return -1; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nSetMidiInActiveSensing(JNIEnv*, jclass, jint, jboolean) { } // MIDI host issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_nGetMidiInActiveSensing(JNIEnv*, jclass, jint) { return -1; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_nGetManufacturer(JNIEnv*, jclass, jint) { return nullptr; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_nGetSerialNumber(JNIEnv*, jclass, jint) { return nullptr; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_getNormalizedMIDIPortName(JNIEnv*, jclass, jstring, jboolean) { return nullptr; } // MIDI host issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_nGetAliasCount(JNIEnv*, jclass) { return 0; } // MIDI host issue
JNIEXPORT jobject JNICALL Java_com_vorn_cv_jni_MIDI_nGetAlias(JNIEnv*, jclass, jint, jboolean, jboolean, jboolean, jboolean, jboolean, jboolean, jboolean, jboolean) { return nullptr; } // MIDI host issue
JNIEXPORT jobject JNICALL Java_com_vorn_cv_jni_MIDI_nGetAliasByName(JNIEnv*, jclass, jstring, jint, jboolean) { return nullptr; } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_midiAliasExists(JNIEnv*, jclass, jstring, jboolean, jboolean) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_nGetAliasFlags(JNIEnv*, jclass, jint) { return 0; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nSetAliasFlags(JNIEnv*, jclass, jint, jint) { } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nRenameAlias(JNIEnv*, jclass, jint, jstring) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nSetAliasDev(JNIEnv*, jclass, jint, jstring) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nSetAliasDevIndex(JNIEnv*, jclass, jint, jint) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nDeleteAlias(JNIEnv*, jclass, jint) { } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nIsInOutPairWith(JNIEnv*, jclass, jint, jint) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_hasPersistentMIDIPorts(JNIEnv*, jclass) { return JNI_TRUE; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nSetActionAlias(JNIEnv*, jclass, jint, jboolean, jint, jint) { } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nIsActionAlias(JNIEnv*, jclass, jint, jint, jint) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_getActionAliasesString(JNIEnv*, jclass, jboolean, jint, jint) { return nullptr; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_removeActionAliases(JNIEnv*, jclass, jboolean, jint, jint) { } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_actionHasSpecificPorts(JNIEnv*, jclass, jboolean, jint, jint) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nSetPresetDefaultAlias(JNIEnv*, jclass, jint, jboolean, jint) { } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nIsPresetDefaultAlias(JNIEnv*, jclass, jint, jint) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_getPresetAliasesString(JNIEnv*, jclass, jboolean, jint) { return nullptr; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_removePresetAliases(JNIEnv*, jclass, jboolean, jint) { } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_presetHasSpecificPorts(JNIEnv*, jclass, jboolean, jint) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nSetProjectDefaultAlias(JNIEnv*, jclass, jint, jboolean) { } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_nIsProjectDefaultAlias(JNIEnv*, jclass, jint) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_getProjectAliasesString(JNIEnv*, jclass, jboolean) { return nullptr; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_removeProjectAliases(JNIEnv*, jclass, jboolean) { } // MIDI host issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_nGetRouteCount(JNIEnv*, jclass) { return 0; } // MIDI host issue
JNIEXPORT jobject JNICALL Java_com_vorn_cv_jni_MIDI_nGetRoute(JNIEnv*, jclass, jint) { return nullptr; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nCreateRoute(JNIEnv*, jclass, jint, jint) { } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_nModifyRoute(JNIEnv*, jclass, jint, jint, jint) { } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_removeAllRoutes(JNIEnv*, jclass) { } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_isVirtualMidiDriverInstalled(JNIEnv*, jclass) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_MIDI_getVirtualMidiPortCount(JNIEnv*, jclass) { return 0; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_setVirtualMidiPortCount(JNIEnv*, jclass, jint, jboolean) { } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_MIDI_getVirtualBasePortName(JNIEnv*, jclass, jboolean) { return nullptr; } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_MIDI_isVirtualMidiUsingShortNames(JNIEnv*, jclass) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_MIDI_checkOldVirtualPorts(JNIEnv*, jclass) { } // MIDI host issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // MIDI host issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetType(JNIEnv*, jclass, jlong) { return 0; } // MIDI host issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleType(JNIEnv*, jclass, jlong) { return -2; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleChannel(JNIEnv*, jclass, jlong) { return nullptr; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleValue1(JNIEnv*, jclass, jlong) { return nullptr; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleValue2(JNIEnv*, jclass, jlong) { return nullptr; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleChannelSetVar(JNIEnv*, jclass, jlong) { return nullptr; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleValue1SetVar(JNIEnv*, jclass, jlong) { return nullptr; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleValue2SetVar(JNIEnv*, jclass, jlong) { return nullptr; } // MIDI host issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleFlags(JNIEnv*, jclass, jlong) { return 0; } // MIDI host issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleParamMSB(JNIEnv*, jclass, jlong) { return 0; } // MIDI host issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleParamLSB(JNIEnv*, jclass, jlong) { return 0; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetRawMIDIString(JNIEnv*, jclass, jlong) { return nullptr; } // MIDI host issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetDescription(JNIEnv*, jclass, jlong) { return nullptr; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_setDescription(JNIEnv*, jclass, jint, jint, jboolean, jstring) { } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nCreateSimpleMIDIAction(JNIEnv*, jclass, jint, jint, jboolean, jint, jstring, jstring, jstring, jint, jint, jint, jstring, jstring, jstring) { } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_createRawMIDIAction(JNIEnv*, jclass, jint, jint, jboolean, jstring) { } // MIDI host issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nApplyMIDI(JNIEnv*, jclass, jlong, jint, jint, jboolean) { return JNI_FALSE; } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nStartCapture(JNIEnv*, jclass) { } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nStopCapture(JNIEnv*, jclass) { } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nCloseCapture(JNIEnv*, jclass) { } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nSetCaptureRaw(JNIEnv*, jclass, jboolean) { } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nSetCaptureTimingMessages(JNIEnv*, jclass, jboolean) { } // MIDI host issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nRemoveCapturedAction(JNIEnv*, jclass, jlong) { } // MIDI host issue
// clang-format on
