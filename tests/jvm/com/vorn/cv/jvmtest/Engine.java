package com.vorn.cv.jvmtest;

import com.vorn.cv.jni.GUIEvents;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/** What the JVM tests share: the library of the build tree, the event queue, small projects. */
final class Engine {
    private Engine() {}

    static {
        System.load(System.getProperty("corvane.library"));
    }

    /** Loads the library (once per JVM). */
    static void load() {}

    /** One record of the GUI event queue. */
    record Event(int type, int value1, int value2, int value3, int value4, int value5,
            String text) {}

    /** Takes every queued event. */
    static List<Event> drainEvents() {
        List<Event> events = new ArrayList<>();
        int[] fields = new int[6];
        for (String text; (text = GUIEvents.getLogEvent(fields)) != null;)
            events.add(new Event(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
                    text));
        return events;
    }

    static Path home() {
        return Path.of(System.getenv("HOME"));
    }

    /** A project of one preset with the given name holding the given translators (names). */
    static Path writeProject(String fileName, String presetName, String... translators)
            throws IOException {
        StringBuilder text = new StringBuilder("[Project]\nVersion=2\n[Preset.0]\n");
        text.append("Name=").append(presetName).append("\nActive=1\nPresetSwitchIgnore=0\n");
        for (int i = 0; i < translators.length; ++i) {
            text.append("Name").append(i).append('=').append(translators[i]).append('\n');
            text.append("Incoming").append(i).append("=MID190ppqq\n");
            text.append("Outgoing").append(i).append("=MID190ppqq\n");
            text.append("Options").append(i).append("=Actv01Stop00OutO00\n");
        }
        Path file = home().resolve(fileName);
        Files.writeString(file, text, StandardCharsets.UTF_8);
        return file;
    }
}
