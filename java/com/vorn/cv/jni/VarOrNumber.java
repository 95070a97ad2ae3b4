package com.vorn.cv.jni;

/** Rules variables by name and index, and the number syntax of action fields. */
public final class VarOrNumber {
    private VarOrNumber() {}

    public static native String nGetVariableFromIndex(int index);
    public static native int nGetVariableIndex(String name);
    public static native int nParseNumber(String text);
}
