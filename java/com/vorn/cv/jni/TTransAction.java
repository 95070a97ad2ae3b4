package com.vorn.cv.jni;

/** Any action by handle: its delay. */
public final class TTransAction {
    private TTransAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
    public static native int nGetActionDelayType(long handle);
    public static native void nSetActionDelayType(long handle, int unit);
    public static native boolean nGetActionDelayIsVar(long handle);
    public static native int nGetActionDelayValue(long handle);
    public static native void nSetActionDelay(long handle, boolean isVariable, int value);
}
