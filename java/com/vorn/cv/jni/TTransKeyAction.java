package com.vorn.cv.jni;

/** Keystroke actions by handle and the recording of keystrokes into them. */
public final class TTransKeyAction {
    private TTransKeyAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
    public static native int nGetKeyType(long handle);
    public static native String nGetKeyStroke(long handle);
    public static native boolean nGetRepeatEnabled(long handle);
    public static native int nGetRepeatDelay(long handle);
    public static native int nGetRepeatSpeed(long handle);
    public static native int nGetDefaultKeyRepeatInitialDelay();
    public static native int nGetDefaultKeyRepeatSpeed();
    public static native String nGetWindowsTargetWindow(long handle);
    public static native void nSetWindowsTargetWindow(long handle, String window);
    public static native boolean nStartCapture(long handle);
    public static native void nStopCapture(long handle);
}
