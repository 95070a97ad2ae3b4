package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.Device;
import com.vorn.cv.jni.DeviceManager;
import com.vorn.cv.jni.DeviceTypes;
import com.vorn.cv.jni.GUIEvents;
import com.vorn.cv.jni.ProjectJNI;
import com.vorn.cv.jni.SerialPortAction;
import com.vorn.cv.jni.SerialPortDevice;

import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Serial ports, aliases and serial actions through the exports, over a pseudo-terminal pair
 * that socat makes: the engine opens one end (a link the settings file names), the test talks
 * through the other.
 */
class SerialTest {
    static {
        Engine.load();
    }

    private static final int SERIAL_KIND = 0x50726553; // "SerP" in memory order
    private static final int USER_CREATED = 0x1000000, MIDI_PORT = 0x40;
    private static final int LOG_OUTGOING = 8, SERIAL_DATA = 24;

    private Process socat;
    private Path port;
    private Path peer;
    private FileInputStream fromPeer;
    private FileOutputStream toPeer;

    @BeforeEach
    void makeTerminals() throws Exception {
        port = Engine.home().resolve("board");
        peer = Engine.home().resolve("peer");
        socat = new ProcessBuilder("socat", "pty,raw,echo=0,link=" + port,
                "pty,raw,echo=0,link=" + peer).redirectErrorStream(true).start();
        waitFor(() -> Files.exists(port) && Files.exists(peer), "socat's terminals");
        fromPeer = new FileInputStream(peer.toFile());
        toPeer = new FileOutputStream(peer.toFile());
    }

    @AfterEach
    void closeTerminals() throws Exception {
        CVHighLevel.delete();
        fromPeer.close();
        toPeer.close();
        socat.destroy();
        socat.waitFor(5, TimeUnit.SECONDS);
    }

