package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.ProjectJNI;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The readable text files of a preset and a project. */
class ExportTextTest {
    static {
        Engine.load();
    }

    @BeforeAll
    static void openProject() throws Exception {
        CVHighLevel.nCreate(null);
        CVHighLevel.nInit();
        assertTrue(ProjectJNI.openProject(
                Engine.writeProject("drums.crvp", "Drums", "kick", "snare").toString()));
    }

    @Test
    void aPresetFileHasItsHeaderThenEachTranslatorFollowedByAnEmptyLine() throws Exception {
        Path file = Engine.home().resolve("preset.txt");
        Files.writeString(file, "an older file that is replaced\n".repeat(50));
        CVHighLevel.savePresetAsTextFile(0, file.toString());
        String text = Files.readString(file, StandardCharsets.UTF_8);
        assertTrue(text.endsWith("\n") && !text.contains("\r"), text);
        List<String> expected = List.of("--------------- Preset Drums", "", "",
                "[x] Translator 0: kick", "Options: swallow", "Incoming: MIDI 90 pp qq",
                "Outgoing: MIDI 90 pp qq", "",
                "[x] Translator 1: snare", "Options: swallow", "Incoming: MIDI 90 pp qq",
                "Outgoing: MIDI 90 pp qq", "");
        List<String> lines = List.of(text.split("\n", -1));
        assertEquals(expected, lines.subList(0, lines.size() - 1), text);
    }

    @Test
    void aMissingPresetOrAnUnwritableFileIsReported() {
        Exception missing = assertThrows(Exception.class,
                () -> CVHighLevel.savePresetAsTextFile(1, Engine.home().resolve("x.txt").toString()));
        assertEquals("Error: preset 1 not found.", missing.getMessage());
        Path folder = Engine.home();
        Exception unwritable =
                assertThrows(Exception.class, () -> CVHighLevel.savePresetAsTextFile(0, folder.toString()));
        assertEquals("Error: cannot save file " + folder, unwritable.getMessage());
    }

    @Test
    void theProjectFileStartsWithTheProjectsName() throws Exception {
        Path file = Engine.home().resolve("project.txt");
        ProjectJNI.saveProjectAsTextFile(file.toString());
        List<String> lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        assertEquals("Project: drums", lines.get(0));
        assertEquals("_".repeat(61), lines.get(1));
        assertEquals("[x] Preset 0: Drums", lines.get(2));
    }
}
