package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.PresetJNI;
import com.vorn.cv.jni.ProjectJNI;
import com.vorn.cv.jni.RulesJNI;

import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

/**
 * A JVM thread edits the project while notes go through its engine over a private JACK server:
 * every note comes back once, in order.
 */
class EditWhileMidiFlowsTest {
    /** The engine's JVM: runs the project, then edits it until its input closes. */
    public static final class Child {
        public static void main(String[] args) throws Exception {
            JackChildProcesses.runEngine(args[0], args[1]);
            System.out.println("ready");
            AtomicInteger edits = new AtomicInteger();
            Thread editor = new Thread(() -> {
                for (int i = 0; !Thread.currentThread().isInterrupted(); ++i) {
                    int presets = PresetJNI.getPresetCount();
                    int other = 1 + i % Math.max(1, presets - 1);
                    switch (i % 5) {
                        case 0 -> CVHighLevel.addPreset(1, "p" + i);
                        case 1 -> CVHighLevel.nCreateSpecialTranslation(other,
                                CVHighLevel.addTranslator(other, -1, "t"), true, 1);
                        case 2 -> RulesJNI.parseCode(0, 0, i % 2 == 0 ? "ga=ga+1" : "gb=2");
                        case 3 -> CVHighLevel.movePreset(other, presets - 1);
                        default -> {
                            if (presets > 4)
                                CVHighLevel.deletePreset(other);
                        }
                    }
                    edits.incrementAndGet();
                    try {
                        Thread.sleep(0, 200_000);
                    } catch (InterruptedException stop) {
                        return;
                    }
                }
            }, "editor");
            editor.start();
            while (System.in.read() >= 0) {
                // runs until the parent closes the pipe
            }
            editor.interrupt();
            editor.join();
            System.out.println("edits " + edits.get());
            CVHighLevel.delete();
            System.exit(0);
        }
    }

    private final JackChildProcesses processes = new JackChildProcesses();

    @AfterEach
    void stopAll() throws InterruptedException {
        processes.stopAll();
    }

    private static String note(int n) {
        return String.format("90 %02X %02X", n / 127, n % 127 + 1);
    }

    @Test
    void everyNoteComesBackOnceWhileTheProjectIsEdited() throws Exception {
        assumeTrue(JackChildProcesses.jackInstalled(), "JACK is not installed");
        processes.startJackServer("corvane-edit-");
        LinkedBlockingQueue<String> peerLines = processes.startPeer(JackChildProcesses.ECHO_PEER);

        Path home = Files.createDirectories(Engine.home().resolve("edit-midi"));
        Path project = home.resolve("echo.crvp");
        Files.writeString(project, JackChildProcesses.echoPeerProject(
                        "Name0=echo\nIncoming0=MID190ppqq\nOutgoing0=MID190ppqq\n"
                        + "Options0=Actv01Stop00OutO00\n"),
                StandardCharsets.UTF_8);
        LinkedBlockingQueue<String> engineLines = processes.startEngine(Child.class, home, project);

        // Until the engine has connected both ports a note goes nowhere: probe until one echoes.
        Writer toPeer = new OutputStreamWriter(processes.peer().getOutputStream(), StandardCharsets.UTF_8);
        boolean connected = false;
        for (int attempt = 0; attempt < 80 && !connected; ++attempt) {
            toPeer.write("90 7F 7F\n");
            toPeer.flush();
            String line = peerLines.poll(250, TimeUnit.MILLISECONDS);
            connected = line != null && line.startsWith("IN ");
        }
        assertTrue(connected, "no echo");
        Thread.sleep(300);
        peerLines.clear();

        final int notes = 300;
        List<String> expected = new ArrayList<>();
        for (int n = 0; n < notes; ++n) {
            toPeer.write(note(n) + "\n");
            toPeer.flush();
            expected.add("IN " + note(n));
            Thread.sleep(1);
        }
        List<String> received = new ArrayList<>();
        long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(20);
        while (received.size() < notes && System.nanoTime() < end) {
            String line = peerLines.poll(200, TimeUnit.MILLISECONDS);
            if (line != null && line.startsWith("IN "))
                received.add(line);
        }
        Thread.sleep(200); // a doubled note would arrive now
        for (String line; (line = peerLines.poll()) != null;)
            if (line.startsWith("IN "))
                received.add(line);
        assertEquals(expected, received);

        processes.engine().getOutputStream().close();
        assertTrue(processes.engine().waitFor(30, TimeUnit.SECONDS));
        // An edit that failed would have ended the editing thread early.
        int edits = -1;
        for (String line; (line = engineLines.poll(1, TimeUnit.SECONDS)) != null;)
            if (line.startsWith("edits "))
                edits = Integer.parseInt(line.substring(6));
        assertTrue(edits > 100, "edits: " + edits);
        assertEquals(0, processes.engine().exitValue());
    }
}
