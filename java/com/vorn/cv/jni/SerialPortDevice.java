package com.vorn.cv.jni;

/** A serial port device, by handle: its line settings and MIDI exposure. */
public final class SerialPortDevice {
    private SerialPortDevice() {}

    public static native boolean hasSerialPort();
    public static native int nGetBaudRate(long device);
    public static native int nGetDataBits(long device);
    public static native int nGetParity(long device);
    public static native int nGetStopBits(long device);
    public static native boolean nSet(long device, int baudRate, int dataBits, int parity, int stopBits);
    public static native boolean nIsExposedToMIDI(long device);
    public static native void nSetExposedToMIDI(long device, boolean exposed);
}