    @Test
    void portsAliasesActionsAndSettings() throws Exception {
        // The settings name the port by its path: that is how any terminal device is listed.
        Path settings = Engine.home().resolve(".config/corvane/corvane.crvs");
        Files.createDirectories(settings.getParent());
        Files.writeString(settings, "[Current]\nFirstTime=2026-01-01\n"
                + "[SerP Aliases]\nName0=Board\nDevice0=" + port + "\n");
        CVHighLevel.nCreate(null);
        assertEquals(0, CVHighLevel.nInit());
        CVHighLevel.parseCommandLineArgs();
        assertTrue(CVHighLevel.readSettings());
        CVHighLevel.start();

        long manager = DeviceTypes.nGetDeviceManager(SERIAL_KIND);
        assertNotEquals(0, manager);
        assertEquals(0, DeviceTypes.nGetDeviceManager(0x12345678));
        assertEquals("Serial Port", DeviceManager.nGetTypeName(manager));
        long device = find(manager, port.toString());
        long board = find(manager, "Board");
        assertEquals(SERIAL_KIND, Device.nGetDeviceType(device));
        assertEquals("closed", Device.nGetStateString(device));
        assertEquals(port.toString(), Device.nGetAssignedDeviceName(board));
        assertEquals("", Device.nGetAssignedDeviceName(device));
        assertEquals(1, Device.nGetProps(board) & 1, "an alias");
        assertTrue(SerialPortDevice.hasSerialPort());

        // Line settings: read back from the port, through its alias, and from the terminal.
        assertEquals(19200, SerialPortDevice.nGetBaudRate(board));
        assertTrue(SerialPortDevice.nSet(device, 31250, 8, 0, 0));
        assertFalse(SerialPortDevice.nSet(device, 31250, 8, 0, 0), "nothing changed");
        assertTrue(Device.nOpen(device, true, true));
        assertEquals("open", Device.nGetStateString(device));
        assertEquals(31250, SerialPortDevice.nGetBaudRate(board));
        assertEquals(31250, terminalRate(port));
        assertTrue(SerialPortDevice.nSet(board, 115200, 7, 2, 2));
        assertEquals("open", Device.nGetStateString(device), "reopened at the new rate");
        assertEquals(115200, terminalRate(port));
        assertArrayEquals(new int[] {115200, 7, 2, 2},
                new int[] {SerialPortDevice.nGetBaudRate(device),
                    SerialPortDevice.nGetDataBits(device), SerialPortDevice.nGetParity(device),
                    SerialPortDevice.nGetStopBits(device)});

        // A serial action: created in a translator's slot, changed, read back and sent.
        Path project = Engine.writeProject("serial.crvp", "P", "knob");
        assertTrue(ProjectJNI.openProject(project.toString()));
        long out = SerialPortAction.nInit(0, 0, false);
        assertNotEquals(0, out);
        assertEquals(out, SerialPortAction.nInit(0, 0, false), "the same action again");
        assertEquals("", SerialPortAction.nSetDataString(out, 2, "F0 7E %oo% F7"));
        SerialPortAction.nSetDevice(out, "Board");
        SerialPortAction.nSetDescription(out, "hello board");
        assertEquals("F0 7E %oo% F7", SerialPortAction.nGetDataString(out));
        assertEquals(2, SerialPortAction.nGetType(out));
        assertEquals("Board", SerialPortAction.nGetDevice(out));
        assertEquals("hello board", SerialPortAction.nGetDescription(out));
        assertTrue(GUIEvents.setEventTypeEnabled(LOG_OUTGOING, true));
        Engine.drainEvents();
        assertTrue(SerialPortAction.nTestExecute(out));
        assertArrayEquals(new byte[] {(byte) 0xF0, 0x7E, 0, (byte) 0xF7}, readPeer(4));
        assertTrue(Engine.drainEvents().stream().anyMatch(e -> e.type() == LOG_OUTGOING
                        && e.text().endsWith("F0 7E 00 F7 to " + port + " [Board]")));
        long in = SerialPortAction.nCreate(0, -1, "from board");
        assertEquals("Serial: (none) [no port]", CVHighLevel.getTranslator(0, 1)[2]);
        assertEquals("", SerialPortAction.nSetDataString(in, 1, "0x90 60 pp"));
        SerialPortAction.nSetDevice(in, "Board");
        Path saved = Engine.home().resolve("serial-saved.crvp");
        assertTrue(ProjectJNI.saveProject(saved.toString()));
        String text = Files.readString(saved);
        assertTrue(text.contains("Outgoing0=SerP<Outgoing Action=\"Serial Port\"><Message "
                + "Type=\"Hexdump\" data=\"F0 7E %oo% F7\"/><Description>hello board"
                + "</Description><PortAlias>Board</PortAlias></Outgoing>"), text);
        assertTrue(text.contains("Incoming1=SerP<Incoming Action=\"Serial Port\"><Message "
                + "Type=\"Numbers\" data=\"0x90 60 pp\"/><PortAlias>Board</PortAlias>"), text);
        assertFalse(text.contains("SerP Aliases"), "the project holds no device section");

        // The data monitor shows what the port receives, in hexadecimal by default.
        assertTrue(GUIEvents.setEventTypeEnabled(SERIAL_DATA, true));
        assertTrue(SerialPortAction.nStartCapture(board));
        toPeer.write("AB".getBytes(StandardCharsets.US_ASCII));
        waitForEvent(SERIAL_DATA, "41 42");
        SerialPortAction.nStopCapture();

        // Aliases the user makes reach the settings file at once; the rest when it is saved.
        long desk = DeviceManager.nCreateAlias(manager, "Desk");
        assertNotEquals(0, desk);
        assertEquals(0, DeviceManager.nCreateAlias(manager, "desk"), "the name is taken");
        assertEquals(USER_CREATED, Device.nGetProps(desk) & USER_CREATED);
        assertEquals("unassigned", Device.nGetStateString(desk));
        assertTrue(Device.nSetAssignedDevice(desk, device));
        assertEquals(port.toString(), Device.nGetAssignedDeviceName(desk));
        assertTrue(Files.readString(settings).contains("Name1=Desk\nDevice1=" + port + "\n"));
        SerialPortDevice.nSetExposedToMIDI(board, true);
        assertTrue(SerialPortDevice.nIsExposedToMIDI(board));
        assertEquals(MIDI_PORT, Device.nGetProps(board) & MIDI_PORT);
        assertTrue(CVHighLevel.saveSettings(false));
        String stored = Files.readString(settings);
        assertTrue(stored.contains("0=<Device Name=\"" + port + "\"><Config BaudRate=\"115200\" "
                + "DataBits=\"7\" Parity=\"even\" StopBits=\"2\"/></Device>"), stored);
        assertTrue(stored.contains("Ports=<SerialMIDI><Alias Name=\"Board\" In=\"Y\" Out=\"Y\"/>"
                + "</SerialMIDI>"), stored);

        // A deleted alias stays a valid object for its handle and for the action naming it.
        int deskIndex = indexOf(manager, desk);
        Device.nDelete(desk);
        assertEquals(9, Device.nGetState(desk));
        assertEquals("destroyed", Device.nGetStateString(desk));
        assertEquals("Desk", Device.nGetName(desk));
        assertEquals(0, DeviceManager.nGetDevice(manager, deskIndex));
        assertFalse(Device.nOpen(desk, true, true));
        assertFalse(Files.readString(settings).contains("Desk"));
        SerialPortAction.nSetDevice(out, "Desk");
        assertEquals("Desk", SerialPortAction.nGetDevice(out), "a new alias of that name");
        assertFalse(SerialPortAction.nTestExecute(out), "NOT SENT: not assigned");
        assertNotEquals(desk, find(manager, "Desk"));
    }

