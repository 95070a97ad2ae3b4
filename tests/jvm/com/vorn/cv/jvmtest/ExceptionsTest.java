package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.GUIEvents;
import com.vorn.cv.jni.ProjectJNI;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** A failure inside the engine reaches the front end as java.lang.Exception with its message. */
class ExceptionsTest {
    static {
        Engine.load();
    }

    @BeforeAll
    static void startEngine() throws Exception {
        // Settings that cannot be written: their folder is a file.
        Path notAFolder = Files.writeString(Engine.home().resolve("not-a-folder"), "");
        CVHighLevel.nCreate(Engine.home().resolve("corvane").toString());
        CVHighLevel.setCommandLineArgs(
                new String[] {"-settings", notAFolder.resolve("corvane.crvs").toString()});
        assertEquals(0, CVHighLevel.nInit());
        CVHighLevel.parseCommandLineArgs();
        CVHighLevel.readSettings();
        CVHighLevel.start();
        Engine.drainEvents();
    }

    private static Exception thrownBy(org.junit.jupiter.api.function.Executable call) {
        Exception thrown = assertThrows(Exception.class, call);
        assertEquals(Exception.class, thrown.getClass());
        return thrown;
    }

    @Test
    void aMissingProjectFileIsAnErrorLoadingTheProjectWithTheMastersLogLine() {
        Path missing = Engine.home().resolve("missing.crvp");
        Exception thrown = thrownBy(() -> ProjectJNI.openProject(missing.toString()));
        assertEquals("Error loading project", thrown.getMessage());
        List<Engine.Event> events = Engine.drainEvents();
        assertTrue(events.contains(new Engine.Event(1, 0, 0, 0, 0, 0,
                           "ERROR: Project file does not exist: \n" + missing)),
                events.toString());
    }

    @Test
    void eachFamilyRaisesItsFailureWithTheEnginesMessage() throws Exception {
        // settings
        assertEquals("cannot write file", thrownBy(() -> CVHighLevel.saveSettings(true)).getMessage());
        // text export
        assertEquals("Error: preset 3 not found.",
                thrownBy(() -> CVHighLevel.savePresetAsTextFile(3, "x.txt")).getMessage());
        assertTrue(ProjectJNI.openProject(Engine.writeProject("one.crvp", "One", "t").toString()));
        String unwritable = Engine.home().resolve("no/such/folder/preset.txt").toString();
        assertEquals("Error: cannot save file " + unwritable,
                thrownBy(() -> CVHighLevel.savePresetAsTextFile(0, unwritable)).getMessage());
        // the event queue refuses a record it cannot fill
        IllegalArgumentException bad =
                assertThrows(IllegalArgumentException.class, () -> GUIEvents.getLogEvent(new int[5]));
        assertEquals("getLogEvent needs an array of 6 values", bad.getMessage());
    }

    @Test
    void aFailingCallThatReportsByItsResultThrowsNothing() {
        Path underAFile = Engine.home().resolve("not-a-folder");
        assertFalse(ProjectJNI.saveProject(underAFile.resolve("p.crvp").toString()));
        ProjectJNI.saveProjectAsTextFile(underAFile.resolve("p.txt").toString());
    }
}
