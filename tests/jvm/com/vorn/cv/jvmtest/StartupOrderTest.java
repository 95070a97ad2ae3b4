package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.GUIEvents;
import com.vorn.cv.jni.ProjectJNI;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;

/** The front end's start-up and shut-down, step by step, as one walk in a fresh home. */
class StartupOrderTest {
    static {
        Engine.load();
    }

    @Test
    void startsOpensAProjectSavesSettingsAndShutsDown() throws Exception {
        Path project = Engine.writeProject("start.crvp", "Lead", "melody");
        Path settings = Engine.home().resolve(".config/corvane/corvane.crvs");

        CVHighLevel.nCreate(Engine.home().resolve("bin/corvane").toString());
        CVHighLevel.setCommandLineArgs(new String[] {"-project", project.toString(), "-verbose"});
        assertFalse(CVHighLevel.shouldStopBecauseOtherInstanceIsRunning());
        assertEquals(0, CVHighLevel.nInit());
        assertEquals(0, CVHighLevel.nInit(), "a second nInit after a good first one");
        assertTrue(GUIEvents.setEventTypeEnabled(3, true));
        assertTrue(GUIEvents.setEventTypeEnabled(27, true));

        CVHighLevel.parseCommandLineArgs();
        assertTrue(CVHighLevel.isVerboseOutputEnabled());
        assertTrue(CVHighLevel.hasCommandLineParam("VERBOSE"));
        assertFalse(CVHighLevel.hasCommandLineParam("close"));
        assertFalse(CVHighLevel.readSettings(), "the first run finds no settings file");
        assertEquals(settings.toString(), CVHighLevel.getSettingsFilenameForWriting());
        CVHighLevel.start();
        assertEquals(Engine.home().resolve("Documents/Vorn Corvane/Presets").toString(),
                CVHighLevel.getDefaultPresetsDir());
        assertEquals(Engine.home().resolve("bin/presets").toString(),
                CVHighLevel.getInstalledPresetsDir());

        assertEquals(project.toString(), CVHighLevel.getProjectFilenameToLoad());
        // The project the front end names is opened, not the command line's.
        Path other = Engine.writeProject("other.crvp", "Other", "t");
        assertTrue(ProjectJNI.openProject(other.toString()));
        assertArrayEquals(new String[] {"Other"}, ProjectJNI.getPresetNames());
        assertTrue(ProjectJNI.openProject(project.toString()));
        assertTrue(ProjectJNI.startProject());
        assertTrue(ProjectJNI.isProjectStarted());
        assertEquals(project.toString(), ProjectJNI.getLoadedFilename());
        assertArrayEquals(new String[] {"true", "Lead"}, ProjectJNI.getPresets());
        assertTrue(CVHighLevel.isProjectNonEmpty());

        List<Engine.Event> events = Engine.drainEvents();
        assertTrue(events.stream().anyMatch(e -> e.type() == 27 && e.value1() == 5
                                                 && e.text().equals(project.toString())),
                "project loaded: " + events);
        assertTrue(events.stream().anyMatch(e -> e.type() == 27 && e.value1() == 6),
                "project started: " + events);
        assertTrue(events.stream().anyMatch(e -> e.type() == 3), "project notification: " + events);

        assertFalse(Files.exists(settings), "settings are saved only when the front end asks");
        assertTrue(CVHighLevel.saveSettings(false));
        assertTrue(Files.isRegularFile(settings));
        CVHighLevel.delete();

        // Shutting down saves nothing more, and nothing comes back to life afterwards.
        Files.delete(settings);
        assertEquals(6, CVHighLevel.nInit());
        assertNull(ProjectJNI.getLoadedFilename());
        assertNull(GUIEvents.getLogEvent(new int[6]));
        CVHighLevel.nCreate(null);
        assertFalse(ProjectJNI.isProjectStarted());
        assertFalse(Files.exists(settings));
    }
}
