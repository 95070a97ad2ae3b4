package com.vorn.cv.jni;

/** MIDI actions by handle, their creation, and capturing incoming MIDI for the editor. */
public final class TTransMidiAction {
    private TTransMidiAction() {}

    public static native long nInit(int preset, int translator, boolean incoming);
    public static native int nGetType(long handle);
    public static native int nGetSimpleType(long handle);
    public static native String nGetSimpleChannel(long handle);
    public static native String nGetSimpleValue1(long handle);
    public static native String nGetSimpleValue2(long handle);
    public static native String nGetSimpleChannelSetVar(long handle);
    public static native String nGetSimpleValue1SetVar(long handle);
    public static native String nGetSimpleValue2SetVar(long handle);
    public static native int nGetSimpleFlags(long handle);
    public static native int nGetSimpleParamMSB(long handle);
    public static native int nGetSimpleParamLSB(long handle);
    public static native String nGetRawMIDIString(long handle);
    public static native String nGetDescription(long handle);
    public static native void setDescription(int preset, int translator, boolean incoming, String text);
    public static native void nCreateSimpleMIDIAction(int preset, int translator, boolean incoming, int type, String channel, String value1, String value2, int paramMsb, int paramLsb, int flags, String value2SetVar, String value1SetVar, String channelSetVar);
    public static native void createRawMIDIAction(int preset, int translator, boolean incoming, String text);
    public static native boolean nApplyMIDI(long handle, int preset, int translator, boolean incoming);
    public static native void nStartCapture();
    public static native void nStopCapture();
    public static native void nCloseCapture();
    public static native void nSetCaptureRaw(boolean raw);
    public static native void nSetCaptureTimingMessages(boolean timing);
    public static native void nRemoveCapturedAction(long handle);
}
