package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.GUIEvents;
import com.vorn.cv.jni.ProjectJNI;
import com.vorn.cv.jni.TTransMidiAction;

import java.io.BufferedReader;
import java.io.InputStreamReader;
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
 * MIDI learn: the editor starts the capture, a peer sends B0 07 64 into the engine's port, the
 * captured action is announced as a type-25 record, reads as a Control Change on channel 0,
 * controller 7, value 100, and applied to a translator it makes that translator answer it live.
 */
class MidiLearnTest {
    /** The engine's JVM: captures, reports what it captured, applies it on "apply". */
    public static final class Child {
        public static void main(String[] args) throws Exception {
            JackChildProcesses.runEngine(args[0], args[1]);
            TTransMidiAction.nStartCapture();
            System.out.println("ready");
            int[] fields = new int[6];
            long handle = 0;
            for (long end = System.currentTimeMillis() + 20000;
                    handle == 0 && System.currentTimeMillis() < end;) {
                String text = GUIEvents.getLogEvent(fields);
                if (text == null)
                    Thread.sleep(5);
                else if (fields[0] == 25 && fields[4] == 1)
                    handle = fields[3];
                if (handle != 0)
                    System.out.println("DESCRIPTION " + text);
            }
            if (handle == 0)
                System.exit(4);
            TTransMidiAction.nStopCapture();
            System.out.println("CAPTURED " + TTransMidiAction.nGetType(handle) + " "
                    + TTransMidiAction.nGetSimpleType(handle) + " "
                    + TTransMidiAction.nGetSimpleChannel(handle) + " "
                    + TTransMidiAction.nGetSimpleValue1(handle) + " "
                    + TTransMidiAction.nGetSimpleValue2(handle) + " "
                    + TTransMidiAction.nGetSimpleFlags(handle));
            BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
            for (String line; (line = in.readLine()) != null;) {
                if (line.equals("apply")) {
                    boolean applied = TTransMidiAction.nApplyMIDI(handle, 0, 0, true);
                    long incoming = TTransMidiAction.nInit(0, 0, true);
                    System.out.println("APPLIED " + applied + " "
                            + TTransMidiAction.nGetSimpleType(incoming) + " "
                            + TTransMidiAction.nGetSimpleValue1(incoming));
                }
            }
            TTransMidiAction.nCloseCapture();
            System.out.println("removed " + TTransMidiAction.nGetSimpleType(handle));
            CVHighLevel.delete();
            System.exit(0);
        }
    }

    private final JackChildProcesses processes = new JackChildProcesses();

    @AfterEach
    void stopAll() throws InterruptedException {
        processes.stopAll();
    }

    /** The first line with that prefix; the lines passed over when none comes. */
    private static String awaitPrefix(LinkedBlockingQueue<String> lines, String prefix)
            throws InterruptedException {
        StringBuilder seen = new StringBuilder();
        for (long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(10); System.nanoTime() < end;) {
            String line = lines.poll(100, TimeUnit.MILLISECONDS);
            if (line != null && line.startsWith(prefix))
                return line;
            if (line != null)
                seen.append(line).append('\n');
        }
        return "none in:\n" + seen;
    }

    @Test
    void aCapturedControlChangeAppliedToATranslatorTranslatesLive() throws Exception {
        assumeTrue(JackChildProcesses.jackInstalled(), "JACK is not installed");
        processes.startJackServer("corvane-learn-");
        LinkedBlockingQueue<String> peerLines = processes.startPeer(JackChildProcesses.ECHO_PEER);

        Path home = Files.createDirectories(Engine.home().resolve("learn"));
        Path project = home.resolve("learn.crvp");
        // The translator answers a note at first; what it is taught is the controller.
        Files.writeString(project, JackChildProcesses.echoPeerProject(
                        "Name0=taught\nIncoming0=MID1903C40\nOutgoing0=MID1B00A7F\n"
                        + "Options0=Actv01Stop00OutO00\n"),
                StandardCharsets.UTF_8);
        LinkedBlockingQueue<String> engineLines = processes.startEngine(Child.class, home, project);
        Writer toPeer = new OutputStreamWriter(processes.peer().getOutputStream(), StandardCharsets.UTF_8);
        Writer toEngine = new OutputStreamWriter(processes.engine().getOutputStream(), StandardCharsets.UTF_8);

        // Until the engine has connected to the peer a message goes nowhere: send until one is
        // captured.
        String description = null;
        for (int attempt = 0; attempt < 40 && description == null; ++attempt) {
            toPeer.write("B0 07 64\n");
            toPeer.flush();
            description = engineLines.poll(250, TimeUnit.MILLISECONDS);
            while (description != null && !description.startsWith("DESCRIPTION "))
                description = engineLines.poll(250, TimeUnit.MILLISECONDS);
        }
        assertEquals("DESCRIPTION Control Change on ch. 1 with CC#:7 (0x07) and value:100 (0x64)",
                description);
        // simple message, type 4, channel 0, controller 7, value 100, numbers only
        assertEquals("CAPTURED 1 4 0 7 100 0", awaitPrefix(engineLines, "CAPTURED "));
        Thread.sleep(300);
        assertTrue(peerLines.stream().noneMatch(line -> line.startsWith("IN ")),
                "translated before it was taught: " + peerLines);

        toEngine.write("apply\n");
        toEngine.flush();
        assertEquals("APPLIED true 4 7", awaitPrefix(engineLines, "APPLIED "));
        toPeer.write("B0 07 64\n");
        toPeer.flush();
        assertEquals("IN B0 0A 7F", awaitPrefix(peerLines, "IN "));

        toEngine.close();
        // closing the capture discards the captured action: its handle finds nothing
        assertEquals("removed -2", awaitPrefix(engineLines, "removed "));
        assertTrue(processes.engine().waitFor(30, TimeUnit.SECONDS));
        assertEquals(0, processes.engine().exitValue());
    }
}
