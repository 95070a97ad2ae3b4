package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.MIDI;
import com.vorn.cv.jni.ProjectJNI;
import com.vorn.cv.jni.TTransMidiAction;

import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * The MIDI calls of the editor without a MIDI server: their messages, MIDI actions read and built
 * by handle, and the port lists of actions, presets and the project.
 */
class MidiHostCallsTest {
    static {
        Engine.load();
    }

    @BeforeAll
    static void startEngine() throws Exception {
        CVHighLevel.nCreate(Engine.home().resolve("corvane").toString());
        CVHighLevel.nInit();
        CVHighLevel.readSettings();
        CVHighLevel.start();
        assertTrue(ProjectJNI.openProject(Engine.writeProject("midi.crvp", "Main", "a", "b").toString()));
    }

    private static String messageOf(Executable call) {
        Exception thrown = assertThrows(Exception.class, call);
        assertEquals(Exception.class, thrown.getClass());
        return thrown.getMessage();
    }

    private static int alias(String name, int type) {
        return ((MIDI.Alias) MIDI.nGetAliasByName(name, type, true)).index();
    }

    @Test
    void failuresRaiseTheirMessagesAndChangeNothing() {
        int unbound = alias("Unbound", 1);
        assertEquals("Invalid MIDI port", messageOf(() -> MIDI.nOpenMidiDevice(-1)));
        assertEquals("MIDI port alias is not assigned to a device",
                messageOf(() -> MIDI.nOpenMidiDevice(unbound)));
        String[][] rawTexts = {{"904", "ERROR: invalid MIDI message"},
                               {"90 4G", "ERROR: \"4G\" is not a valid variable."}};
        for (String[] row : rawTexts)
            assertEquals(row[1],
                    messageOf(() -> TTransMidiAction.createRawMIDIAction(0, 1, true, row[0])));
        assertEquals("90 pp qq", TTransMidiAction.nGetRawMIDIString(TTransMidiAction.nInit(0, 1, true)));
        // a port that is not there: pending, nothing collected, no exception
        MIDI.nSetAliasDev(unbound, "Nowhere");
        assertFalse(MIDI.nOpenMidiDevice(unbound));
        assertEquals(5, MIDI.nGetMidiDeviceState(unbound));
        // the handle of another kind of action
        CVHighLevel.createNoneTranslation(0, 1, false);
        assertEquals("internal error: 0.1: TransAction of type 1 requested, but got type 7!",
                messageOf(() -> TTransMidiAction.nInit(0, 1, false)));
    }

    @Test
    void actionsAreBuiltAndReadByHandle() {
        long handle = TTransMidiAction.nInit(0, 0, true);
        assertEquals(0, TTransMidiAction.nGetType(handle));
        assertEquals(-1, TTransMidiAction.nGetSimpleType(handle));
        assertEquals("90 pp qq", TTransMidiAction.nGetRawMIDIString(handle));
        // Control Change on channel 2, controller from pp, any value captured into qq
        TTransMidiAction.nCreateSimpleMIDIAction(0, 0, true, 4, "1", "pp", "", 0, 0, 0x30, "qq", "", "x");
        TTransMidiAction.setDescription(0, 0, true, "fader");
        handle = TTransMidiAction.nInit(0, 0, true);
        assertEquals("1 4 1 pp 0 qq  48 fader",
                TTransMidiAction.nGetType(handle) + " " + TTransMidiAction.nGetSimpleType(handle)
                        + " " + TTransMidiAction.nGetSimpleChannel(handle) + " "
                        + TTransMidiAction.nGetSimpleValue1(handle) + " "
                        + TTransMidiAction.nGetSimpleValue2(handle) + " "
                        + TTransMidiAction.nGetSimpleValue2SetVar(handle) + " "
                        + TTransMidiAction.nGetSimpleChannelSetVar(handle) + " "
                        + TTransMidiAction.nGetSimpleFlags(handle) + " "
                        + TTransMidiAction.nGetDescription(handle));
        // the message of one translator applied to the other's outgoing slot
        assertTrue(TTransMidiAction.nApplyMIDI(handle, 0, 1, false));
        long applied = TTransMidiAction.nInit(0, 1, false);
        assertEquals(4, TTransMidiAction.nGetSimpleType(applied));
        assertEquals(0, TTransMidiAction.nGetSimpleFlags(applied)); // no capture when sending
        // handles that name nothing
        assertEquals(-2, TTransMidiAction.nGetSimpleType(0));
        assertEquals("", TTransMidiAction.nGetSimpleChannel(987654));
        assertFalse(TTransMidiAction.nApplyMIDI(0, 0, 0, true));
    }

    @Test
    void portListsOfActionsPresetsAndTheProject() {
        int keys = alias("Keys", 1);
        int synth = alias("Synth", 2);
        MIDI.nSetActionAlias(keys, true, 0, 0);
        MIDI.nSetActionAlias(synth, true, 0, 0);
        assertTrue(MIDI.nIsActionAlias(keys, 0, 0));
        assertEquals("Keys", MIDI.getActionAliasesString(true, 0, 0));
        assertEquals("Synth", MIDI.getActionAliasesString(false, 0, 0));
        MIDI.removeActionAliases(true, 0, 0);
        assertFalse(MIDI.actionHasSpecificPorts(true, 0, 0));
        assertTrue(MIDI.actionHasSpecificPorts(false, 0, 0));

        MIDI.nSetPresetDefaultAlias(keys, true, 0);
        assertTrue(MIDI.nIsPresetDefaultAlias(keys, 0));
        assertEquals("Keys", MIDI.getPresetAliasesString(true, 0));
        MIDI.nSetPresetDefaultAlias(keys, false, 0);
        assertFalse(MIDI.presetHasSpecificPorts(true, 0));
        MIDI.nSetProjectDefaultAlias(synth, true);
        assertTrue(MIDI.nIsProjectDefaultAlias(synth));
        assertEquals("Synth", MIDI.getProjectAliasesString(false));
        MIDI.removeProjectAliases(false);
        assertEquals("", MIDI.getProjectAliasesString(false));

        // a user alias that the project uses: filtered in by direction, kind and use
        assertEquals("Keys", ((MIDI.Alias) MIDI.nGetAlias(keys, true, false, true, false, false, true, false, false)).name());
        assertNull(MIDI.nGetAlias(keys, false, true, true, false, false, true, false, false));
        assertNull(MIDI.nGetAlias(keys, true, false, false, true, true, true, true, false));
        assertTrue(MIDI.nRenameAlias(keys, "Pads"));
        MIDI.nSetActionAlias(keys, true, 0, 0);
        assertEquals("Pads", MIDI.getActionAliasesString(true, 0, 0));
        assertNull(MIDI.nGetAlias(-1, true, true, true, true, true, true, true, true));
    }
}
