package com.vorn.cv.jni;

/**
 * The queue of log lines and state changes the front end polls. {@link #getLogEvent} fills
 * {@code fields[0..5]} with the type and the five values and returns the text, or returns null
 * when the queue is empty.
 */
public final class GUIEvents {
    private GUIEvents() {}

    public static native String getLogEvent(int[] fields);
    public static native boolean isEventTypeEnabled(int type);
    public static native boolean setEventTypeEnabled(int type, boolean on);
    public static native void setLogTimeStamps(boolean on);
}
