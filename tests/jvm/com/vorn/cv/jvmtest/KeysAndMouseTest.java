package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.GUIEvents;
import com.vorn.cv.jni.ProjectJNI;
import com.vorn.cv.jni.TTransKeyAction;
import com.vorn.cv.jni.TTransMouseAction;
import com.vorn.cv.jni.TTransMsg;

import java.io.BufferedReader;
import java.io.File;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * Keystroke and mouse actions created, read and changed through the exports (this JVM has no
 * display), and keys typed on a private X server recorded into a keystroke action by an engine
 * in a JVM of its own (DISPLAY must be set before the library connects).
 */
class KeysAndMouseTest {
    static {
        Engine.load();
    }

    private static final int TEXT = 0, PHYSICAL = 1, DOWN_ONLY = 2;
    private static final int POSITION = 1, CLICK = 2;
    private static final int CHARACTER = 0x1000000;

    @Test
    void actionsAreCreatedReadAndChangedAndBadInputIsRefused() throws Exception {
        CVHighLevel.nCreate(null);
        CVHighLevel.nInit();
        Path project = Engine.writeProject("keys.crvp", "P", "a", "b");
        assertTrue(ProjectJNI.openProject(project.toString()));

        // A keystroke action: Ctrl(A), then changed in place into a repeating key down.
        assertEquals("Physical Keys: Ctrl(A)", CVHighLevel.nCreateKeyTranslation(0, 0, false,
                new int[] {0x011, 0x041, 0x241, 0x211}, PHYSICAL, false, 500, 33));
        long key = TTransKeyAction.nInit(0, 0, false);
        assertNotEquals(0, key);
        assertEquals(PHYSICAL, TTransKeyAction.nGetKeyType(key));
        assertEquals("Ctrl(A)", TTransKeyAction.nGetKeyStroke(key));
        TTransKeyAction.nSetWindowsTargetWindow(key, "/XTerm|build log");
        assertEquals("/XTerm|build log", TTransKeyAction.nGetWindowsTargetWindow(key));
        assertEquals("Key down: F1 (injected) [repeat delay 250ms, speed 20 c/s]",
                CVHighLevel.nCreateKeyTranslation(0, 0, false, new int[] {0x070, 0x270},
                        DOWN_ONLY, true, 250, 20));
        assertEquals(DOWN_ONLY, TTransKeyAction.nGetKeyType(key)); // the same action
        assertEquals("F1", TTransKeyAction.nGetKeyStroke(key));
        assertTrue(TTransKeyAction.nGetRepeatEnabled(key));
        assertEquals(250, TTransKeyAction.nGetRepeatDelay(key));
        assertEquals(20, TTransKeyAction.nGetRepeatSpeed(key));
        assertEquals(500, TTransKeyAction.nGetDefaultKeyRepeatInitialDelay());
        assertEquals(33, TTransKeyAction.nGetDefaultKeyRepeatSpeed());
        assertEquals("Key down: Esc (injected) [repeat delay 250ms, speed 20 c/s]",
                CVHighLevel.addSpecialKey(0, 0, false, "esc"));
        assertEquals("Esc", TTransKeyAction.nGetKeyStroke(key));
        List<String> special = Arrays.asList(CVHighLevel.getSpecialKeys());
        assertTrue(special.containsAll(List.of("Esc", "F1", "Num Enter")), special.toString());
        assertFalse(special.contains("Space"));

        // A mouse action in translator 1.
        TTransMouseAction.nCreateTranslation(0, 1, false, POSITION, false, 100, true, 7, 0, false,
                10);
        long mouse = TTransMouseAction.nInit(0, 1, false);
        assertEquals(POSITION, TTransMouseAction.nGetActionType(mouse));
        assertFalse(TTransMouseAction.nVarOrNumberIsVar(mouse, 0));
        assertEquals(100, TTransMouseAction.nVarOrNumberValue(mouse, 0));
        assertTrue(TTransMouseAction.nVarOrNumberIsVar(mouse, 1));
        assertEquals(7, TTransMouseAction.nVarOrNumberValue(mouse, 1));
        assertEquals(10, TTransMouseAction.nVarOrNumberValue(mouse, 2));
        assertEquals(0, TTransMouseAction.nVarOrNumberValue(mouse, 3));
        TTransMouseAction.nCreateTranslation(0, 1, false, CLICK, true, -1, true, -1, 4, false, 10);
        assertEquals(CLICK, TTransMouseAction.nGetActionType(mouse)); // changed in place
        assertEquals(4, TTransMouseAction.nGetButtonIndex(mouse));
        TTransMouseAction.nSetWindowsTargetWindow(mouse, "/Foo[1]");
        assertEquals("/Foo[1]", TTransMouseAction.nGetWindowsTargetWindow(mouse));
        assertEquals("Button 5 mouse button click",
                TTransMsg.nGetOutDisplayString(TTransMsg.nInit(0, 1)));

        // Bad input: the messages, nothing crashes; a bad key type still gives a Text action.
        Object[][] refused = {
            {(Executable) () -> CVHighLevel.nCreateKeyTranslation(0, 0, false, new int[] {0x041},
                     -1, false, 500, 33),
                "Internal Error: invalid key action type: -1"},
            {(Executable) () -> CVHighLevel.nCreateKeyTranslation(0, 0, false, new int[] {-5}, 1,
                     false, 500, 33),
                "Invalid key data: -5"},
            {(Executable) () -> CVHighLevel.addSpecialKey(0, 0, false, "Nope"),
                "Unknown key name: 'Nope'"},
            {(Executable) () -> CVHighLevel.clearKeyTranslation(0, 1, false),
                "internal error: Not a key action [clearKeyTranslation]"},
            {(Executable) () -> CVHighLevel.removeLastKeySequence(0, 1, false),
                "internal error: Not a key action [removeLastKeySequence]"},
            {(Executable) () -> TTransMouseAction.nCreateTranslation(0, 1, false, CLICK, false, 0,
                     false, 0, 16, false, 10),
                "corrupt mouse event"},
            {(Executable) () -> TTransMouseAction.nCreateTranslation(0, 1, false, 7, false, 0,
                     false, 0, 0, false, 10),
                "corrupt mouse event"},
            {(Executable) () -> TTransKeyAction.nInit(0, 1, false),
                "internal error: 0.1: TransAction of type 2 requested, but got type 3!"},
        };
        for (Object[] item : refused)
            assertEquals(item[1], assertThrows(Exception.class, (Executable) item[0]).getMessage());
        assertEquals(TEXT, TTransKeyAction.nGetKeyType(key));
        assertEquals("A", TTransKeyAction.nGetKeyStroke(key));
        assertEquals(4, TTransMouseAction.nGetButtonIndex(mouse));
        assertEquals(CLICK, TTransMouseAction.nGetActionType(mouse));

        // Typed characters, and stale or empty handles read as the defaults.
        assertEquals("Text: H i (injected)", CVHighLevel.nCreateKeyTranslation(0, 0, false,
                new int[] {CHARACTER | 'H', CHARACTER | 'i'}, TEXT, false, 500, 33));
        TTransMouseAction.nCreateTranslation(0, 0, false, POSITION, false, 1, false, 2, 0, false,
                10);
        for (long stale : new long[] {key, 0}) {
            assertEquals(0, TTransKeyAction.nGetKeyType(stale));
            assertFalse(TTransKeyAction.nGetRepeatEnabled(stale));
            assertEquals(1000, TTransKeyAction.nGetRepeatDelay(stale));
            assertEquals(1000, TTransKeyAction.nGetRepeatSpeed(stale));
            assertEquals("", TTransKeyAction.nGetKeyStroke(stale));
        }

        // Saved and read again.
        Path saved = Engine.home().resolve("keys-saved.crvp");
        assertTrue(ProjectJNI.saveProject(saved.toString()));
        String file = Files.readString(saved);
        assertTrue(file.contains("Outgoing1=Mse3"), file);
        assertTrue(file.contains("Outgoing0=Mse10100010002"), file);

        // Without a display: no window and no recording, and no crash.
        assertEquals(-1, CVHighLevel.identifyTargetWindow("/XTerm"));
        assertEquals(-1, CVHighLevel.identifyTargetWindow("XTerm"));
        CVHighLevel.nCreateKeyTranslation(0, 0, false, new int[0], PHYSICAL, false, 500, 33);
        assertFalse(TTransKeyAction.nStartCapture(TTransKeyAction.nInit(0, 0, false)));
        TTransKeyAction.nStopCapture(TTransKeyAction.nInit(0, 0, false));
        CVHighLevel.setSuppressKeyInWhenActive(false);
        CVHighLevel.setSuppressKeyOutWhenActive(false);
        CVHighLevel.setApplicationActive(false);
        CVHighLevel.delete();
        assertEquals(0, TTransKeyAction.nInit(0, 0, false));
    }

