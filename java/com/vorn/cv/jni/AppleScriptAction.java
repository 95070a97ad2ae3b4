package com.vorn.cv.jni;

/** Script actions by handle and the project-wide script. */
public final class AppleScriptAction {
    private AppleScriptAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
    public static native long nCreate(int preset, int translator, boolean incoming);
    public static native String nGetScript(long handle);
    public static native void nSetScript(long handle, String script);
    public static native String nGetScriptName(long handle);
    public static native String nSetScriptName(long handle, String name);
    public static native String nGetParams(long handle);
    public static native String nSetParams(long handle, String params);
    public static native String nGetDescription(long handle);
    public static native void nSetDescription(long handle, String description);
    public static native boolean nTestExecute(long handle);
    public static native String getGlobalAppleScript();
    public static native void setGlobalAppleScript(String script);
}
