package com.vorn.cv.jni.screens;

/** One screen: none exist in this engine. */
public final class Screen {
    private Screen() {}

    public static native String nGetName(int screen);
    public static native String nGetBackgroundImage(int screen);
    public static native int nGetControlCount(int screen);
    public static native int nAddControl(int screen, int type);
    public static native int nAddControlFromXMLString(int screen, String xml);
    public static native int nDuplicateControl(int screen, int control);
    public static native boolean nRemoveControl(int screen, int control);
    public static native boolean nMoveControl(int screen, int from, int to);
    public static native void nSetBackgroundImage(int screen, String file);
    public static native void nFireChangeEvent(int screen);
}
