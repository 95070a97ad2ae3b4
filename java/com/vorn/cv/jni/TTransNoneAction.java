package com.vorn.cv.jni;

/** A none action by handle. */
public final class TTransNoneAction {
    private TTransNoneAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
}
