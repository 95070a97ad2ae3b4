package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.ProjectJNI;
import com.vorn.cv.jni.TTransAction;
import com.vorn.cv.jni.TTransChangePresetAction;
import com.vorn.cv.jni.TTransMsg;
import com.vorn.cv.jni.TTransNoneAction;
import com.vorn.cv.jni.TTransSpecialAction;
import com.vorn.cv.jni.TTransTimerAction;
import com.vorn.cv.jni.TTransUnknownAction;
import com.vorn.cv.jni.TranslatorJNI;
import com.vorn.cv.jni.VarOrNumber;

import java.nio.file.Path;
import org.junit.jupiter.api.Test;

/** Actions and delays set through the exports, read back through handles and from the file. */
class ActionEditingTest {
    static {
        Engine.load();
    }

    private static final int TIMER = 4, ENABLE = 6, NONE = 7;

    @Test
    void actionsDelaysAndHandles() throws Exception {
        CVHighLevel.nCreate(null);
        CVHighLevel.nInit();
        Path original = Engine.writeProject("actions.crvp", "P", "a", "b", "c", "d");
        assertTrue(ProjectJNI.openProject(original.toString()));

        // Translator 0: preset change out, with a delay that survives the change to a timer.
        CVHighLevel.nCreateChangePresetTranslation(0, 0, false, 5, "Keys", true, 11);
        long change = TTransChangePresetAction.nInit(0, 0, false);
        assertEquals(5, TTransChangePresetAction.__getType(change));
        assertEquals("Keys", TTransChangePresetAction.__getPresetName(change));
        assertTrue(TTransChangePresetAction.__isVar(change));
        assertEquals(11, TTransChangePresetAction.__getIndex(change));
        TTransAction.nSetActionDelayType(change, 2);
        TTransAction.nSetActionDelay(change, false, 250);
        Exception wrongType = assertThrows(Exception.class,
                () -> TTransTimerAction.nInit(0, 0, false));
        assertEquals("internal error: 0.0: TransAction of type 4 requested, but got type 5!",
                wrongType.getMessage());

        CVHighLevel.nCreateTimerTranslation(0, 0, "Beat", 0, false, 10, false, 20, true, 12);
        assertEquals(0, TTransChangePresetAction.__getType(change)); // replaced: stale
        assertEquals("", TTransChangePresetAction.__getPresetName(change));
        long timer = TTransTimerAction.nInit(0, 0, false);
        assertNotEquals(0, timer);
        assertEquals("Beat", TTransTimerAction.__getName(timer));
        assertEquals("10", TTransTimerAction.__getInitialDelay(timer));
        assertEquals("20", TTransTimerAction.__getDelay(timer));
        assertEquals("gc", TTransTimerAction.__getRepetitions(timer));
        assertEquals(2, TTransAction.nGetActionDelayType(timer));
        assertEquals(250, TTransAction.nGetActionDelayValue(timer));
        assertFalse(TTransAction.nGetActionDelayIsVar(timer));
        Exception timerType = assertThrows(Exception.class,
                () -> CVHighLevel.nCreateTimerTranslation(0, 0, "x", 3, false, 0, false, 0, false, 1));
        assertEquals("internal error: Unknown timer type [getTimerType]", timerType.getMessage());

        // Translator 1: an enable action; translator 2: none; translator 3 deleted below.
        CVHighLevel.nCreateSpecialTranslation(0, 1, false, 1);
        assertEquals(1, TTransSpecialAction.__getType(TTransSpecialAction.nInit(0, 1, false)));
        CVHighLevel.createNoneTranslation(0, 2, false);
        assertNotEquals(0, TTransNoneAction.nInit(0, 2, false));
        assertEquals(NONE, TranslatorJNI.nGetActionType(0, 2, false));
        assertEquals(-1, TranslatorJNI.nGetActionType(0, 9, false));
        assertArrayEquals(new String[] {"Beat"}, CVHighLevel.getTimerNames());

        long doomed = TTransMsg.nInit(0, 3);
        long doomedAction = TTransAction.nInit(0, 3, true);
        assertTrue(TTransMsg.nIsActive(doomed));
        CVHighLevel.deleteTranslator(0, 3);
        assertFalse(TTransMsg.nIsActive(doomed));
        assertEquals("", TTransMsg.nGetInDisplayString(doomed));
        assertEquals(0, TTransAction.nGetActionDelayValue(doomedAction));
        Exception missing = assertThrows(Exception.class, () -> TTransAction.nInit(0, 3, false));
        assertEquals("internal error: out action not found in preset with name '0' in "
                + "translator with index '3'", missing.getMessage());

        // The messages the handle and lookup exports raise, with their neutral results.
        Object[][] failures = {
            {(Runnable) () -> TTransMsg.nInit(-1, 0),
                "Internal error: index out of bounds (translator=0, preset=-1)"},
            {(Runnable) () -> TTransAction.nInit(0, -2, true),
                "internal error: index out of bounds (translator=-2, preset=0)"},
            {(Runnable) () -> TTransAction.nInit(4, 0, true),
                "internal error: in action not found in preset with name '4' in translator "
                        + "with index '0'"},
            {(Runnable) () -> CVHighLevel.getRules(0, -1),
                "Internal error: index out of bounds (translator=-1, preset=0)"},
            {(Runnable) () -> CVHighLevel.getTranslatorCount(9),
                "internal error: translator list in preset with index '9' not found "
                        + "[getTranslatorCount]"},
            {(Runnable) () -> CVHighLevel.executeTimer(0, 1, false, true),
                "internal error: Timer not found in preset with name '0' in translator with "
                        + "index '1'"},
        };
        for (Object[] failure : failures) {
            Exception e = assertThrows(Exception.class, ((Runnable) failure[0])::run);
            assertEquals(failure[1], e.getMessage());
        }
        assertEquals(0, TTransMsg.nInit(0, 9));
        // Any kind of action through the unknown-action variant: its stored form.
        assertTrue(TTransUnknownAction.__getExportString(TTransUnknownAction.nInit(0, 1, true))
                           .startsWith("MID"));

        long translator = TTransMsg.nInit(0, 0);
        String outgoing = TTransMsg.nGetOutDisplayString(translator);
        Path saved = Engine.home().resolve("actions-saved.crvp");
        assertTrue(ProjectJNI.saveProject(saved.toString()));
        ProjectJNI.closeProject();
        assertTrue(ProjectJNI.openProject(saved.toString()));
        assertEquals("", TTransMsg.nGetOutDisplayString(translator)); // reloaded: stale
        assertEquals(0, TTransTimerAction.__getType(timer));

        assertEquals(TIMER, TranslatorJNI.nGetActionType(0, 0, false));
        assertEquals(ENABLE, TranslatorJNI.nGetActionType(0, 1, false));
        assertEquals(NONE, TranslatorJNI.nGetActionType(0, 2, false));
        long reread = TTransTimerAction.nInit(0, 0, false);
        assertEquals("gc", TTransTimerAction.__getRepetitions(reread));
        assertEquals(250, TTransAction.nGetActionDelayValue(reread));
        assertEquals(outgoing, TTransMsg.nGetOutDisplayString(TTransMsg.nInit(0, 0)));

        assertEquals(TIMER, CVHighLevel.nGetActionTypeFromMagic("Tim0TimT"));
        assertEquals(NONE, CVHighLevel.nGetActionTypeFromMagic("None"));
        assertEquals(0, CVHighLevel.nGetActionTypeFromMagic("Zzzz"));
        assertEquals(0, CVHighLevel.nGetActionTypeFromMagic("Ti"));
        CVHighLevel.setEngineEnabled(false);
        assertFalse(CVHighLevel.isEngineEnabled());
        CVHighLevel.setEngineEnabled(true);
        assertTrue(CVHighLevel.isEngineEnabled());
        String[] locals = CVHighLevel.getVariableValues(false, false);
        assertEquals("oo=0", locals[0]);
        assertEquals(0, CVHighLevel.getVariableValues(true, true).length);
        CVHighLevel.delete();
    }

    @Test
    void variablesAndNumbers() {
        assertEquals("ga", VarOrNumber.nGetVariableFromIndex(10));
        assertEquals("", VarOrNumber.nGetVariableFromIndex(370));
        assertEquals(12, VarOrNumber.nGetVariableIndex("GC"));
        assertEquals(-1, VarOrNumber.nGetVariableIndex("g"));
        assertEquals(0, VarOrNumber.nParseNumber(""));
        assertEquals(31, VarOrNumber.nParseNumber("0x1F"));
        IllegalArgumentException bad = assertThrows(IllegalArgumentException.class,
                () -> VarOrNumber.nParseNumber("12x"));
        assertEquals("field is not a number", bad.getMessage());
        assertEquals(370, CVHighLevel.nGetAllVariableNames().length);
    }
}
