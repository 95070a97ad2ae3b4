package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.GUIEvents;
import com.vorn.cv.jni.ProjectJNI;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CyclicBarrier;
import org.junit.jupiter.api.Test;

/** The front end calls from several threads at once, unserialised. */
class HammerTest {
    static {
        Engine.load();
    }

    private static final int kThreads = 4;
    private static final int kRounds = 200;

    @Test
    void fourThreadsCallTheFrameAtOnce() throws Exception {
        CVHighLevel.nCreate(null);
        assertEquals(0, CVHighLevel.nInit());
        CVHighLevel.readSettings();
        CVHighLevel.start();
        Path project = Engine.writeProject("hammer.crvp", "Hammer", "a", "b");
        Path text = Engine.home().resolve("hammer.txt");

        ConcurrentLinkedQueue<Throwable> failures = new ConcurrentLinkedQueue<>();
        CyclicBarrier start = new CyclicBarrier(kThreads);
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < kThreads; ++t) {
            final int id = t;
            threads.add(new Thread(() -> {
                try {
                    start.await();
                    int[] fields = new int[6];
                    for (int round = 0; round < kRounds; ++round) {
                        switch ((round + id) % 5) {
                        case 0 -> ProjectJNI.openProject(project.toString());
                        case 1 -> {
                            ProjectJNI.setAuthorName("thread " + id);
                            ProjectJNI.getAuthorName();
                            ProjectJNI.getPresetNames();
                        }
                        case 2 -> {
                            GUIEvents.setEventTypeEnabled(3, round % 2 == 0);
                            GUIEvents.setEventTypeEnabled(27, round % 3 == 0);
                            GUIEvents.getLogEvent(fields);
                        }
                        case 3 -> {
                            CVHighLevel.setVersion("v" + round);
                            CVHighLevel.getProjectFilenameToLoad();
                            CVHighLevel.isProjectNonEmpty();
                            CVHighLevel.getIncomingPlugins();
                            CVHighLevel.bringApplicationToFront();
                        }
                        default -> {
                            try {
                                CVHighLevel.savePresetAsTextFile(0, text.toString());
                            } catch (Exception noPresetWhileOpening) {
                                // another thread was opening the project
                            }
                            ProjectJNI.saveProjectAsTextFile(text.toString());
                            ProjectJNI.startProject();
                            while (GUIEvents.getLogEvent(fields) != null) {}
                        }
                        }
                    }
                } catch (Throwable failure) {
                    failures.add(failure);
                }
            }, "hammer " + t));
        }
        threads.forEach(Thread::start);
        for (Thread thread : threads)
            thread.join();
        assertTrue(failures.isEmpty(), failures.toString());
        assertTrue(ProjectJNI.openProject(project.toString()));
        assertEquals(List.of("Hammer"), List.of(ProjectJNI.getPresetNames()));
        CVHighLevel.delete();
    }
}
