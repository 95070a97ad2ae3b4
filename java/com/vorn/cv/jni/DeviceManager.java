package com.vorn.cv.jni;

/** The devices of one kind, by manager handle. */
public final class DeviceManager {
    private DeviceManager() {}

    public static native int nGetCount(long manager);
    public static native long nGetDevice(long manager, int index);
    public static native String nGetTypeName(long manager);
    public static native long nCreateAlias(long manager, String name);
}
