package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;

import java.io.File;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The tray icon, the folder icon and target-window picking through CVHighLevel. This JVM has
 * no display (nor a notification area); picking runs in an engine of its own on a private X
 * server with an xmessage window, xdotool playing the user.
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

    /** Ends the processes started here, newest first. */
    private static void stopProcesses() throws InterruptedException {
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
        XvfbDisplay display = new XvfbDisplay();
        display.start();
        try {
            pickOn(display);
        } finally {
            stopProcesses();
            display.stop();
        }
    }

    private static void pickOn(XvfbDisplay display) throws Exception {
        ProcessBuilder window = new ProcessBuilder(
                "xmessage", "-geometry", "400x300+100+100", "pick me");
        window.environment().put("DISPLAY", display.name());
        started.add(window.redirectErrorStream(true)
                            .redirectOutput(ProcessBuilder.Redirect.DISCARD)
                            .start());
        assertEquals(0, display.run("xdotool", "search", "--sync", "--class", "Xmessage"));
        Path home = Files.createDirectories(Engine.home().resolve("picking"));
        ProcessBuilder builder = new ProcessBuilder(
                Path.of(System.getProperty("java.home"), "bin", "java").toString(), "-Xcheck:jni",
                "-cp", System.getProperty("corvane.jar") + File.pathSeparator + testClasses(),
                TargetPickingChild.class.getName(), System.getProperty("corvane.library"));
        builder.environment().put("HOME", home.toString());
        builder.environment().put("DISPLAY", display.name());
        builder.redirectErrorStream(true);
        Process engine = builder.start();
        started.add(engine);
        LinkedBlockingQueue<String> lines = JackChildProcesses.linesOf(engine);
        Writer commands = new OutputStreamWriter(engine.getOutputStream(), StandardCharsets.UTF_8);
        JackChildProcesses.awaitLine(lines, "ready", 30);
        assertEquals(0, display.run("xdotool", "mousemove", "0", "0"));

        // A window: moves are relative to the window under the pointer, the click names it, and
        // the name finds it again.
        command(commands, lines, "start false true 9", "started true");
        Thread.sleep(200); // the recording starts
        assertEquals(0, display.run("xdotool", "mousemove", "102", "200"));
        JackChildProcesses.awaitLine(lines, "event 19 9 1 2 1,99", 30);
        assertEquals(0, display.run("xdotool", "click", "1"));
        JackChildProcesses.awaitLine(lines, "event 20 9 1 2 1,99 400,300 /Xmessage/()", 30);
        command(commands, lines, "identify /Xmessage/()", "identified " + (400 * 65536 + 300));

        // A point: screen coordinates; Escape ends it.
        command(commands, lines, "start true false 10", "started true");
        Thread.sleep(200);
        assertEquals(0, display.run("xdotool", "mousemove", "50", "60"));
        JackChildProcesses.awaitLine(lines, "event 19 10 1 2 50,60", 30);
        assertEquals(0, display.run("xdotool", "key", "Escape"));
        JackChildProcesses.awaitLine(lines, "event 21 10 1 2 0,0", 30);

        // Stopped by the front end: nothing more.
        command(commands, lines, "start true false 11", "started true");
        command(commands, lines, "stop", "stopped");
        assertEquals(0, display.run("xdotool", "mousemove", "70", "80", "click", "1"));
        String late = lines.poll(500, TimeUnit.MILLISECONDS);
        assertTrue(late == null, "after stop: " + late);
        commands.close();
        assertTrue(engine.waitFor(30, TimeUnit.SECONDS));
    }

    private static void command(Writer commands, LinkedBlockingQueue<String> lines, String line,
            String answer) throws Exception {
        commands.write(line + "\n");
        commands.flush();
        JackChildProcesses.awaitLine(lines, answer, 30);
    }

    private static Path testClasses() throws Exception {
        return Path.of(TargetPickingChild.class.getProtectionDomain()
                               .getCodeSource()
                               .getLocation()
                               .toURI());
    }
}
