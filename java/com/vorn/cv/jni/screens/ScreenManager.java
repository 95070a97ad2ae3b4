package com.vorn.cv.jni.screens;

/** Screens: none exist in this engine, so every function returns its fixed neutral result. */
public final class ScreenManager {
    private ScreenManager() {}

    public static native boolean hasScreens();
    public static native boolean nRemoveByID(int id);
    public static native int nGetScreenCount();
    public static native int nAdd(String name);
    public static native int nGetScreenID(int index);
}
