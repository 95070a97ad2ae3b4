package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.MIDI;
import com.vorn.cv.jni.ProjectJNI;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

/**
 * Aliases, routes and the virtual port count edited from Java change what the JACK server lists
 * and where MIDI flows, and the project and settings files keep them.
 */
class MidiPortsEditingTest {
    /** The engine's JVM: carries out one command a line, answering each with one line. */
    public static final class Child {
        public static void main(String[] args) throws Exception {
            JackChildProcesses.runEngine(args[0], args[1]);
            System.out.println("ready");
            BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
            for (String line; (line = in.readLine()) != null;) {
                String[] words = line.split(" ");
                switch (words[0]) {
                    case "route" -> {
                        // a user alias of the peer's output, routed to the peer's input
                        MIDI.Alias pads = (MIDI.Alias) MIDI.nGetAliasByName("Pads", 1, true);
                        boolean bound = MIDI.nSetAliasDev(pads.index(), "keys:out");
                        MIDI.Alias out = (MIDI.Alias) MIDI.nGetAliasByName("keys-in:in", 2, true);
                        MIDI.nCreateRoute(pads.index(), out.index());
                        MIDI.Route route = (MIDI.Route) MIDI.nGetRoute(0);
                        System.out.println("ROUTE " + bound + " " + MIDI.nGetRouteCount() + " "
                                + (route.fromAlias() == pads.index()) + " "
                                + (route.toAlias() == out.index()));
                    }
                    case "rename" -> {
                        MIDI.Alias pads = (MIDI.Alias) MIDI.nGetAliasByName("Pads", 1, false);
                        System.out.println("RENAMED " + MIDI.nRenameAlias(pads.index(), "Drums")
                                + " " + MIDI.midiAliasExists("Drums", true, true));
                    }
                    case "unroute" -> {
                        MIDI.nModifyRoute(0, -1, -1);
                        System.out.println("UNROUTED " + MIDI.nGetRouteCount());
                    }
                    case "vmidi" -> {
                        MIDI.setVirtualMidiPortCount(Integer.parseInt(words[1]), false);
                        System.out.println("VMIDI " + MIDI.getVirtualMidiPortCount() + " "
                                + MIDI.isVirtualMidiDriverInstalled());
                    }
                    case "save" -> System.out.println("SAVED " + ProjectJNI.saveProject(args[1])
                            + " " + CVHighLevel.saveSettings(true) + " "
                            + CVHighLevel.getSettingsFilenameForWriting());
                    default -> System.out.println("unknown " + line);
                }
            }
            CVHighLevel.delete();
            System.exit(0);
        }
    }

    private final JackChildProcesses processes = new JackChildProcesses();
    private LinkedBlockingQueue<String> engineLines;
    private Writer toEngine;

    @AfterEach
    void stopAll() throws InterruptedException {
        processes.stopAll();
    }

    /** Sends a command to the engine; its answer line. */
    private String command(String line, String answer) throws Exception {
        toEngine.write(line + "\n");
        toEngine.flush();
        StringBuilder seen = new StringBuilder();
        for (long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(15); System.nanoTime() < end;) {
            String next = engineLines.poll(100, TimeUnit.MILLISECONDS);
            if (next != null && next.startsWith(answer))
                return next;
            if (next != null)
                seen.append(next).append('\n');
        }
        return "no answer in:\n" + seen;
    }

    /** The engine's virtual ports as jack_lsp lists them. */
    private List<String> virtualPorts() throws Exception {
        ProcessBuilder builder =
                new ProcessBuilder("jack_lsp", "-s", processes.server()).redirectErrorStream(true);
        // A sanitizer build preloads its runtime into the JVM, and children inherit it: jack_lsp
        // then stops at an overflow of its own instead of listing.
        builder.environment().remove("LD_PRELOAD");
        Process lsp = builder.start();
        List<String> ports = new ArrayList<>();
        try (BufferedReader in = new BufferedReader(
                     new InputStreamReader(lsp.getInputStream(), StandardCharsets.UTF_8))) {
            for (String line; (line = in.readLine()) != null;)
                if (line.startsWith("Corvane:Vorn Corvane "))
                    ports.add(line);
        }
        lsp.waitFor();
        return ports;
    }

    /** Whether a note sent by the peer comes back to it within a second. */
    private static boolean echoes(Writer toPeer, LinkedBlockingQueue<String> peerLines, String note)
            throws Exception {
        peerLines.clear();
        toPeer.write(note + "\n");
        toPeer.flush();
        String line = peerLines.poll(1, TimeUnit.SECONDS);
        return line != null && line.equals("IN " + note);
    }

    @Test
    void routesAliasesAndVirtualPortsFollowTheEditsAndAreSaved() throws Exception {
        assumeTrue(JackChildProcesses.jackInstalled(), "JACK is not installed");
        processes.startJackServer("corvane-ports-");
        LinkedBlockingQueue<String> peerLines = processes.startPeer(JackChildProcesses.ECHO_PEER);
        Path home = Files.createDirectories(Engine.home().resolve("ports-editing"));
        Path project = home.resolve("thru.crvp");
        Files.writeString(project, JackChildProcesses.echoPeerProject(""),
                StandardCharsets.UTF_8);
        engineLines = processes.startEngine(Child.class, home, project);
        toEngine = new OutputStreamWriter(processes.engine().getOutputStream(), StandardCharsets.UTF_8);
        Writer toPeer = new OutputStreamWriter(processes.peer().getOutputStream(), StandardCharsets.UTF_8);

        // Without a route or a translator nothing comes back.
        Thread.sleep(500);
        assertTrue(!echoes(toPeer, peerLines, "90 3C 40"), "echo before any route");
        assertEquals("ROUTE true 1 true true", command("route", "ROUTE "));
        boolean echoed = false;
        for (int attempt = 0; attempt < 10 && !echoed; ++attempt)
            echoed = echoes(toPeer, peerLines, "90 3C 40");
        assertTrue(echoed, "the route forwards nothing");
        assertEquals("RENAMED true true", command("rename", "RENAMED "));

        assertEquals(List.of(), virtualPorts());
        assertEquals("VMIDI 2 true", command("vmidi 2", "VMIDI "));
        assertEquals(List.of("Corvane:Vorn Corvane 1 in", "Corvane:Vorn Corvane 1 out",
                             "Corvane:Vorn Corvane 2 in", "Corvane:Vorn Corvane 2 out"),
                virtualPorts());

        String saved = command("save", "SAVED ");
        assertTrue(saved.startsWith("SAVED true true "), saved);
        String projectText = Files.readString(project, StandardCharsets.UTF_8);
        assertTrue(projectText.contains("[MIDI.routes]\nIn0=Drums\nOut0=keys-in:in\n"), projectText);
        String settings = Files.readString(Path.of(saved.substring("SAVED true true ".length())),
                StandardCharsets.UTF_8);
        assertTrue(settings.contains("[VMIDI]\nCount=2\n"), settings);
        assertTrue(settings.matches("(?s).*\\nName(\\d+)=Drums\\nDevice\\1=1:keys:out\\n.*"),
                settings);

        assertEquals("UNROUTED 0", command("unroute", "UNROUTED "));
        assertTrue(!echoes(toPeer, peerLines, "90 3D 40"), "echo after the route went");
        assertEquals("VMIDI 0 true", command("vmidi 0", "VMIDI "));
        assertEquals(List.of(), virtualPorts());

        toEngine.close();
        assertTrue(processes.engine().waitFor(30, TimeUnit.SECONDS));
        assertEquals(0, processes.engine().exitValue());
    }
}
