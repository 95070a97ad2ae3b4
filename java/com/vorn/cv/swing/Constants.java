package com.vorn.cv.swing;

/** Facts about the operating system the engine runs on. */
public final class Constants {
    private Constants() {}

    public static native int getOSVersionMajor();
    public static native int getOSVersionMinor();
}
