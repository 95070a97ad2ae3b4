package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.vorn.cv.jni.CVHighLevel;
import com.vorn.cv.jni.PresetJNI;
import com.vorn.cv.jni.ProjectJNI;
import com.vorn.cv.jni.RulesJNI;
import com.vorn.cv.jni.TranslatorJNI;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;

/** Presets, translators and rules edited through the exports survive a save and a reopen. */
class EditingTest {
    static {
        Engine.load();
    }

    private static final String EMOJI_NAME = "Drums \uD83E\uDD41";

    /** Records the rule report calls as words. */
    public static final class Callbacks {
        final List<String> calls = new ArrayList<>();

        public void callbackSetOperation(int kind) { calls.add("op" + kind); }
        public void callbackSetOperands(boolean tv, int t, boolean lv, int l, boolean rv, int r) {
            calls.add("operands(" + tv + t + "," + lv + l + "," + rv + r + ")");
        }
        public void callbackSetLabel(String text, String error) {
            calls.add("label(" + text + "," + error + ")");
        }
        public void callbackSetComparator(int condOp) { calls.add("cmp" + condOp); }
        public void callbackSetComparands(boolean lv, int l, boolean rv, int r, boolean xv, int x) {
            calls.add("comparands(" + lv + l + "," + rv + r + "," + xv + x + ")");
        }
    }

    private static String report(String line) {
        Callbacks callbacks = new Callbacks();
        assertTrue(RulesJNI.nParseRule(callbacks, line));
        return String.join(" ", callbacks.calls);
    }

    @Test
    void editSaveReopenAndReadBack() throws Exception {
        CVHighLevel.nCreate(null);
        CVHighLevel.nInit();
        Path original = Engine.writeProject("edit.crvp", "First", "a", "b");
        assertTrue(ProjectJNI.openProject(original.toString()));

        // Presets.
        assertEquals(-1, CVHighLevel.addPreset(0, "First"));
        assertEquals(1, CVHighLevel.addPreset(-1, "Second"));
        CVHighLevel.renamePreset(1, EMOJI_NAME);
        CVHighLevel.movePreset(1, 0);
        CVHighLevel.setPresetEnabled(0, false);
        CVHighLevel.SetAlwaysActivePresetSwitchIgnore(0, true);
        Exception missing = assertThrows(Exception.class, () -> CVHighLevel.deletePreset(7));
        assertEquals("internal error: preset with index '7' not found [delPreset]",
                missing.getMessage());
        assertEquals(2, PresetJNI.getPresetCount());
        assertEquals(EMOJI_NAME, PresetJNI.getPresetName(0));
        assertNull(PresetJNI.getPresetName(2));

        // Translators of the emoji preset.
        assertEquals(0, CVHighLevel.addTranslator(0, -1, "one"));
        assertEquals(1, CVHighLevel.addTranslator(0, -1, "two"));
        assertEquals(-1, CVHighLevel.addTranslator(0, 5, "none"));
        CVHighLevel.renameTranslator(0, 1, "zwei");
        CVHighLevel.setTranslatorEnabled(0, 1, false);
        CVHighLevel.setEnableProcessing(0, 1, true);
        CVHighLevel.setTranslatorSwallow(0, 1, true);
        assertFalse(CVHighLevel.isOutputOriginal(0, 1));
        assertArrayEquals(new String[] {"zwei", "false", "true"},
                CVHighLevel.getTranslatorGeneralInfo(0, 1));

        // Rules.
        assertNull(RulesJNI.parseCode(0, 0, "pp=1\nif pp==1 then qq=2"));
        // A translator without an incoming action is saved only for its rules.
        assertNull(RulesJNI.parseCode(0, 1, "pp=2"));
        Exception syntax = assertThrows(Exception.class, () -> RulesJNI.parseLine(0, 0, 2, "pp="));
        assertEquals(RulesJNI.getRuleErrorText(0, 0, 2), syntax.getMessage());
        assertTrue(RulesJNI.isErronous(0, 0, 2));
        RulesJNI.parseLine(0, 0, 2, "label \"end\"");
        assertThrows(Exception.class, () -> RulesJNI.parseLine(0, 0, 2_000_000, "pp=1"));
        assertTrue(RulesJNI.addRule(0, 0, 3, false, 13));
        assertFalse(RulesJNI.addRule(0, 0, 0, false, 19));
        CVHighLevel.setRuleJump(0, 0, 3, "end");
        Exception bounds = assertThrows(Exception.class,
                () -> CVHighLevel.setRuleLabel(0, 1, 5, "x"));
        assertEquals("rule index out of bounds", bounds.getMessage());
        assertArrayEquals(new String[] {"end"}, CVHighLevel.getGoTos(0, 0));

        // Clipboard: the translator pasted behind itself, the preset pasted as "(1)".
        String[] translator = TranslatorJNI.getClipboardData(0, 0);
        assertTrue(TranslatorJNI.addFromClipboardData(0, translator, 2));
        assertFalse(TranslatorJNI.addFromClipboardData(0, translator, 9));
        String[] preset = PresetJNI.getClipboardData(0);
        assertTrue(PresetJNI.addFromClipboardData(preset, 99));
        assertEquals(EMOJI_NAME + " (1)", PresetJNI.getPresetName(2));

        String[][] before = snapshot();
        Path saved = Engine.home().resolve("edited.crvp");
        assertTrue(ProjectJNI.saveProject(saved.toString()));
        ProjectJNI.closeProject();
        assertTrue(ProjectJNI.openProject(saved.toString()));
        String[][] after = snapshot();
        for (int i = 0; i < before.length; ++i)
            assertArrayEquals(before[i], after[i], "row " + i);
        Callbacks stored = new Callbacks();
        assertTrue(RulesJNI.nPopulateRule(stored, 0, 0, 1));
        assertEquals("op0 operands(true2,false2,false0) cmp1 comparands(true1,false1,false0)",
                String.join(" ", stored.calls));
        assertFalse(RulesJNI.nPopulateRule(new Callbacks(), 0, 0, 99));

        assertTrue(String.join("\n", PresetJNI.exportAsText(0)).contains(EMOJI_NAME));
        assertTrue(String.join("\n", TranslatorJNI.exportAsText(0, 0)).contains("one"));
        assertNull(PresetJNI.exportAsText(9));
        assertNull(TranslatorJNI.exportAsText(0, 9));
        CVHighLevel.delete();
    }

