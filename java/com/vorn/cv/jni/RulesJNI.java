package com.vorn.cv.jni;

/** The rules of a translator: reading, parsing and adding rules. */
public final class RulesJNI {
    private RulesJNI() {}

    public static native int getRuleCount(int preset, int translator);
    public static native String getRuleDisplayText(int preset, int translator, int rule);
    public static native String getRuleErrorText(int preset, int translator, int rule);
    public static native boolean isErronous(int preset, int translator, int rule);
    public static native void parseLine(int preset, int translator, int rule, String line);
    public static native String[] parseCode(int preset, int translator, String code);
    public static native boolean addRule(int preset, int translator, int index, boolean conditional, int kind);
    public static native boolean nParseRule(Object callbacks, String line);
    public static native boolean nPopulateRule(Object callbacks, int preset, int translator, int rule);
}
