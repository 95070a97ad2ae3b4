// The exports that edit, list and report the rules of a translator: each converts its
// arguments, calls the rules editor and converts the result.
#include "com_vorn_cv_jni_CVHighLevel.h"
#include "com_vorn_cv_jni_RulesJNI.h"

#include "host/jni/FacadeCall.h"
#include "host/jni/JniRuleCallbacks.h"
#include "host/jni/JniText.h"

using Tr::CVHighLevel;
using Tr::VarOrNumber;
using Vorn::VString;
using Vorn::VStringList;
using namespace Tr::Jni;

namespace {

// Packs a Java flag and number into one operand. For example, isVariable JNI_TRUE with value 3
// gives {true, 3}, and JNI_FALSE with 3 gives {false, 3}.
VarOrNumber operand(jboolean isVariable, jint value) {
    return VarOrNumber{isTrue(isVariable), value};
}

// An empty optional becomes a null Java string, so Java can tell "no text" apart from an empty
// text.
jstring optionalText(JNIEnv* env, const std::optional<VString>& text) {
    return text ? toJava(env, *text) : nullptr;
}

// Works like optionalText but for lists: an empty optional gives a null array, not an empty one.
jobjectArray optionalList(JNIEnv* env, const std::optional<VStringList>& list) {
    return list ? arrayToJava(env, *list) : nullptr;
}

} // namespace

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getRules(JNIEnv* env, jclass,
                                                                         jint preset,
                                                                         jint translator) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        // Returns the display texts of all rules in one translator, or null when the editor gives
        // no list.
        return optionalList(env, rulesEditor(facade).displayTexts(preset, translator));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_getRuleDescription(JNIEnv* env, jclass,
                                                                              jint preset,
                                                                              jint translator) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        // The description is not optional, so it is always converted, even when empty.
        return toJava(env, rulesEditor(facade).description(preset, translator));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setRuleDescription(JNIEnv* env, jclass,
                                                                           jint preset,
                                                                           jint translator,
                                                                           jstring description) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        rulesEditor(facade).setDescription(preset, translator, fromJava(env, description));
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_RulesJNI_getRuleCount(JNIEnv* env, jclass, jint preset,
                                                                  jint translator) {
    return withFacade(env, jint(0), [&](CVHighLevel& facade) {
        // 0 is both a real count and the fallback, so an empty translator looks the same as a call
        // that gave no result.
        return jint(rulesEditor(facade).ruleCount(preset, translator));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_RulesJNI_getRuleDisplayText(JNIEnv* env, jclass,
                                                                           jint preset,
                                                                           jint translator,
                                                                           jint rule) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        // Null when the editor has no display text for that rule.
        return optionalText(env, rulesEditor(facade).displayText(preset, translator, rule));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_RulesJNI_getRuleErrorText(JNIEnv* env, jclass,
                                                                         jint preset,
                                                                         jint translator,
                                                                         jint rule) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        // Null when the editor reports no error text for the rule.
        return optionalText(env, rulesEditor(facade).errorText(preset, translator, rule));
    });
}

// The misspelled method name belongs to the JNI symbol and must stay as the Java side declares it.
JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_RulesJNI_isErronous(JNIEnv* env, jclass,
                                                                    jint preset, jint translator,
                                                                    jint rule) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        return toJboolean(rulesEditor(facade).isErroneous(preset, translator, rule));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_RulesJNI_parseLine(JNIEnv* env, jclass, jint preset,
                                                               jint translator, jint rule,
                                                               jstring line) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Hands one line of rule text to the editor for that rule; nothing is returned to Java.
        rulesEditor(facade).parseLine(preset, translator, rule, fromJava(env, line));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_RulesJNI_parseCode(JNIEnv* env, jclass,
                                                                       jint preset, jint translator,
                                                                       jstring code) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        // Parses a block of code for the translator; an empty optional gives a null array.
        return optionalList(env,
                            rulesEditor(facade).parseCode(preset, translator, fromJava(env, code)));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_RulesJNI_addRule(JNIEnv* env, jclass, jint preset,
                                                                 jint translator, jint index,
                                                                 jboolean conditional, jint kind) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // conditional and kind go to the editor unchanged, and its success flag is returned.
        return toJboolean(
            rulesEditor(facade).addRule(preset, translator, index, isTrue(conditional), kind));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_RulesJNI_nParseRule(JNIEnv* env, jclass,
                                                                    jobject callbacks,
                                                                    jstring line) {
    // Uses guarded rather than withFacade because reportLine is a static member of TRulesEditor
    // that needs no facade. The line is parsed without touching any preset.
    return guarded(env, jboolean(JNI_FALSE), [&] {
        // The receiver wraps the Java callbacks object and lives only for this call. Its reports
        // reach Java while reportLine runs.
        JniRuleCallbacks receiver(env, callbacks);
        return toJboolean(Tr::TRulesEditor::reportLine(fromJava(env, line), receiver));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_RulesJNI_nPopulateRule(JNIEnv* env, jclass,
                                                                       jobject callbacks,
                                                                       jint preset, jint translator,
                                                                       jint rule) {
    // Unlike nParseRule, this needs the facade, since the rule is looked up by preset, translator
    // and index.
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        JniRuleCallbacks receiver(env, callbacks);
        return toJboolean(rulesEditor(facade).reportRule(preset, translator, rule, receiver));
    });
}

// The misspelled name is part of the JNI symbol. Each value comes with a flag saying whether it is
// a variable or a number, and operand packs each pair.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setRuleAssigment(
    JNIEnv* env, jclass, jint preset, jint translator, jint rule, jboolean targetIsVariable,
    jint target, jboolean sourceIsVariable, jint source) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        rulesEditor(facade).setAssignment(preset, translator, rule,
                                          operand(targetIsVariable, target),
                                          operand(sourceIsVariable, source));
    });
}

