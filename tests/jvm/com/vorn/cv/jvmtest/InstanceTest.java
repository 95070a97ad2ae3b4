package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.GUIEvents;
import com.vorn.cv.jni.ProjectJNI;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
import org.junit.jupiter.api.Test;

/**
 * One engine per installed program: a later start of the front end, in a JVM of its own, hands
 * its command line to the first and ends.
 */
class InstanceTest {
    static {
        Engine.load();
    }

    /** A later start: main(library, program, arguments...) prints whether it should stop. */
    public static final class LaterStart {
        public static void main(String[] args) {
            System.load(args[0]);
            CVHighLevel.nCreate(args[1]);
            CVHighLevel.setCommandLineArgs(List.of(args).subList(2, args.length)
                                                   .toArray(new String[0]));
            System.out.println("stop=" + CVHighLevel.shouldStopBecauseOtherInstanceIsRunning());
            CVHighLevel.delete();
        }
    }

    // Deep enough that the instance's socket name would not fit into a socket address.
    private static final Path PROGRAM = Engine.home().resolve(
            "a-build-tree-of-a-long-name/with-folders-in-folders/deeper-than-a-socket-address-holds"
            + "/bin/corvane");

    /** Starts the front end again with the arguments; whether it was told to stop. */
    private static boolean laterStart(String... arguments) throws Exception {
        String classPath = System.getProperty("corvane.jar") + File.pathSeparator
                + Path.of(LaterStart.class.getProtectionDomain().getCodeSource().getLocation()
                                  .toURI());
        List<String> command = new ArrayList<>(List.of(
                Path.of(System.getProperty("java.home"), "bin", "java").toString(), "-Xcheck:jni",
                "-cp", classPath, LaterStart.class.getName(),
                System.getProperty("corvane.library"), PROGRAM.toString()));
        command.addAll(List.of(arguments));
        Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
        String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue(process.waitFor(60, TimeUnit.SECONDS));
        assertEquals(0, process.exitValue(), output);
        assertFalse(output.contains("WARNING in native method"), output);
        assertTrue(output.contains("stop=true") || output.contains("stop=false"), output);
        return output.contains("stop=true");
    }

    private static void awaitTrue(BooleanSupplier condition, String what) throws Exception {
        for (int waited = 0; waited < 10000 && !condition.getAsBoolean(); waited += 10)
            Thread.sleep(10);
        assertTrue(condition.getAsBoolean(), what);
    }

    private static boolean bringToFrontAsked(List<Engine.Event> seen) {
        seen.addAll(Engine.drainEvents());
        return seen.stream().anyMatch(e -> e.type() == 2 && e.value1() == 1);
    }

    @Test
    void laterStartsHandTheirCommandLineToTheFirst() throws Exception {
        Path a = Engine.writeProject("a.crvp", "A", "t");
        Path b = Engine.writeProject("b.crvp", "B", "t");
        Path c = Engine.writeProject("c.crvp", "C", "t");
        CVHighLevel.nCreate(PROGRAM.toString());
        CVHighLevel.setCommandLineArgs(new String[] {"-project", a.toString(), "-verbose"});
        assertFalse(CVHighLevel.shouldStopBecauseOtherInstanceIsRunning());

        // Before this start has read its own command line, a later one follows it.
        assertTrue(laterStart("-project", b.toString(), "-debug"));
        awaitTrue(() -> CVHighLevel.hasCommandLineParam("debug"), "the later command line");
        assertEquals(0, CVHighLevel.nInit());
        assertTrue(GUIEvents.setEventTypeEnabled(2, true));
        CVHighLevel.parseCommandLineArgs();
        assertTrue(CVHighLevel.isVerboseOutputEnabled());
        assertTrue(CVHighLevel.isDebugOutputEnabled());
        assertEquals(b.toString(), CVHighLevel.getProjectFilenameToLoad());
        CVHighLevel.start();
        assertTrue(ProjectJNI.openProject(CVHighLevel.getProjectFilenameToLoad()));
        assertTrue(ProjectJNI.startProject());

        // Once running, the project of a later start is opened here.
        assertTrue(laterStart("-project", c.toString()));
        awaitTrue(() -> c.toString().equals(ProjectJNI.getLoadedFilename()), "c opened");
        // A later start without arguments asks for the window.
        List<Engine.Event> seen = new ArrayList<>();
        assertTrue(laterStart());
        awaitTrue(() -> bringToFrontAsked(seen), "bring to front: " + seen);
        // "multiinstance" anywhere lets a start go its own way.
        assertFalse(laterStart("-multiinstance", "-project", a.toString()));
        assertEquals(c.toString(), ProjectJNI.getLoadedFilename());

        // Switched off, this process leaves later starts alone; a check starts it afresh.
        CVHighLevel.disableOneInstance();
        assertFalse(laterStart("-project", a.toString()));
        assertEquals(c.toString(), ProjectJNI.getLoadedFilename());
        assertFalse(CVHighLevel.shouldStopBecauseOtherInstanceIsRunning());
        assertTrue(laterStart("-project", a.toString()));
        awaitTrue(() -> a.toString().equals(ProjectJNI.getLoadedFilename()), "a opened");

        // Once the engine is deleted, nobody serves later starts.
        CVHighLevel.delete();
        assertFalse(CVHighLevel.shouldStopBecauseOtherInstanceIsRunning());
        CVHighLevel.disableOneInstance();
        assertFalse(laterStart("-project", b.toString()));
    }
}