    /** What the exports show of the project, one row per preset and per translator. */
    private static String[][] snapshot() {
        List<String[]> rows = new ArrayList<>();
        for (int p = 0; p < PresetJNI.getPresetCount(); ++p) {
            rows.add(CVHighLevel.getPreset(p));
            rows.add(new String[] {String.valueOf(CVHighLevel.IsAlwaysActivePresetSwitchIgnore(p))});
            for (int t = 0; t < TranslatorJNI.getTranslatorCount(p); ++t) {
                rows.add(CVHighLevel.getTranslator(p, t));
                rows.add(CVHighLevel.getTranslatorGeneralInfo(p, t));
                rows.add(CVHighLevel.getRules(p, t));
            }
        }
        return rows.toArray(new String[0][]);
    }

    @Test
    void ruleReportsForEachKind() {
        String[][] cases = {
            {"pp=qq+1", "op1 operands(true1,true2,false1) cmp6"},
            {"if gb>=3 then pp=5", "op0 operands(true1,false5,false0) cmp3 comparands(true11,false3,false0)"},
            {"goto \"a\"", "op11 label(a,) cmp6"},
            {"label \"b\"", "op12 label(b,) cmp6"},
            {"// note", "op13 label(// note,) cmp6"},
            {"skip next rule", "op15 cmp6"},
            {"exit rules, skip Outgoing Action", "op18 cmp6"},
        };
        for (String[] c : cases)
            assertEquals(c[1], report(c[0]), c[0]);
        assertTrue(report("pp=").startsWith("op14 label(pp=,"));
        assertFalse(RulesJNI.nParseRule(new Object(), "pp=1"));
    }
}
