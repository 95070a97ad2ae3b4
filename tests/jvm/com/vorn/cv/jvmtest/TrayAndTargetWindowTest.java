package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;

import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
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
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The tray icon, the folder icon and target-window picking through CVHighLevel. This JVM has
 * no display (nor a notification area); picking runs in an engine of its own on a private X
 * server, with xdotool as the user.
 */
class TrayAndTargetWindowTest {
    static {
        Engine.load();
    }

    private static final List<Process> started = new ArrayList<>();

    @BeforeAll
    static void startEngine() {
        CVHighLevel.nCreate(Engine.home().resolve("bin/corvane").toString());
        assertEquals(0, CVHighLevel.nInit());
        Engine.drainEvents();
    }

    @AfterAll
    static void stopProcesses() throws InterruptedException {
        for (int i = started.size() - 1; i >= 0; --i) {
            started.get(i).destroy();
            started.get(i).waitFor(10, TimeUnit.SECONDS);
        }
    }

    @Test
    void withoutANotificationAreaTheIconIsNeverShownAndNoErrorIsRaised() {
        assertTrue(CVHighLevel.setTrayIcon(false), "hiding an icon that does not exist");
        assertFalse(CVHighLevel.isTrayIconVisible());
        assertFalse(CVHighLevel.setTrayIcon(true));
        assertFalse(CVHighLevel.isTrayIconVisible());
        CVHighLevel.nDisplayTrayBalloon("a<br>b<br/>c");
        CVHighLevel.nDisplayTrayBalloon(null);
        assertTrue(CVHighLevel.setTrayIcon(false));
        assertTrue(Engine.drainEvents().stream().noneMatch(e -> e.type() == 1),
                "no error for the missing notification area");
    }

    @Test
    void theFolderIconIsWrittenIntoTheFoldersDirectoryFile() throws Exception {
        Path folder = Files.createDirectories(Engine.home().resolve("Presets"));
        assertTrue(CVHighLevel.setFolderIcon(folder.toString(), "icons/presets.png"));
        assertEquals("[Desktop Entry]\nIcon=" + Engine.home().resolve("bin/icons/presets.png")
                        + "\n\n",
                Files.readString(folder.resolve(".directory")));
        assertFalse(CVHighLevel.setFolderIcon(folder.resolve("missing").toString(), "/i.png"));
        assertFalse(CVHighLevel.setFolderIcon(null, null));
    }

    @Test
    void withoutADisplayNoPickingStarts() {
        assertFalse(CVHighLevel.startCaptureTargetWindow(false, true, 1, 0, 0));
        CVHighLevel.stopCaptureTargetWindow();
        assertTrue(Engine.drainEvents().stream().noneMatch(e -> e.type() >= 19 && e.type() <= 21));
    }

    @Test
    void picksReachTheFrontEndAsEventsOnAnXServer() throws Exception {
        String display = startXvfb();
        run(display, "xmessage", "-geometry", "400x300+100+100", "pick me");
        assertEquals(0, run(display, "xdotool", "search", "--sync", "--class", "Xmessage")
                                .waitFor());
        Path home = Files.createDirectories(Engine.home().resolve("picking"));
        ProcessBuilder builder = new ProcessBuilder(
                Path.of(System.getProperty("java.home"), "bin", "java").toString(), "-Xcheck:jni",
                "-cp", System.getProperty("corvane.jar") + File.pathSeparator + testClasses(),
                TargetPickingChild.class.getName(), System.getProperty("corvane.library"));
        builder.environment().put("HOME", home.toString());
        builder.environment().put("DISPLAY", display);
        builder.redirectErrorStream(true);
        Process engine = builder.start();
        started.add(engine);
        LinkedBlockingQueue<String> lines = linesOf(engine);
        Writer commands = new OutputStreamWriter(engine.getOutputStream(), StandardCharsets.UTF_8);
        awaitLine(lines, "ready");
        xdotool(display, "mousemove", "0", "0");

        // A window: moves are relative to the window under the pointer, the click names it.
        command(commands, lines, "start false true 9", "started true");
        Thread.sleep(200); // the recording starts
        xdotool(display, "mousemove", "102", "200");
        awaitLine(lines, "event 19 9 1 2 1,99");
        xdotool(display, "click", "1");
        awaitLine(lines, "event 20 9 1 2 1,99 400,300 /Xmessage/()");

        // A point: screen coordinates; Escape ends it.
        command(commands, lines, "start true false 10", "started true");
        Thread.sleep(200);
        xdotool(display, "mousemove", "50", "60");
        awaitLine(lines, "event 19 10 1 2 50,60");
        xdotool(display, "key", "Escape");
        awaitLine(lines, "event 21 10 1 2 0,0");

        // Stopped by the front end: nothing more.
        command(commands, lines, "start true false 11", "started true");
        command(commands, lines, "stop", "stopped");
        xdotool(display, "mousemove", "70", "80", "click", "1");
        String late = lines.poll(500, TimeUnit.MILLISECONDS);
        assertTrue(late == null, "after stop: " + late);
        commands.close();
        assertTrue(engine.waitFor(30, TimeUnit.SECONDS));
    }

    /** Starts Xvfb on a display it finds free; its name. */
    private static String startXvfb() throws Exception {
        Process xvfb = new ProcessBuilder("Xvfb", "-displayfd", "1", "-screen", "0",
                "1024x768x24", "-nolisten", "tcp", "-noreset")
                               .redirectError(ProcessBuilder.Redirect.DISCARD)
                               .start();
        started.add(xvfb);
        BufferedReader out = new BufferedReader(
                new InputStreamReader(xvfb.getInputStream(), StandardCharsets.UTF_8));
        String number = out.readLine();
        assertTrue(number != null && number.matches("\\d+"), "Xvfb gave no display: " + number);
        return ":" + number;
    }

    private static Process run(String display, String... command) throws IOException {
        ProcessBuilder builder = new ProcessBuilder(command);
        builder.environment().put("DISPLAY", display);
        builder.redirectErrorStream(true).redirectOutput(ProcessBuilder.Redirect.DISCARD);
        Process process = builder.start();
        started.add(process);
        return process;
    }

    private static void xdotool(String display, String... args) throws Exception {
        String[] command = new String[args.length + 1];
        command[0] = "xdotool";
        System.arraycopy(args, 0, command, 1, args.length);
        assertEquals(0, run(display, command).waitFor(), String.join(" ", command));
    }

    private static void command(Writer commands, LinkedBlockingQueue<String> lines, String line,
            String answer) throws Exception {
        commands.write(line + "\n");
        commands.flush();
        awaitLine(lines, answer);
    }

    private static Path testClasses() throws Exception {
        return Path.of(TargetPickingChild.class.getProtectionDomain()
                               .getCodeSource()
                               .getLocation()
                               .toURI());
    }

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

    /** Waits for the line, passing over others (more pointer events, say). */
    private static void awaitLine(LinkedBlockingQueue<String> lines, String wanted)
            throws InterruptedException {
        long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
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
