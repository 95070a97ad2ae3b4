package com.vorn.cv.jni;

/** The loaded project: opening, saving, starting, its presets and its properties. */
public final class ProjectJNI {
    private ProjectJNI() {}

    public static native boolean openProject(String file);
    public static native boolean saveProject(String file);
    public static native void closeProject();
    public static native boolean startProject();
    public static native boolean restartProject();
    public static native boolean isProjectStarted();
    public static native String getLoadedFilename();
    public static native String[] getPresets();
    public static native String[] getPresetNames();
    public static native String getAuthorName();
    public static native String getAuthorContact();
    public static native String getAuthorComments();
    public static native String getAuthorWWW();
    public static native String getAuthorCopyright();
    public static native void setAuthorName(String text);
    public static native void setAuthorContact(String text);
    public static native void setAuthorComments(String text);
    public static native void setAuthorWWW(String text);
    public static native void setAuthorCopyright(String text);
    public static native int getSupportedProjectFileVersion();
    public static native int getLoadedProjectFileVersion();
    public static native void saveProjectAsTextFile(String file);
    public static native boolean hasProjectMIDIActionsPortsSet();
    public static native boolean hasProjectUnassignedAliasesToBeQueried(boolean refresh);
    public static native void nRecreateAliasFlagUsedInProject();
    public static native void openCloseDevsAccordingToUsedAliases();
}
