package com.vorn.cv.jni;

/** A preset change action by handle. */
public final class TTransChangePresetAction {
    private TTransChangePresetAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
    public static native int __getType(long handle);
    public static native String __getPresetName(long handle);
    public static native boolean __isVar(long handle);
    public static native int __getIndex(long handle);
}
