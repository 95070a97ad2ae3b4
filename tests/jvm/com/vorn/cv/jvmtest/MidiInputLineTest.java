package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.GUIEvents;
import com.vorn.cv.jni.ProjectJNI;

import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

/**
 * MIDI arriving on a real port reaches the front end as a type-10 line: a private JACK server, a
 * peer client that sends, and a JVM of its own (JACK_DEFAULT_SERVER must be set before the
 * library connects) whose engine opens the peer's port for its project.
 */
class MidiInputLineTest {
    /** The engine's JVM: prints "ready" once its project runs, then each type-10 event. */
    public static final class Child {
        public static void main(String[] args) throws Exception {
            JackChildProcesses.startFacade(args[0]);
            GUIEvents.setLogTimeStamps(true);
            if (!GUIEvents.setEventTypeEnabled(10, true) || !ProjectJNI.openProject(args[1])
                    || !ProjectJNI.startProject())
                System.exit(3);
            System.out.println("ready");
            int[] fields = new int[6];
            long end = System.currentTimeMillis() + 20000;
            while (System.currentTimeMillis() < end) {
                String text = GUIEvents.getLogEvent(fields);
                if (text == null) {
                    Thread.sleep(5);
                } else if (fields[0] == 10) {
                    System.out.println("EVENT " + fields[0] + " " + fields[1] + " " + fields[4]
                            + " " + text);
                    CVHighLevel.delete();
                    System.exit(0);
                }
            }
            System.exit(4);
        }
    }

    private static final String PEER = """
            import sys, rtmidi
            out = rtmidi.MidiOut(rtmidi.API_UNIX_JACK, name=sys.argv[1])
            out.open_virtual_port("out")
            print("ready", flush=True)
            for line in sys.stdin:
                data = bytes.fromhex(line.strip())
                if data:
                    out.send_message(list(data))
            """;

    private final JackChildProcesses processes = new JackChildProcesses();

    @AfterEach
    void stopAll() throws InterruptedException {
        processes.stopAll();
    }

    @Test
    void aNoteFromAPortArrivesAsAStampedType10Line() throws Exception {
        assumeTrue(JackChildProcesses.jackInstalled(), "JACK is not installed");
        processes.startJackServer("corvane-jvm-");
        processes.startPeer(PEER, "keys");

        Path home = Files.createDirectories(Engine.home().resolve("midi"));
        Path project = home.resolve("keys.crvp");
        Files.writeString(project, "[Project]\nVersion=2\nDefaultInPorts=MIDA00010008keys:out\n"
                        + "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n",
                StandardCharsets.UTF_8);
        LinkedBlockingQueue<String> engineLines = processes.startEngine(Child.class, home, project);

        // Until the engine has connected to the peer, a note goes nowhere: send until one lands.
        Writer toPeer = new OutputStreamWriter(processes.peer().getOutputStream(), StandardCharsets.UTF_8);
        String event = null;
        for (int attempt = 0; attempt < 40 && event == null; ++attempt) {
            toPeer.write("90 3C 7F\n");
            toPeer.flush();
            event = engineLines.poll(250, TimeUnit.MILLISECONDS);
            while (event != null && !event.startsWith("EVENT"))
                event = engineLines.poll(250, TimeUnit.MILLISECONDS);
        }
        assertTrue(event != null, "no type-10 event");
        String[] parts = event.split(" ", 5); // EVENT type value1 value4 text
        assertEquals("10", parts[1]);
        assertTrue(Integer.parseInt(parts[3]) > 0, "time stamp: " + event);
        assertEquals("90 3C 7F", parts[4]);
        assertTrue(processes.engine().waitFor(30, TimeUnit.SECONDS));
        assertEquals(0, processes.engine().exitValue());
    }
}
