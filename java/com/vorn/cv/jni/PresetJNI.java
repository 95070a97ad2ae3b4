package com.vorn.cv.jni;

/** Presets by index: names, clipboard records and text export. */
public final class PresetJNI {
    private PresetJNI() {}

    public static native int getPresetCount();
    public static native String getPresetName(int preset);
    public static native String[] getClipboardData(int preset);
    public static native boolean addFromClipboardData(String[] lines, int index);
    public static native String[] exportAsText(int preset);
}
