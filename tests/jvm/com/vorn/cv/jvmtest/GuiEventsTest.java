package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.GUIEvents;
import com.vorn.cv.jni.ProjectJNI;

import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** What the engine shows the front end arrives through GUIEvents.getLogEvent. */
class GuiEventsTest {
    static {
        Engine.load();
    }

    @BeforeAll
    static void startEngine() {
        CVHighLevel.nCreate(null);
        assertEquals(0, CVHighLevel.nInit());
        CVHighLevel.readSettings();
        CVHighLevel.start();
        Engine.drainEvents();
    }

    @Test
    void typesSwitchOnAndOffAsTheQueueAllows() {
        assertTrue(GUIEvents.isEventTypeEnabled(1), "errors are shown from the start");
        for (int type : new int[] {0, 12, 18, 28, -1}) {
            assertFalse(GUIEvents.setEventTypeEnabled(type, true), "type " + type);
            assertFalse(GUIEvents.isEventTypeEnabled(type), "type " + type);
        }
        assertTrue(GUIEvents.setEventTypeEnabled(2, true));
        assertTrue(GUIEvents.isEventTypeEnabled(2));
        assertTrue(GUIEvents.setEventTypeEnabled(2, false));
        assertFalse(GUIEvents.isEventTypeEnabled(2));
    }

    @Test
    void anErrorAProjectNotificationAndAStampedLogLineArrive() throws Exception {
        assertTrue(GUIEvents.setEventTypeEnabled(3, true));
        assertTrue(GUIEvents.setEventTypeEnabled(6, true));
        GUIEvents.setLogTimeStamps(true);

        assertThrows(Exception.class, () -> ProjectJNI.openProject("/no/such/project.crvp"));
        assertTrue(ProjectJNI.openProject(Engine.writeProject("events.crvp", "P", "t").toString()));
        assertTrue(ProjectJNI.startProject());
        ProjectJNI.closeProject();
        List<Engine.Event> events = Engine.drainEvents();

        assertTrue(events.contains(new Engine.Event(1, 0, 0, 0, 0, 0,
                           "ERROR: Project file does not exist: \n/no/such/project.crvp")),
                events.toString());
        assertTrue(events.stream().anyMatch(e -> e.type() == 3 && e.value1() == 1),
                "project opened: " + events);
        assertTrue(events.stream().anyMatch(e -> e.type() == 6 && e.text().equals("Project closed.")
                                                 && e.value4() > 0),
                "stamped log line: " + events);
    }

    @Test
    void anOutgoingActionThatRanIsShownWithItsIdAndDescription() throws Exception {
        java.nio.file.Path project = Engine.home().resolve("enable.crvp");
        java.nio.file.Files.writeString(project, "[Project]\nVersion=2\n[Preset.0]\nName=P\n"
                + "Active=1\nPresetSwitchIgnore=0\nName0=on open\nIncoming0=EnDi02\n"
                + "Outgoing0=EnDi01\nOptions0=Actv01Stop00OutO00\n");
        assertTrue(GUIEvents.setEventTypeEnabled(25, true));
        assertTrue(ProjectJNI.openProject(project.toString()));
        assertTrue(ProjectJNI.startProject());
        List<Engine.Event> executed = List.of();
        for (int attempt = 0; attempt < 100 && executed.isEmpty(); ++attempt) {
            Thread.sleep(10); // the action may run on the dispatcher thread
            executed = Engine.drainEvents().stream().filter(e -> e.type() == 25).toList();
        }
        assertEquals(1, executed.size(), executed.toString());
        Engine.Event event = executed.get(0);
        assertTrue(event.value3() > 0, "the action's id");
        assertEquals(3, event.value4());
        assertFalse(event.text().isEmpty());
        assertTrue(GUIEvents.setEventTypeEnabled(25, false));
        ProjectJNI.closeProject();
    }

    @Test
    void aPropertySetToItsOwnTextChangesNothing() {
        assertTrue(GUIEvents.setEventTypeEnabled(3, true));
        Engine.drainEvents();
        ProjectJNI.setAuthorContact("someone@example.org");
        assertEquals(List.of(new Engine.Event(3, 5, -1, 0, 0, 0, "")), Engine.drainEvents());
        ProjectJNI.setAuthorContact("someone@example.org");
        assertEquals(List.of(), Engine.drainEvents());
    }

    @Test
    void bringingTheApplicationToFrontAsksTheFrontEnd() {
        assertTrue(GUIEvents.setEventTypeEnabled(2, true));
        CVHighLevel.bringApplicationToFront();
        assertEquals(List.of(new Engine.Event(2, 0, 0, 0, 0, 0, "")), Engine.drainEvents());
        assertTrue(GUIEvents.setEventTypeEnabled(2, false));
        CVHighLevel.bringApplicationToFront();
        assertEquals(List.of(), Engine.drainEvents());
    }

    @Test
    void anEmptyQueueLeavesTheFieldsAlone() {
        Engine.drainEvents();
        int[] fields = {7, 7, 7, 7, 7, 7};
        assertNull(GUIEvents.getLogEvent(fields));
        assertEquals("[7, 7, 7, 7, 7, 7]", Arrays.toString(fields));
    }
}
