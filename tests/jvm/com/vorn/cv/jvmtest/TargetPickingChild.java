package com.vorn.cv.jvmtest;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.GUIEvents;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;

/**
 * An engine in a JVM of its own on the X server DISPLAY names, picking target windows as told
 * on standard input: "start POINT_ONLY WITH_TEXT ID" answers "started true|false", "stop"
 * answers "stopped", "identify PATH" answers "identified" and identifyTargetWindow's value. Events 19 to 21 are printed as they come: "event TYPE ID CONTEXT1 CONTEXT2
 * X,Y" and, for type 20, also "WIDTH,HEIGHT PATH". "ready" once the engine runs.
 */
final class TargetPickingChild {
    private TargetPickingChild() {}

    public static void main(String[] args) throws Exception {
        System.load(args[0]);
        CVHighLevel.nCreate(null);
        if (CVHighLevel.nInit() != 0)
            throw new AssertionError("the engine did not start");
        for (int type = 19; type <= 21; ++type)
            GUIEvents.setEventTypeEnabled(type, true);
        Thread poller = new Thread(TargetPickingChild::printEvents);
        poller.setDaemon(true);
        poller.start();
        say("ready");
        BufferedReader in = new BufferedReader(
                new InputStreamReader(System.in, StandardCharsets.UTF_8));
        for (String line; (line = in.readLine()) != null;) {
            String[] words = line.split(" ");
            if (words[0].equals("start")) {
                boolean started = CVHighLevel.startCaptureTargetWindow(
                        Boolean.parseBoolean(words[1]), Boolean.parseBoolean(words[2]),
                        Integer.parseInt(words[3]), 1, 2);
                say("started " + started);
            } else if (words[0].equals("identify")) {
                say("identified " + CVHighLevel.identifyTargetWindow(line.substring(9)));
            } else if (words[0].equals("stop")) {
                CVHighLevel.stopCaptureTargetWindow();
                say("stopped");
            }
        }
        CVHighLevel.delete();
    }

    private static synchronized void say(String line) {
        System.out.println(line);
        System.out.flush();
    }

    private static String pair(int packed) {
        return (packed >> 16) + "," + (short) packed;
    }

    private static void printEvents() {
        int[] fields = new int[6];
        for (;;) {
            String text = GUIEvents.getLogEvent(fields);
            if (text == null) {
                try {
                    Thread.sleep(5);
                } catch (InterruptedException stop) {
                    return;
                }
                continue;
            }
            if (fields[0] < 19 || fields[0] > 21)
                continue;
            String line = "event " + fields[0] + " " + fields[1] + " " + fields[2] + " "
                    + fields[3] + " " + pair(fields[4]);
            if (fields[0] == 20)
                line += " " + pair(fields[5]) + " " + text;
            say(line);
        }
    }
}
