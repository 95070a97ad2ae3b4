package com.vorn.cv.jni;

/** Translators by preset and translator index: names, action types, clipboard records. */
public final class TranslatorJNI {
    private TranslatorJNI() {}

    public static native int getTranslatorCount(int preset);
    public static native String getTranslatorName(int preset, int translator);
    public static native int nGetActionType(int preset, int translator, boolean incoming);
    public static native String[] getClipboardData(int preset, int translator);
    public static native boolean addFromClipboardData(int preset, String[] lines, int index);
    public static native String[] exportAsText(int preset, int translator);
}