    /**
     * The engine's JVM: records into translator 0's keystroke action, prints "ready", then on
     * each line from the test the keys recorded so far (waiting until there are as many as the
     * line names) and how many type-2 events came; "stop" ends the recording first.
     */
    public static final class Child {
        public static void main(String[] args) throws Exception {
            System.load(args[0]);
            CVHighLevel.nCreate(null);
            CVHighLevel.nInit();
            if (!ProjectJNI.openProject(args[1]) || !GUIEvents.setEventTypeEnabled(2, true))
                System.exit(3);
            CVHighLevel.nCreateKeyTranslation(0, 0, false, new int[0], PHYSICAL, false, 500, 33);
            long key = TTransKeyAction.nInit(0, 0, false);
            if (!TTransKeyAction.nStartCapture(key))
                System.exit(4);
            System.out.println("ready");
            BufferedReader in = new BufferedReader(
                    new InputStreamReader(System.in, StandardCharsets.UTF_8));
            int frontRequests = 0;
            for (String line; (line = in.readLine()) != null;) {
                if (line.equals("stop")) {
                    TTransKeyAction.nStopCapture(key);
                    System.out.println("stopped");
                    continue;
                }
                int wanted = Integer.parseInt(line);
                long end = System.currentTimeMillis() + 10000;
                String keys = TTransKeyAction.nGetKeyStroke(key);
                while (keys.split(" ").length < wanted && System.currentTimeMillis() < end) {
                    Thread.sleep(10);
                    keys = TTransKeyAction.nGetKeyStroke(key);
                }
                Thread.sleep(300); // whatever else would come
                int[] fields = new int[6];
                while (GUIEvents.getLogEvent(fields) != null)
                    frontRequests += fields[0] == 2 && fields[1] == 0 ? 1 : 0;
                System.out.println(TTransKeyAction.nGetKeyStroke(key) + "|" + frontRequests);
            }
            CVHighLevel.delete();
            System.exit(0);
        }
    }

