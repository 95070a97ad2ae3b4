package com.vorn.cv.jni.screens;

/** One screen control: none exist in this engine. */
public final class ScreenControl {
    private ScreenControl() {}

    public static native int nGetID(int screen, int index);
    public static native int nGetType(int control);
    public static native int nGetIntParam(int control, int param);
    public static native double nGetDoubleParam(int control, int param);
    public static native String nGetStringParam(int control, int param);
    public static native String nToXMLString(int control);
    public static native boolean nSetIntParam(int control, int param, int value);
    public static native boolean nSetDoubleParam(int control, int param, double value);
    public static native boolean nSetStringParam(int control, int param, String value);
    public static native boolean nApplyXMLString(int control, String xml, boolean readType, boolean readName, boolean readPosition, boolean readSize);
    public static native void nFireChangeEvent(int control);
}
