package com.vorn.cv.jni;

/** An action of a kind this engine does not know, by handle: its stored form. */
public final class TTransUnknownAction {
    private TTransUnknownAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
    public static native String __getExportString(long handle);
}
