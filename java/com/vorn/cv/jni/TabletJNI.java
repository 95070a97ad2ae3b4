package com.vorn.cv.jni;

/** Graphics tablets: none exists on this platform. */
public final class TabletJNI {
    private TabletJNI() {}

    public static native boolean hasTablet();
}
