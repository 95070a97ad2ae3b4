package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.AppleScriptAction;
import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.ProjectJNI;
import com.vorn.cv.jni.TTransExecuteFileAction;
import com.vorn.cv.jni.TTransMsg;
import com.vorn.cv.jni.TabletJNI;
import com.vorn.cv.jni.screens.Screen;
import com.vorn.cv.jni.screens.ScreenAction;
import com.vorn.cv.jni.screens.ScreenControl;
import com.vorn.cv.jni.screens.ScreenManager;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * Execute-file and script actions made and read through the exports, a file started at once in
 * a folder of the front end's choosing, and the families with fixed answers (tablet, screens).
 */
class ExecuteAndScriptTest {
    static {
        Engine.load();
    }

    private static void waitFor(java.util.function.BooleanSupplier done) throws Exception {
        for (long end = System.nanoTime() + 10_000_000_000L; !done.getAsBoolean();) {
            assertTrue(System.nanoTime() < end, "timed out");
            Thread.sleep(10);
        }
    }

    @Test
    void actionsThroughTheExportsAndAFileStartedAtOnce() throws Exception {
        CVHighLevel.nCreate(null);
        CVHighLevel.nInit();
        Path project = Engine.writeProject("exec.crvp", "P", "a", "b", "c");
        assertTrue(ProjectJNI.openProject(project.toString()));

        // Translator 0: an execute-file action, replaced in place by a second install.
        CVHighLevel.createExecuteFileTranslation(0, 0, "tools/old.sh", "");
        long execute = TTransExecuteFileAction.nInit(0, 0, false);
        CVHighLevel.createExecuteFileTranslation(0, 0, "tools/run me.sh", "-v \"%pp% x\"");
        assertEquals(execute, TTransExecuteFileAction.nInit(0, 0, false));
        assertEquals("tools/run me.sh", TTransExecuteFileAction.__getFileName(execute));
        assertEquals("-v \"%pp% x\"", TTransExecuteFileAction.__getParams(execute));
        assertEquals("Start/show tools/run me.sh",
                TTransMsg.nGetOutDisplayString(TTransMsg.nInit(0, 0)));

        // Translator 1: a script action; a second create keeps it.
        long script = AppleScriptAction.nCreate(0, 1, false);
        assertNotEquals(0, script);
        assertEquals(script, AppleScriptAction.nCreate(0, 1, false));
        AppleScriptAction.nSetScript(script, "on run(a)\n  beep\nend run");
        AppleScriptAction.nSetDescription(script, "beeps");
        // The name and parameter checks come back as text (empty: valid); the text is kept.
        String[][] names = {
            {"a_b1", ""},
            {"1abc", "cannot start a function name with a number"},
            {"a-b", "invalid character in function name"},
            {"f\u00e9", "invalid character in function name"},
            {"", ""},
            {"Beep_2", ""},
        };
        for (String[] name : names) {
            assertEquals(name[1], AppleScriptAction.nSetScriptName(script, name[0]), name[0]);
            assertEquals(name[0], AppleScriptAction.nGetScriptName(script));
        }
        String[][] params = {
            {"pp,,qq", "No variable name given."},
            {"pp, zz9", "'zz9' is not a valid variable."},
            {"", ""},
            {"pp, GA", ""},
        };
        for (String[] param : params) {
            assertEquals(param[1], AppleScriptAction.nSetParams(script, param[0]), param[0]);
            assertEquals(param[0], AppleScriptAction.nGetParams(script));
        }
        assertFalse(AppleScriptAction.nTestExecute(script));
        assertEquals("AppleScript: Beep_2(pp, GA)",
                TTransMsg.nGetOutDisplayString(TTransMsg.nInit(0, 1)));
        AppleScriptAction.setGlobalAppleScript("property x : 1");

        // What the lookups raise, and what a handle naming something else gives.
        Object[][] failures = {
            {(Runnable) () -> AppleScriptAction.nInit(0, 0, false),
                "internal error: 0.0: TransAction of type 15 requested, but got type 10!"},
            {(Runnable) () -> TTransExecuteFileAction.nInit(0, 1, false),
                "internal error: 0.1: TransAction of type 10 requested, but got type 15!"},
            {(Runnable) () -> AppleScriptAction.nCreate(0, 7, false),
                "internal error: out action not found in preset with name '0' in translator "
                        + "with index '7'"},
            {(Runnable) () -> ScreenAction.nGetInstance(0, 1, false),
                "internal error: 0.1: TransAction of type 13 requested, but got type 15!"},
        };
        for (Object[] failure : failures) {
            Exception e = assertThrows(Exception.class, ((Runnable) failure[0])::run);
            assertEquals(failure[1], e.getMessage());
        }
        assertEquals("", AppleScriptAction.nGetScript(execute));
        assertEquals("", AppleScriptAction.nSetScriptName(execute, "1x"));
        assertFalse(AppleScriptAction.nTestExecute(execute));
        assertEquals("", TTransExecuteFileAction.__getFileName(script));
        assertEquals("", AppleScriptAction.nGetDescription(0));

        // Saved and read back: old handles are stale, new ones read the same.
        Path saved = Engine.home().resolve("exec-saved.crvp");
        assertTrue(ProjectJNI.saveProject(saved.toString()));
        ProjectJNI.closeProject();
        assertEquals("", AppleScriptAction.nGetScript(script));
        assertTrue(ProjectJNI.openProject(saved.toString()));
        long reread = AppleScriptAction.nInit(0, 1, false);
        assertEquals("on run(a)\n  beep\nend run", AppleScriptAction.nGetScript(reread));
        assertEquals("Beep_2", AppleScriptAction.nGetScriptName(reread));
        assertEquals("pp, GA", AppleScriptAction.nGetParams(reread));
        assertEquals("beeps", AppleScriptAction.nGetDescription(reread));
        assertEquals("property x : 1", AppleScriptAction.getGlobalAppleScript());
        assertEquals("-v \"%pp% x\"",
                TTransExecuteFileAction.__getParams(TTransExecuteFileAction.nInit(0, 0, false)));

        // Started at once: a script in a folder with spaces records its arguments, its folder
        // and its open descriptors (the JVM has many; none may reach the child).
        Path folder = Engine.home().resolve("my tools dir");
        Files.createDirectories(folder);
        Path marker = folder.resolve("marker");
        Path recorder = folder.resolve("record args.py");
        Files.writeString(recorder, "#!/usr/bin/python3\n"
                + "import os, sys\n"
                + "fds = []\n"
                + "for fd in range(1024):\n"
                + "    try:\n"
                + "        os.fstat(fd)\n"
                + "        fds.append(str(fd))\n"
                + "    except OSError:\n"
                + "        pass\n"
                + "lines = sys.argv[1:] + [os.getcwd(), ','.join(fds)]\n"
                + "with open('marker.part', 'w') as out:\n"
                + "    out.write('\\n'.join(lines) + '\\n')\n"
                + "os.rename('marker.part', 'marker')\n",
                StandardCharsets.UTF_8);
        assertTrue(recorder.toFile().setExecutable(true));
        assertTrue(CVHighLevel.executeFile("record args.py",
                "one \"two words\" $(id);`id` it's", folder.toString()));
        waitFor(() -> Files.exists(marker));
        assertEquals(List.of("one", "two words", "$(id);`id`", "it's", folder.toString(), "0,1,2"),
                Files.readAllLines(marker));
        assertFalse(CVHighLevel.executeFile("corvane-no-such-program", "", folder.toString()));

        // A project file is opened in place of the current one, once this call has returned.
        Path next = Engine.writeProject("next.crvp", "Next", "n");
        Files.move(next, folder.resolve("next.crvp"));
        assertTrue(CVHighLevel.executeFile("next.crvp", "", folder.toString()));
        waitFor(() -> folder.resolve("next.crvp").toString().equals(
                ProjectJNI.getLoadedFilename()));
        waitFor(() -> List.of(ProjectJNI.getPresetNames()).equals(List.of("Next")));

        // No tablet; screens answer their fixed results; a screen action is never found.
        assertFalse(TabletJNI.hasTablet());
        assertFalse(ScreenManager.hasScreens());
        assertEquals(0, ScreenManager.nGetScreenCount());
        assertEquals(-1, ScreenManager.nAdd("S"));
        assertNull(Screen.nGetName(0));
        assertEquals("", ScreenControl.nToXMLString(0));
        assertEquals(0, ScreenAction.getProjectWindowNames().length);
        CVHighLevel.removeAction(0, 0, false);
        assertEquals(0, ScreenAction.nGetInstance(0, 0, false));
        CVHighLevel.delete();
    }
}
