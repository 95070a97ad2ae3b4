// The device and serial-port exports. Each returns its neutral value until the serial issue
// fills it.
#include "com_vorn_cv_jni_Device.h"
#include "com_vorn_cv_jni_DeviceManager.h"
#include "com_vorn_cv_jni_DeviceTypes.h"
#include "com_vorn_cv_jni_SerialPortAction.h"
#include "com_vorn_cv_jni_SerialPortDevice.h"

// clang-format off
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_DeviceTypes_nGetDeviceManager(JNIEnv*, jclass, jint) { return 0; } // serial issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_DeviceManager_nGetCount(JNIEnv*, jclass, jlong) { return 0; } // serial issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_DeviceManager_nGetDevice(JNIEnv*, jclass, jlong, jint) { return 0; } // serial issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_DeviceManager_nGetTypeName(JNIEnv*, jclass, jlong) { return nullptr; } // serial issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_DeviceManager_nCreateAlias(JNIEnv*, jclass, jlong, jstring) { return 0; } // serial issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_Device_nOpen(JNIEnv*, jclass, jlong, jboolean, jboolean) { return JNI_FALSE; } // serial issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_Device_nClose(JNIEnv*, jclass, jlong, jboolean, jboolean) { return JNI_FALSE; } // serial issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_Device_nSetName(JNIEnv*, jclass, jlong, jstring) { } // serial issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_Device_nDelete(JNIEnv*, jclass, jlong) { } // serial issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_Device_nGetDeviceType(JNIEnv*, jclass, jlong) { return 0; } // serial issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_Device_nGetState(JNIEnv*, jclass, jlong) { return 9; } // serial issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_Device_nGetStateString(JNIEnv*, jclass, jlong) { return nullptr; } // serial issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_Device_nSetAssignedDevice(JNIEnv*, jclass, jlong, jlong) { return JNI_FALSE; } // serial issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_Device_nGetAssignedDeviceName(JNIEnv*, jclass, jlong) { return nullptr; } // serial issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_Device_nSetProperty(JNIEnv*, jclass, jlong, jint, jboolean) { } // serial issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_Device_nGetProps(JNIEnv*, jclass, jlong) { return 0; } // serial issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_Device_nGetDescription(JNIEnv*, jclass, jlong) { return nullptr; } // serial issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_Device_nGetName(JNIEnv*, jclass, jlong) { return nullptr; } // serial issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_SerialPortDevice_hasSerialPort(JNIEnv*, jclass) { return JNI_TRUE; } // serial issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nGetBaudRate(JNIEnv*, jclass, jlong) { return 0; } // serial issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nGetDataBits(JNIEnv*, jclass, jlong) { return 0; } // serial issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nGetParity(JNIEnv*, jclass, jlong) { return 0; } // serial issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nGetStopBits(JNIEnv*, jclass, jlong) { return 0; } // serial issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nSet(JNIEnv*, jclass, jlong, jint, jint, jint, jint) { return JNI_FALSE; } // serial issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nIsExposedToMIDI(JNIEnv*, jclass, jlong) { return JNI_FALSE; } // serial issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nSetExposedToMIDI(JNIEnv*, jclass, jlong, jboolean) { } // serial issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_SerialPortAction_nInit(JNIEnv*, jclass, jint, jint, jboolean) { return 0; } // serial issue
JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_SerialPortAction_nCreate(JNIEnv*, jclass, jint, jint, jstring) { return 0; } // serial issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_SerialPortAction_nSetDataString(JNIEnv*, jclass, jlong, jint, jstring) { return nullptr; } // serial issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_SerialPortAction_nGetDataString(JNIEnv*, jclass, jlong) { return nullptr; } // serial issue
JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_SerialPortAction_nGetType(JNIEnv*, jclass, jlong) { return 0; } // serial issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_SerialPortAction_nSetDescription(JNIEnv*, jclass, jlong, jstring) { } // serial issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_SerialPortAction_nGetDescription(JNIEnv*, jclass, jlong) { return nullptr; } // serial issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_SerialPortAction_nSetDevice(JNIEnv*, jclass, jlong, jstring) { } // serial issue
JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_SerialPortAction_nGetDevice(JNIEnv*, jclass, jlong) { return nullptr; } // serial issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_SerialPortAction_nStartCapture(JNIEnv*, jclass, jlong) { return JNI_FALSE; } // serial issue
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_SerialPortAction_nStopCapture(JNIEnv*, jclass) { } // serial issue
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_SerialPortAction_nTestExecute(JNIEnv*, jclass, jlong) { return JNI_FALSE; } // serial issue
// clang-format on
