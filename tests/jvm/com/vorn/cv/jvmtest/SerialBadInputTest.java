package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.Device;
import com.vorn.cv.jni.DeviceManager;
import com.vorn.cv.jni.DeviceTypes;
import com.vorn.cv.jni.ProjectJNI;
import com.vorn.cv.jni.SerialPortAction;
import com.vorn.cv.jni.SerialPortDevice;
import com.vorn.cv.jni.TTransUnknownAction;
import com.vorn.cv.jni.TranslatorJNI;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;

/** Serial exports given bad data texts, bad names, handles that name nothing, corrupt forms. */
class SerialBadInputTest {
    static {
        Engine.load();
    }

    private static final int SERIAL_KIND = 0x50726553; // "SerP" in memory order

    @Test
    void badInputGivesMessagesAndNeutralValues() throws Exception {
        CVHighLevel.nCreate(null);
        assertEquals(0, CVHighLevel.nInit());
        CVHighLevel.readSettings();
        CVHighLevel.start();
        long manager = DeviceTypes.nGetDeviceManager(SERIAL_KIND);
        long alias = DeviceManager.nCreateAlias(manager, "Board");
        long other = DeviceManager.nCreateAlias(manager, "Desk");
        Path project = Engine.writeProject("bad.crvp", "P", "t");
        assertTrue(ProjectJNI.openProject(project.toString()));
        long action = SerialPortAction.nInit(0, 0, true);
        assertEquals("", SerialPortAction.nSetDataString(action, 2, "F0 %oo% F7"));

        // Data texts that do not compile say why; a type without a name changes nothing.
        Object[][] texts = {
            {1, "1 2x", "unexpected number or variable: x"},
            {1, "1 @", "not a number or variable: @"},
            {2, "F0 7", "not a valid hexadecimal number: 7"},
            {2, "F0 %oo", "variable not terminated: %oo"},
            {2, "F0 %@%", "not a valid variable: @"},
            {9, "F0", "unknown type: 9"},
        };
        for (Object[] row : texts)
            assertEquals(row[2], SerialPortAction.nSetDataString(action, (int) row[0],
                    (String) row[1]), (String) row[1]);
        assertEquals(2, SerialPortAction.nGetType(action));
        assertEquals("F0 %@%", SerialPortAction.nGetDataString(action));

        // Messages as exceptions, the object left as it was.
        Object[][] failures = {
            {(Runnable) () -> SerialPortAction.nInit(0, 5, true),
                "internal error: in action not found in preset with name '0' in translator "
                        + "with index '5'"},
            {(Runnable) () -> SerialPortAction.nInit(-1, 0, false),
                "internal error: index out of bounds (translator=0, preset=-1)"},
            {(Runnable) () -> Device.nSetName(alias, "desk"),
                "A device named 'desk' exists already."},
            {(Runnable) () -> Device.nSetName(alias, ""), "A device name cannot be empty."},
            {(Runnable) () -> Device.nSetProperty(alias, 1, false),
                "The alias property of a device cannot be changed."},
        };
        for (Object[] failure : failures) {
            Exception e = assertThrows(Exception.class, ((Runnable) failure[0])::run);
            assertEquals(failure[1], e.getMessage());
        }
        assertEquals("Board", Device.nGetName(alias));
        SerialPortAction.nSetDevice(action, "Board");
        Device.nSetName(alias, "Synth");
        assertEquals("Synth", Device.nGetName(alias));
        assertEquals("Synth", SerialPortAction.nGetDevice(action), "the action follows");

        // Handles that name nothing, or another kind of object, give neutral values.
        long forged = 0x7654321;
        assertEquals(9, Device.nGetState(forged));
        assertEquals(9, Device.nGetState(manager), "a manager is no device");
        assertEquals("", Device.nGetName(forged));
        assertFalse(SerialPortDevice.nSet(forged, 9600, 8, 0, 0));
        assertFalse(SerialPortDevice.nSet(alias, 9600, 8, 0, 0), "an alias of no port");
        assertEquals(0, SerialPortDevice.nGetBaudRate(alias));
        assertFalse(Device.nSetAssignedDevice(alias, forged));
        assertFalse(Device.nSetAssignedDevice(alias, alias));
        assertTrue(Device.nSetAssignedDevice(alias, other), "an alias may name an alias");
        assertFalse(SerialPortAction.nStartCapture(alias));
        assertEquals(0, DeviceManager.nGetCount(forged));
        assertEquals("", SerialPortAction.nGetDataString(alias), "a device is no action");
        assertEquals(0, SerialPortAction.nGetType(forged));
        assertEquals("", SerialPortAction.nSetDataString(forged, 0, "x"));
        assertFalse(SerialPortAction.nTestExecute(forged));

        // A corrupt stored form stays as it was, an action of unknown kind.
        String corrupt = "SerP<Incoming Action=\"Serial Port\"><Message data=";
        assertTrue(TranslatorJNI.addFromClipboardData(0, new String[] {"Name=pasted",
                "Incoming=" + corrupt, "Outgoing=", "Options=Actv01Stop00OutO00"}, 1));
        assertEquals(corrupt,
                TTransUnknownAction.__getExportString(TTransUnknownAction.nInit(0, 1, true)));
        Path broken = Engine.home().resolve("broken.crvp");
        Files.writeString(broken, "[Project]\nVersion=2\n[Preset.0]\nName=P\nActive=1\n"
                + "Name0=t\nIncoming0=SerP<Incoming Action=\"Serial Port\"><Message/></Incoming>"
                + "\nOutgoing0=\nOptions0=Actv01Stop00OutO00\n");
        Engine.drainEvents();
        assertTrue(ProjectJNI.openProject(broken.toString()));
        List<Engine.Event> events = Engine.drainEvents();
        assertTrue(events.stream().anyMatch(e -> e.text().contains(
                "Serial Port Action: type missing")), events.toString());
        assertEquals(corrupt.substring(0, 4),
                TTransUnknownAction.__getExportString(TTransUnknownAction.nInit(0, 0, true))
                        .substring(0, 4));
        CVHighLevel.delete();
    }
}
