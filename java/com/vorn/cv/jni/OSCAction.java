package com.vorn.cv.jni;

/** An action type this engine does not have: both functions return 0. */
public final class OSCAction {
    private OSCAction() {}

    public static native long nCreate(int preset, int translator, boolean incoming);
    public static native long nInit(int preset, int translator, boolean incoming);
}
