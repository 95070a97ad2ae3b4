package com.vorn.cv.jni;

/**
 * MIDI ports, aliases, routes and virtual ports. The engine builds the objects that
 * {@link #nGetAlias}, {@link #nGetAliasByName} and {@link #nGetRoute} return through
 * {@link #createAlias} and {@link #createRoute}.
 */
public final class MIDI {
    private MIDI() {}

    public static native String[] getMidiDevices(boolean isInput);
    public static native void refreshDevList(int flags, boolean force);
    public static native boolean nOpenMidiDevice(int alias);
    public static native boolean nCloseMidiDevice(int alias);
    public static native int nGetMidiDeviceState(int alias);
    public static native void nSetMidiInTimingMessages(int alias, boolean pass);
    public static native int nGetMidiInTimingMessages(int alias);
    public static native void nSetMidiInActiveSensing(int alias, boolean pass);
    public static native int nGetMidiInActiveSensing(int alias);
    public static native String nGetManufacturer(int alias);
    public static native String nGetSerialNumber(int alias);
    public static native String getNormalizedMIDIPortName(String name, boolean isInput);
    public static native int nGetAliasCount();
    public static native Object nGetAlias(int index, boolean withIn, boolean withOut, boolean withUser, boolean withDevice, boolean withUnreferenced, boolean withReferenced, boolean withDeviceOnly, boolean internalCountsAsDevice);
    public static native Object nGetAliasByName(String name, int type, boolean create);
    public static native boolean midiAliasExists(String name, boolean isInput, boolean strict);
    public static native int nGetAliasFlags(int alias);
    public static native void nSetAliasFlags(int alias, int flags);
    public static native boolean nRenameAlias(int alias, String name);
    public static native boolean nSetAliasDev(int alias, String deviceName);
    public static native boolean nSetAliasDevIndex(int alias, int otherAlias);
    public static native void nDeleteAlias(int alias);
    public static native boolean nIsInOutPairWith(int alias, int otherAlias);
    public static native boolean hasPersistentMIDIPorts();
    public static native void nSetActionAlias(int alias, boolean add, int preset, int translator);
    public static native boolean nIsActionAlias(int alias, int preset, int translator);
    public static native String getActionAliasesString(boolean isIncoming, int preset, int translator);
    public static native void removeActionAliases(boolean isIncoming, int preset, int translator);
    public static native boolean actionHasSpecificPorts(boolean isIncoming, int preset, int translator);
    public static native void nSetPresetDefaultAlias(int alias, boolean add, int preset);
    public static native boolean nIsPresetDefaultAlias(int alias, int preset);
    public static native String getPresetAliasesString(boolean isInput, int preset);
    public static native void removePresetAliases(boolean isInput, int preset);
    public static native boolean presetHasSpecificPorts(boolean isInput, int preset);
    public static native void nSetProjectDefaultAlias(int alias, boolean add);
    public static native boolean nIsProjectDefaultAlias(int alias);
    public static native String getProjectAliasesString(boolean isInput);
    public static native void removeProjectAliases(boolean isInput);
    public static native int nGetRouteCount();
    public static native Object nGetRoute(int index);
    public static native void nCreateRoute(int fromAlias, int toAlias);
    public static native void nModifyRoute(int route, int fromAlias, int toAlias);
    public static native void removeAllRoutes();
    public static native boolean isVirtualMidiDriverInstalled();
    public static native int getVirtualMidiPortCount();
    public static native void setVirtualMidiPortCount(int count, boolean shortNames);
    public static native String getVirtualBasePortName(boolean shortNames);
    public static native boolean isVirtualMidiUsingShortNames();
    public static native void checkOldVirtualPorts();

    /** One alias as {@link #nGetAlias} reports it. */
    public record Alias(int index, String name, String deviceName, int type, int flags) {}

    /** One route as {@link #nGetRoute} reports it: alias indexes of its two ends. */
    public record Route(int index, int fromAlias, int toAlias) {}

    /** Called by the engine: builds the object {@link #nGetAlias} returns. */
    public static Object createAlias(int index, String name, String deviceName, int type, int flags) {
        return new Alias(index, name, deviceName, type, flags);
    }

    /** Called by the engine: builds the object {@link #nGetRoute} returns. */
    public static Object createRoute(int index, int fromAlias, int toAlias) {
        return new Route(index, fromAlias, toAlias);
    }
}
