package com.vorn.cv.jni;

/** Execute-file actions by handle. */
public final class TTransExecuteFileAction {
    private TTransExecuteFileAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
    public static native String __getFileName(long handle);
    public static native String __getParams(long handle);
}
