package com.vorn.cv.jni;

/** A timer action by handle. */
public final class TTransTimerAction {
    private TTransTimerAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
    public static native String __getName(long handle);
    public static native int __getType(long handle);
    public static native String __getInitialDelay(long handle);
    public static native String __getDelay(long handle);
    public static native String __getRepetitions(long handle);
}
