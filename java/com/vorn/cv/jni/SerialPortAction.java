package com.vorn.cv.jni;

/** Serial port actions by handle, and showing a port's received data. */
public final class SerialPortAction {
    private SerialPortAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
    public static native long nCreate(int preset, int index, String name);
    public static native String nSetDataString(long handle, int type, String data);
    public static native String nGetDataString(long handle);
    public static native int nGetType(long handle);
    public static native void nSetDescription(long handle, String description);
    public static native String nGetDescription(long handle);
    public static native void nSetDevice(long handle, String device);
    public static native String nGetDevice(long handle);
    public static native boolean nStartCapture(long device);
    public static native void nStopCapture();
    public static native boolean nTestExecute(long handle);
}
