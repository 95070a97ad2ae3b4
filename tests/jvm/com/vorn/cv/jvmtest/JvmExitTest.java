package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.GUIEvents;
import com.vorn.cv.jni.ProjectJNI;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

/** A JVM that ends without calling delete() while the engine's threads run ends cleanly. */
class JvmExitTest {
    /** The child JVM: starts the engine and a project with a running timer, then exits. */
    public static final class Child {
        public static void main(String[] args) throws Exception {
            System.load(args[0]);
            CVHighLevel.nCreate(null);
            CVHighLevel.nInit();
            CVHighLevel.readSettings();
            CVHighLevel.start();
            GUIEvents.setEventTypeEnabled(5, true);
            GUIEvents.setEventTypeEnabled(6, true);
            if (!ProjectJNI.openProject(args[1]) || !ProjectJNI.startProject())
                System.exit(3);
            Thread.sleep(300); // the timer fires, the activity monitor ticks
            GUIEvents.getLogEvent(new int[6]);
            System.exit(0);
        }
    }

    @Test
    void exitingWithoutDeleteWhileEngineThreadsRunDoesNotCrash() throws Exception {
        Path home = Files.createDirectories(Engine.home().resolve("child"));
        Path project = home.resolve("ticks.crvp");
        Files.writeString(project, "[Project]\nVersion=2\n[Preset.0]\nName=Ticks\nActive=1\n"
                        + "PresetSwitchIgnore=0\nName0=start\nIncoming0=Tim0TimT0004Tick\n"
                        + "Outgoing0=Tim0TimS0004Tick0:0:10\nOptions0=Actv01Stop00OutO00\n",
                StandardCharsets.UTF_8);
        String classPath = System.getProperty("corvane.jar") + File.pathSeparator
                + Path.of(Child.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        ProcessBuilder child = new ProcessBuilder(
                Path.of(System.getProperty("java.home"), "bin", "java").toString(), "-Xcheck:jni",
                "-XX:ErrorFile=" + home.resolve("hs_err.log"), "-cp", classPath,
                Child.class.getName(), System.getProperty("corvane.library"), project.toString());
        child.environment().put("HOME", home.toString());
        child.redirectErrorStream(true);
        Process process = child.start();
        String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(true, process.waitFor(60, TimeUnit.SECONDS));
        assertEquals(0, process.exitValue(), output);
        assertFalse(output.contains("WARNING in native method"), output);
        assertFalse(Files.exists(home.resolve("hs_err.log")), output);
    }
}