    private static long find(long manager, String name) {
        for (int i = 0; i < DeviceManager.nGetCount(manager); ++i) {
            long device = DeviceManager.nGetDevice(manager, i);
            if (device != 0 && Device.nGetName(device).equals(name))
                return device;
        }
        throw new AssertionError("no device " + name);
    }

    private static int indexOf(long manager, long device) {
        for (int i = 0; i < DeviceManager.nGetCount(manager); ++i)
            if (DeviceManager.nGetDevice(manager, i) == device)
                return i;
        throw new AssertionError("not listed");
    }

    /** The output rate of the terminal as the kernel keeps it (TCGETS2, any rate). */
    private static int terminalRate(Path terminal) throws Exception {
        String script = "import fcntl, os, struct, sys\n"
                + "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)\n"
                + "line = fcntl.ioctl(fd, 0x802C542A, bytes(44))\n"
                + "print(struct.unpack_from('I', line, 40)[0])\n";
        Process python = new ProcessBuilder("/usr/bin/python3", "-c", script, terminal.toString())
                                 .redirectErrorStream(true).start();
        String output = new String(python.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, python.waitFor(), output);
        return Integer.parseInt(output.trim());
    }

    private byte[] readPeer(int count) throws Exception {
        byte[] bytes = new byte[count];
        int got = 0;
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(5);
        while (got < count && System.nanoTime() < deadline) {
            if (fromPeer.available() > 0)
                got += fromPeer.read(bytes, got, count - got);
            else
                Thread.sleep(10);
        }
        return Arrays.copyOf(bytes, got);
    }

    private static void waitForEvent(int type, String text) throws Exception {
        StringBuilder seen = new StringBuilder();
        waitFor(() -> Engine.drainEvents().stream().peek(e -> seen.append(e).append('\n'))
                        .anyMatch(e -> e.type() == type && e.text().equals(text)),
                "event " + type + " '" + text + "'");
    }

    private static void waitFor(BooleanSupplier condition, String what) throws Exception {
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(5);
        while (!condition.getAsBoolean()) {
            if (System.nanoTime() > deadline)
                throw new AssertionError("timed out waiting for " + what);
            Thread.sleep(10);
        }
    }
}
