package com.vorn.cv.jni;

/** Tablet actions: none is ever performed on this platform, so no handle exists. */
public final class TTransTabletAction {
    private TTransTabletAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
}
