package com.vorn.cv.jni;

/** Mouse actions by handle and their creation. */
public final class TTransMouseAction {
    private TTransMouseAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
    public static native void nCreateTranslation(int preset, int translator, boolean incoming, int type, boolean xIsVariable, int x, boolean yIsVariable, int y, int button, boolean wheelIsVariable, int wheel);
    public static native int nGetActionType(long handle);
    public static native int nGetButtonIndex(long handle);
    public static native boolean nVarOrNumberIsVar(long handle, int selector);
    public static native int nVarOrNumberValue(long handle, int selector);
    public static native String nGetWindowsTargetWindow(long handle);
    public static native void nSetWindowsTargetWindow(long handle, String window);
}
