package com.vorn.cv.jni;

/** An enable action by handle. */
public final class TTransSpecialAction {
    private TTransSpecialAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
    public static native int __getType(long handle);
}
