package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.ProjectJNI;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;

/** Texts outside the Basic Multilingual Plane cross the host boundary and the files intact. */
class TextRoundTripTest {
    static {
        Engine.load();
    }

    // U+1F3B9 (a surrogate pair in Java), U+00E9 and U+00FC.
    private static final String PRESET = "Keys \uD83C\uDFB9 caf\u00E9";
    private static final String AUTHOR = "M\u00FCller \uD83C\uDFB5 \u00E9t\u00E9";

    @Test
    void anEmojiAndAnAccentSurviveGuiFileGui() throws Exception {
        CVHighLevel.nCreate(null);
        CVHighLevel.nInit();
        Path original = Engine.writeProject("emoji.crvp", PRESET, "t");
        assertTrue(ProjectJNI.openProject(original.toString()));
        assertArrayEquals(new String[] {PRESET}, ProjectJNI.getPresetNames());

        ProjectJNI.setAuthorName(AUTHOR);
        assertEquals(AUTHOR, ProjectJNI.getAuthorName());
        Path saved = Engine.home().resolve("saved.crvp");
        assertTrue(ProjectJNI.saveProject(saved.toString()));
        String onDisk = Files.readString(saved, StandardCharsets.UTF_8); // fails on bad UTF-8
        assertTrue(onDisk.contains("Name=" + PRESET), onDisk);
        assertTrue(onDisk.contains(AUTHOR), onDisk);

        ProjectJNI.closeProject();
        assertEquals("", ProjectJNI.getAuthorName());
        assertTrue(ProjectJNI.openProject(saved.toString()));
        assertArrayEquals(new String[] {PRESET}, ProjectJNI.getPresetNames());
        assertEquals(AUTHOR, ProjectJNI.getAuthorName());
        CVHighLevel.delete();
    }
}
