package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.GUIEvents;
import com.vorn.cv.jni.ProjectJNI;

import org.junit.jupiter.api.Test;

/** Nulls, values out of range and calls out of order give neutral results or exceptions. */
class BadInputTest {
    static {
        Engine.load();
    }

    @Test
    void badInputFromTheFirstCallToAfterDelete() throws Exception {
        // Before nCreate: the first call makes the facade.
        assertEquals("", ProjectJNI.getLoadedFilename());
        assertTrue(GUIEvents.isEventTypeEnabled(1));

        CVHighLevel.nCreate(null);
        CVHighLevel.setCommandLineArgs(null);
        CVHighLevel.setCommandLineArgs(new String[] {null, "-verbose", null});
        assertEquals(0, CVHighLevel.nInit());
        assertEquals(0, CVHighLevel.nInit());
        CVHighLevel.parseCommandLineArgs();
        assertTrue(CVHighLevel.isVerboseOutputEnabled(), "null arguments are skipped");
        assertFalse(CVHighLevel.hasCommandLineParam(null));
        CVHighLevel.setVersion(null);
        CVHighLevel.logToFile(null);
        // No display (the test runs without one): no dialog, the empty text.
        assertEquals("", CVHighLevel.askUserForFileDialog(null, null, null, null, true));
        CVHighLevel.importSettings(null);
        CVHighLevel.exportSettings(null);

        // A null text is the empty text.
        assertThrows(Exception.class, () -> ProjectJNI.openProject(null));
        ProjectJNI.setAuthorName(null);
        assertEquals("", ProjectJNI.getAuthorName());
        assertFalse(ProjectJNI.saveProject(null));

        // Out of range.
        assertEquals("Error: preset -1 not found.",
                assertThrows(Exception.class, () -> CVHighLevel.savePresetAsTextFile(-1, "x"))
                        .getMessage());
        assertEquals("Error: preset 2147483647 not found.",
                assertThrows(Exception.class,
                        () -> CVHighLevel.savePresetAsTextFile(Integer.MAX_VALUE, null))
                        .getMessage());
        for (int type : new int[] {Integer.MIN_VALUE, -1, 0, 28, Integer.MAX_VALUE}) {
            assertFalse(GUIEvents.setEventTypeEnabled(type, true));
            assertFalse(GUIEvents.isEventTypeEnabled(type));
        }
        assertThrows(IllegalArgumentException.class, () -> GUIEvents.getLogEvent(null));
        assertThrows(IllegalArgumentException.class, () -> GUIEvents.getLogEvent(new int[0]));

        CVHighLevel.delete();
        CVHighLevel.delete();
        // After delete: neutral results, no new facade.
        assertEquals(6, CVHighLevel.nInit());
        CVHighLevel.nCreate("again");
        assertNull(ProjectJNI.getLoadedFilename());
        assertFalse(ProjectJNI.openProject("x.crvp"));
        assertNull(GUIEvents.getLogEvent(new int[6]));
        assertFalse(GUIEvents.isEventTypeEnabled(1));
        assertNull(CVHighLevel.getSettingsFilenameForWriting());
    }
}