// Target, left and right are each packed from their own flag and value; op goes to the editor
// unchanged.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setRuleExpression(
    JNIEnv* env, jclass, jint preset, jint translator, jint rule, jboolean targetIsVariable,
    jint target, jboolean leftIsVariable, jint left, jboolean rightIsVariable, jint right,
    jint op) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        rulesEditor(facade).setExpression(
            preset, translator, rule, operand(targetIsVariable, target),
            operand(leftIsVariable, left), operand(rightIsVariable, right), op);
    });
}

// The argument order to setConditional follows the Java parameters: condition operator, kind, both
// condition operands, then target, left, right and the text. Swapping any pair here would silently
// mix up operands.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setRuleConditional(
    JNIEnv* env, jclass, jint preset, jint translator, jint rule, jint condOp, jint kind,
    jboolean condLeftIsVariable, jint condLeft, jboolean condRightIsVariable, jint condRight,
    jboolean targetIsVariable, jint target, jboolean leftIsVariable, jint left,
    jboolean rightIsVariable, jint right, jstring text) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        rulesEditor(facade).setConditional(
            preset, translator, rule, condOp, kind, operand(condLeftIsVariable, condLeft),
            operand(condRightIsVariable, condRight), operand(targetIsVariable, target),
            operand(leftIsVariable, left), operand(rightIsVariable, right), fromJava(env, text));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setRuleLabel(JNIEnv* env, jclass,
                                                                     jint preset, jint translator,
                                                                     jint rule, jstring name) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Gives the rule a label name, which setRuleJump rules can refer to by text.
        rulesEditor(facade).setLabel(preset, translator, rule, fromJava(env, name));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setRuleJump(JNIEnv* env, jclass,
                                                                    jint preset, jint translator,
                                                                    jint rule, jstring label) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // The jump target is given as label text, not as a rule index.
        rulesEditor(facade).setJump(preset, translator, rule, fromJava(env, label));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setRuleExitAndExecute(JNIEnv* env, jclass,
                                                                              jint preset,
                                                                              jint translator,
                                                                              jint rule) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // setRuleExitAndExecute and setRuleExitAndIgnore differ only in this flag: true here,
        // false in the other.
        rulesEditor(facade).setExit(preset, translator, rule, true);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setRuleExitAndIgnore(JNIEnv* env, jclass,
                                                                             jint preset,
                                                                             jint translator,
                                                                             jint rule) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // The same editor call as setRuleExitAndExecute, with the flag set to false.
        rulesEditor(facade).setExit(preset, translator, rule, false);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_deleteRule(JNIEnv* env, jclass, jint preset,
                                                                   jint translator, jint rule) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Nothing is returned to Java; the caller has to list the rules again to see the change.
        rulesEditor(facade).deleteRule(preset, translator, rule);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_moveRule(JNIEnv* env, jclass, jint preset,
                                                                 jint translator, jint rule,
                                                                 jboolean up) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // The up flag decides the direction of the move; JNI_FALSE moves the other way.
        rulesEditor(facade).moveRule(preset, translator, rule, isTrue(up));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getGoTos(JNIEnv* env, jclass,
                                                                         jint preset,
                                                                         jint translator) {
    return withFacade(env, jobjectArray(nullptr), [&](CVHighLevel& facade) {
        // jumpTexts returns a plain list rather than an optional, so the result is converted
        // directly, unlike getRules.
        return arrayToJava(env, rulesEditor(facade).jumpTexts(preset, translator));
    });
}
