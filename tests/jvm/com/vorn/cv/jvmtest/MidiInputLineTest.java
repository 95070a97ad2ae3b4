package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.GUIEvents;
import com.vorn.cv.jni.ProjectJNI;

import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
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
 * MIDI arriving on a real port reaches the front end as a type-10 line: a private JACK server, a
 * peer client that sends, and a JVM of its own (JACK_DEFAULT_SERVER must be set before the
 * library connects) whose engine opens the peer's port for its project.
 */
class MidiInputLineTest {
    /** The engine's JVM: prints "ready" once its project runs, then each type-10 event. */
    public static final class Child {
        public static void main(String[] args) throws Exception {
            System.load(args[0]);
            CVHighLevel.nCreate(null);
            CVHighLevel.nInit();
            CVHighLevel.readSettings();
            CVHighLevel.start();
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

    private Process jackd;
    private Process peer;
    private Process engine;

    @AfterEach
    void stopAll() throws InterruptedException {
        for (Process process : new Process[] {engine, peer, jackd}) {
            if (process != null) {
                process.destroy();
                process.waitFor(10, TimeUnit.SECONDS);
            }
        }
    }

    private static boolean onPath(String program) {
        for (String folder : System.getenv("PATH").split(File.pathSeparator))
            if (Files.isExecutable(Path.of(folder, program)))
                return true;
        return false;
    }

    /** The lines a process prints, read as they come. */
    private static LinkedBlockingQueue<String> linesOf(Process process) {
        LinkedBlockingQueue<String> lines = new LinkedBlockingQueue<>();
        Thread reader = new Thread(() -> {
            try (BufferedReader in = new BufferedReader(
                         new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
                for (String line; (line = in.readLine()) != null;)
                    lines.add(line);
            } catch (IOException ended) {
                // the process went
            }
        });
        reader.setDaemon(true);
        reader.start();
        return lines;
    }

    private static String awaitLine(LinkedBlockingQueue<String> lines, String prefix, int seconds)
            throws InterruptedException {
        long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(seconds);
        StringBuilder seen = new StringBuilder();
        for (long left; (left = end - System.nanoTime()) > 0;) {
            String line = lines.poll(left, TimeUnit.NANOSECONDS);
            if (line == null)
                break;
            if (line.startsWith(prefix))
                return line;
            seen.append(line).append('\n');
        }
        throw new AssertionError("no line starting with '" + prefix + "' in:\n" + seen);
    }

    /** A JACK server of its own; its name is free when the server keeps running. */
    private String startJackServer() throws Exception {
        for (int slot = 0; slot < 4; ++slot) {
            String name = "corvane-jvm-" + slot;
            ProcessBuilder server = new ProcessBuilder("jackd", "-n", name, "-d", "dummy", "-r",
                    "48000", "-p", "256");
            server.environment().put("JACK_NO_AUDIO_RESERVATION", "1");
            server.redirectErrorStream(true).redirectOutput(ProcessBuilder.Redirect.DISCARD);
            jackd = server.start();
            Process wait = new ProcessBuilder("jack_wait", "-s", name, "-w", "-t", "10")
                                   .redirectErrorStream(true)
                                   .redirectOutput(ProcessBuilder.Redirect.DISCARD)
                                   .start();
            if (wait.waitFor() == 0 && !jackd.waitFor(200, TimeUnit.MILLISECONDS))
                return name; // another server of that name would have made ours end at once
            jackd.destroy();
            jackd.waitFor();
        }
        throw new AssertionError("cannot start a private JACK server");
    }

    @Test
    void aNoteFromAPortArrivesAsAStampedType10Line() throws Exception {
        assumeTrue(onPath("jackd"), "JACK is not installed");
        String server = startJackServer();

        ProcessBuilder peerBuilder = new ProcessBuilder("/usr/bin/python3", "-c", PEER, "keys");
        peerBuilder.environment().put("JACK_DEFAULT_SERVER", server);
        peerBuilder.redirectErrorStream(true);
        peer = peerBuilder.start();
        LinkedBlockingQueue<String> peerLines = linesOf(peer);
        awaitLine(peerLines, "ready", 20);

        Path home = Files.createDirectories(Engine.home().resolve("midi"));
        Path project = home.resolve("keys.crvp");
        Files.writeString(project, "[Project]\nVersion=2\nDefaultInPorts=MIDA00010008keys:out\n"
                        + "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n",
                StandardCharsets.UTF_8);
        String classPath = System.getProperty("corvane.jar") + File.pathSeparator
                + Path.of(Child.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        ProcessBuilder engineBuilder = new ProcessBuilder(
                Path.of(System.getProperty("java.home"), "bin", "java").toString(), "-Xcheck:jni",
                "-cp", classPath, Child.class.getName(), System.getProperty("corvane.library"),
                project.toString());
        engineBuilder.environment().put("HOME", home.toString());
        engineBuilder.environment().put("JACK_DEFAULT_SERVER", server);
        engineBuilder.redirectErrorStream(true);
        engine = engineBuilder.start();
        LinkedBlockingQueue<String> engineLines = linesOf(engine);
        awaitLine(engineLines, "ready", 30);

        // Until the engine has connected to the peer, a note goes nowhere: send until one lands.
        Writer toPeer = new OutputStreamWriter(peer.getOutputStream(), StandardCharsets.UTF_8);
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
        assertTrue(engine.waitFor(30, TimeUnit.SECONDS));
        assertEquals(0, engine.exitValue());
    }
}
