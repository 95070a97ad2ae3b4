package com.vorn.cv.jni;

/** A translator by handle, for display. */
public final class TTransMsg {
    private TTransMsg() {}

    public static native long nInit(int preset, int translator);
    public static native boolean nIsActive(long handle);
    public static native String nGetInDisplayString(long handle);
    public static native String nGetOutDisplayString(long handle);
    public static native String nGetOptionsDisplayString(long handle);
    public static native String nGetRulesDisplayString(long handle);
}
