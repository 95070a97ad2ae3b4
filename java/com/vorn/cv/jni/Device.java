package com.vorn.cv.jni;

/** One device or device alias, by handle. */
public final class Device {
    private Device() {}

    public static native boolean nOpen(long device, boolean input, boolean output);
    public static native boolean nClose(long device, boolean input, boolean output);
    public static native void nSetName(long device, String name);
    public static native void nDelete(long device);
    public static native int nGetDeviceType(long device);
    public static native int nGetState(long device);
    public static native String nGetStateString(long device);
    public static native boolean nSetAssignedDevice(long alias, long device);
    public static native String nGetAssignedDeviceName(long device);
    public static native void nSetProperty(long device, int property, boolean on);
    public static native int nGetProps(long device);
    public static native String nGetDescription(long device);
    public static native String nGetName(long device);
}
