package com.vorn.cv.jni;

/** The device kinds: the manager of each. */
public final class DeviceTypes {
    private DeviceTypes() {}

    public static native long nGetDeviceManager(int kind);
}