    @Test
    void theRecorderCapturesThreeKeysTypedOnTheDisplay() throws Exception {
        XvfbDisplay display = new XvfbDisplay();
        Process engine = null;
        try {
            display.start();
            Path home = Files.createDirectories(Engine.home().resolve("recorder"));
            Path project = Engine.writeProject("recorder/keys.crvp", "P", "t");
            Path tests = Path.of(
                    Child.class.getProtectionDomain().getCodeSource().getLocation().toURI());
            String classPath = System.getProperty("corvane.jar") + File.pathSeparator + tests;
            ProcessBuilder builder = new ProcessBuilder(
                    Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                    "-Xcheck:jni", "-cp", classPath, Child.class.getName(),
                    System.getProperty("corvane.library"), project.toString());
            builder.environment().put("HOME", home.toString());
            builder.environment().put("DISPLAY", display.name());
            builder.redirectErrorStream(true);
            engine = builder.start();
            LinkedBlockingQueue<String> lines = JackChildProcesses.linesOf(engine);
            JackChildProcesses.awaitLine(lines, "ready", 30);
            Writer toEngine =
                    new OutputStreamWriter(engine.getOutputStream(), StandardCharsets.UTF_8);

            assertEquals(0, display.run("xdotool", "key", "--delay", "30", "a", "b", "c"));
            toEngine.write("3\n");
            toEngine.flush();
            assertEquals("A B C|6", next(lines), "three presses and releases, each announced");

            toEngine.write("stop\n");
            toEngine.flush();
            assertEquals("stopped", next(lines));
            assertEquals(0, display.run("xdotool", "key", "d"));
            toEngine.write("3\n");
            toEngine.close(); // the child deletes the engine and ends
            assertEquals("A B C|6", next(lines), "nothing recorded after the stop");
            assertTrue(engine.waitFor(30, TimeUnit.SECONDS));
            assertEquals(0, engine.exitValue());
        } finally {
            if (engine != null) {
                engine.destroy();
                engine.waitFor(10, TimeUnit.SECONDS);
            }
            display.stop();
        }
    }

    private static String next(LinkedBlockingQueue<String> lines) throws InterruptedException {
        String line = lines.poll(30, TimeUnit.SECONDS);
        assertTrue(line != null, "the engine's JVM said nothing");
        return line;
    }
}
