package com.vorn.cv.jvmtest;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.ProjectJNI;
import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

/**
 * A private JACK server, a peer client written in Python and an engine in a JVM of its own
 * (JACK_DEFAULT_SERVER must be set before the library connects), for the tests that send MIDI
 * through the engine from outside. stopAll ends whatever was started, newest first.
 */
final class JackChildProcesses {
    /**
     * A peer with an output "keys:out" that sends each hexadecimal line of its standard input
     * as one message, and an input "keys-in:in" that prints what it receives as "IN " and the
     * bytes.
     */
    static final String ECHO_PEER = """
            import sys, rtmidi
            out = rtmidi.MidiOut(rtmidi.API_UNIX_JACK, name="keys")
            out.open_virtual_port("out")
            inp = rtmidi.MidiIn(rtmidi.API_UNIX_JACK, name="keys-in")
            def got(event, data):
                print("IN " + " ".join("%02X" % b for b in event[0]), flush=True)
            inp.set_callback(got)
            inp.open_virtual_port("in")
            print("ready", flush=True)
            for line in sys.stdin:
                data = bytes.fromhex(line.strip())
                if data:
                    out.send_message(list(data))
            """;

    /**
     * A project on the echo peer's ports (it reads keys:out, it plays to keys-in:in) with one
     * active preset; translators are its lines after the preset's own ("Name0=..." and so on).
     */
    static String echoPeerProject(String translators) {
        return "[Project]\nVersion=2\nDefaultInPorts=MIDA00010008keys:out\n"
                + "DefaultOutPorts=MIDA0001000Akeys-in:in\n"
                + "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n" + translators;
    }

    private Process jackd;
    private Process peer;
    private Process engine;
    private String server;

    /** In an engine's JVM: loads the library and starts the facade with its settings. */
    static void startFacade(String library) {
        System.load(library);
        CVHighLevel.nCreate(null);
        CVHighLevel.nInit();
        CVHighLevel.readSettings();
        CVHighLevel.start();
    }

    /** In an engine's JVM: startFacade, then runs the project or ends the JVM with status 3. */
    static void runEngine(String library, String project) {
        startFacade(library);
        if (!ProjectJNI.openProject(project) || !ProjectJNI.startProject())
            System.exit(3);
    }

    static boolean jackInstalled() {
        for (String folder : System.getenv("PATH").split(File.pathSeparator))
            if (Files.isExecutable(Path.of(folder, "jackd")))
                return true;
        return false;
    }

    /** Starts a JACK server of its own; its name is free when the server keeps running. */
    void startJackServer(String namePrefix) throws Exception {
        for (int slot = 0; slot < 4; ++slot) {
            String name = namePrefix + slot;
            ProcessBuilder builder = new ProcessBuilder("jackd", "-n", name, "-d", "dummy", "-r",
                    "48000", "-p", "256");
            builder.environment().put("JACK_NO_AUDIO_RESERVATION", "1");
            builder.redirectErrorStream(true).redirectOutput(ProcessBuilder.Redirect.DISCARD);
            jackd = builder.start();
            Process wait = new ProcessBuilder("jack_wait", "-s", name, "-w", "-t", "10")
                                   .redirectErrorStream(true)
                                   .redirectOutput(ProcessBuilder.Redirect.DISCARD)
                                   .start();
            if (wait.waitFor() == 0 && !jackd.waitFor(200, TimeUnit.MILLISECONDS)) {
                server = name; // another server of that name would have made ours end at once
                return;
            }
            jackd.destroy();
            jackd.waitFor();
        }
        throw new AssertionError("cannot start a private JACK server");
    }

    /** Starts the peer script on the server; its lines, once it has printed "ready". */
    LinkedBlockingQueue<String> startPeer(String script, String... args) throws Exception {
        String[] command = new String[3 + args.length];
        command[0] = "/usr/bin/python3";
        command[1] = "-c";
        command[2] = script;
        System.arraycopy(args, 0, command, 3, args.length);
        ProcessBuilder builder = new ProcessBuilder(command);
        builder.environment().put("JACK_DEFAULT_SERVER", server);
        builder.redirectErrorStream(true);
        peer = builder.start();
        LinkedBlockingQueue<String> lines = linesOf(peer);
        awaitLine(lines, "ready", 20);
        return lines;
    }

    /**
     * Starts main(library, project) of the child class in a JVM of its own with the home folder
     * given; its lines, once it has printed "ready".
     */
    LinkedBlockingQueue<String> startEngine(Class<?> child, Path home, Path project)
            throws Exception {
        String classPath = System.getProperty("corvane.jar") + File.pathSeparator
                + Path.of(child.getProtectionDomain().getCodeSource().getLocation().toURI());
        ProcessBuilder builder = new ProcessBuilder(
                Path.of(System.getProperty("java.home"), "bin", "java").toString(), "-Xcheck:jni",
                "-cp", classPath, child.getName(), System.getProperty("corvane.library"),
                project.toString());
        builder.environment().put("HOME", home.toString());
        builder.environment().put("JACK_DEFAULT_SERVER", server);
        builder.redirectErrorStream(true);
        engine = builder.start();
        LinkedBlockingQueue<String> lines = linesOf(engine);
        awaitLine(lines, "ready", 30);
        return lines;
    }

    Process peer() {
        return peer;
    }

    /** The private server's name (for JACK tools run by the test itself). */
    String server() {
        return server;
    }

    Process engine() {
        return engine;
    }

    void stopAll() throws InterruptedException {
        for (Process process : new Process[] {engine, peer, jackd}) {
            if (process != null) {
                process.destroy();
                process.waitFor(10, TimeUnit.SECONDS);
            }
        }
    }

    /** The lines a process prints, read as they come. */
    static LinkedBlockingQueue<String> linesOf(Process process) {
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

    static void awaitLine(LinkedBlockingQueue<String> lines, String wanted, int seconds)
            throws InterruptedException {
        long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(seconds);
        StringBuilder seen = new StringBuilder();
        for (long left; (left = end - System.nanoTime()) > 0;) {
            String line = lines.poll(left, TimeUnit.NANOSECONDS);
            if (line == null)
                break;
            if (line.equals(wanted))
                return;
            seen.append(line).append('\n');
        }
        throw new AssertionError("no line '" + wanted + "' in:\n" + seen);
    }
}
