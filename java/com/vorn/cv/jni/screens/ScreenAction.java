package com.vorn.cv.jni.screens;

/** Screen actions: none exist in this engine. */
public final class ScreenAction {
    private ScreenAction() {}

    public static native long nGetInstance(int preset, int translator, boolean incoming);
    public static native int nGetType(long handle);
    public static native int nGetControlParam(long handle);
    public static native String nGetScreenName(long handle);
    public static native String nGetWindowName(long handle);
    public static native String nGetControlName(long handle);
    public static native String nGetControlStrValue(long handle);
    public static native String nGetControlDisplayValue(long handle);
    public static native String[] getProjectWindowNames();
    public static native void nCreateShowTranslation(int preset, int translator, boolean incoming, String screen);
    public static native void nCreateHideTranslation(int preset, int translator, boolean incoming, String screen);
    public static native void nCreateSetControlIntValueTranslation(int preset, int translator, boolean incoming, String screen, String control, int param, int value);
    public static native void nCreateSetControlStrValueTranslation(int preset, int translator, boolean incoming, String screen, String control, int param, String value);
}
