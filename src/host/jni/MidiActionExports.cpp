// The exports of MIDI actions: reading them by handle, building them in a translator through
// the project editor, and the editor's MIDI capture. Captured actions have handles too, so the
// same readers serve both and nApplyMIDI copies a captured message into a translator.
#include "com_vorn_cv_jni_TTransMidiAction.h"

#include "engine/ActionTypes.h"
#include "engine/Variables.h"
#include "foundation/ErrorMessageCollector.h"
#include "foundation/VException.h"
#include "host/jni/FacadeCall.h"
#include "host/jni/HandleCall.h"
#include "host/jni/JniText.h"
#include "midi/MidiMessageText.h"
#include "midi/TTransMidiAction.h"

#include <cstdlib>
#include <string_view>

using Tr::CVHighLevel;
using Tr::SimpleMidiMessage;
using Tr::TTransAction;
using Tr::TTransMidiAction;
using Tr::VarOrNumber;
using Vorn::VString;
using namespace Tr::Jni;

namespace {

// read(action) for the MIDI action behind the handle; neutral when there is none.
template <class Result, class Read>
Result readMidiAction(CVHighLevel& facade, jlong handle, Result neutral, Read read) {
    // The handle is resolved as a general action and the cast decides. A handle of a non-MIDI
    // action reads as neutral instead of failing.
    return withHandle<TTransAction>(facade, handle, neutral, [&](TTransAction& action) {
        const auto* midi = dynamic_cast<const TTransMidiAction*>(&action);
        return midi ? read(*midi) : neutral;
    });
}

template <class Result, class Read>
Result withMidiAction(JNIEnv* env, jlong handle, Result neutral, Read read) {
    // neutral serves twice: as withFacade's own fallback and as the value for a handle that names
    // no MIDI action.
    return withFacade(env, neutral, [&](CVHighLevel& facade) {
        return readMidiAction(facade, handle, neutral, read);
    });
}

// read(simple) for the simple message behind the handle; neutral without one.
template <class Result, class Read>
Result withSimple(JNIEnv* env, jlong handle, Result neutral, Read read) {
    return withMidiAction(env, handle, neutral, [&](const TTransMidiAction& action) {
        // A MIDI action holding no simple message reads as neutral, the same as a missing action.
        return action.simple() ? read(*action.simple()) : neutral;
    });
}

// A text of the MIDI action behind the handle; empty when there is none.
template <class Read> jstring midiText(JNIEnv* env, jlong handle, Read read) {
    // The conversion happens inside the facade call, with the empty VString as neutral. A missing
    // action therefore gives an empty Java string, and null comes back only when the facade call
    // fails.
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        return toJava(env, readMidiAction(facade, handle, VString(), read));
    });
}

template <class Read> jstring simpleText(JNIEnv* env, jlong handle, Read read) {
    // Gives the empty text when the action holds no simple message.
    return midiText(env, handle, [&](const TTransMidiAction& action) {
        return action.simple() ? read(*action.simple()) : VString();
    });
}

// A decimal number, else the variable the first two characters name (the number 0 when they
// name none).
VarOrNumber fieldOf(const VString& text) {
    // At most one leading minus is skipped before the digits are checked. For example, "-12"
    // leaves "12", which passes, and atoi on the whole text gives -12. "12a" fails and goes to the
    // variable lookup.
    const std::string_view digits =
        text.view().substr(!text.isEmpty() && text.charAt(0) == '-' ? 1 : 0);
    // The limit of nine digits keeps atoi within int range, since 999999999 is below 2^31.
    if (!digits.empty() && digits.size() <= 9 &&
        digits.find_first_not_of("0123456789") == std::string_view::npos)
        return VarOrNumber::number(std::atoi(text.c_str()));
    const int variable = Tr::variableIndexAt(text, 0);
    // A negative index means the text names no variable, and it then becomes the number 0.
    return variable >= 0 ? VarOrNumber::variable(variable) : VarOrNumber::number(0);
}

int variableOf(const VString& text) {
    // Texts shorter than two characters give -1 without a lookup; for example, "" and "x" both
    // give -1.
    return text.length() < 2 ? -1 : Tr::variableIndexAt(text, 0);
}

// The slot's action when it is a MIDI action.
bool holdsMidiAction(CVHighLevel& facade, jint preset, jint translator, bool incoming) {
    Tr::TProjectEditor editor = projectEditor(facade);
    // Checks the dynamic type of the chosen side's action in the slot. An empty side fails the
    // cast and gives false.
    return editor.readTranslator(preset, translator, false, [&](const Tr::TTransMsg& target) {
        const TTransAction* action = incoming ? target.incoming() : target.outgoing();
        return dynamic_cast<const TTransMidiAction*>(action) != nullptr;
    });
}

} // namespace

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nInit(JNIEnv* env, jclass,
                                                                    jint preset, jint translator,
                                                                    jboolean incoming) {
    return withFacade(env, jlong(0), [&](CVHighLevel& facade) {
        // Calls the editor directly rather than the shared actionHandle helper. The result is 0
        // when the facade call fails.
        return jlong(projectEditor(facade).actionHandle(preset, translator, isTrue(incoming),
                                                        Tr::kTypeMidi));
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetType(JNIEnv* env, jclass,
                                                                      jlong handle) {
    return withMidiAction(env, handle, jint(0), [](const TTransMidiAction& action) {
        // Returns 1 for a simple message. It returns 0 for a raw message and also for a handle
        // that names no MIDI action.
        return jint(action.simple() ? 1 : 0);
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleType(JNIEnv* env, jclass,
                                                                            jlong handle) {
    // Three cases are kept apart: -2 means no MIDI action, -1 means a MIDI action without a simple
    // message, and any other value is the simple type.
    return withMidiAction(env, handle, jint(-2), [](const TTransMidiAction& action) {
        return jint(action.simple() ? action.simple()->type() : -1);
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleChannel(JNIEnv* env,
                                                                                  jclass,
                                                                                  jlong handle) {
    // Each field prints through its own toString, so a variable field reads differently from a
    // number.
    return simpleText(env, handle,
                      [](const SimpleMidiMessage& simple) { return simple.channel().toString(); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleValue1(JNIEnv* env,
                                                                                 jclass,
                                                                                 jlong handle) {
    return simpleText(env, handle,
                      [](const SimpleMidiMessage& simple) { return simple.value1().toString(); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleValue2(JNIEnv* env,
                                                                                 jclass,
                                                                                 jlong handle) {
    return simpleText(env, handle,
                      [](const SimpleMidiMessage& simple) { return simple.value2().toString(); });
}

JNIEXPORT jstring JNICALL
Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleChannelSetVar(JNIEnv* env, jclass, jlong handle) {
    return simpleText(env, handle, [](const SimpleMidiMessage& simple) {
        // The name of the variable the channel sets, made by Tr::variableName from the stored
        // index.
        return Tr::variableName(simple.channelVar());
    });
}

JNIEXPORT jstring JNICALL
Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleValue1SetVar(JNIEnv* env, jclass, jlong handle) {
    return simpleText(env, handle, [](const SimpleMidiMessage& simple) {
        // The same as the channel, for the variable that value 1 sets.
        return Tr::variableName(simple.value1Var());
    });
}

JNIEXPORT jstring JNICALL
Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleValue2SetVar(JNIEnv* env, jclass, jlong handle) {
    return simpleText(env, handle, [](const SimpleMidiMessage& simple) {
        // The same as the channel, for the variable that value 2 sets.
        return Tr::variableName(simple.value2Var());
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleFlags(JNIEnv* env, jclass,
                                                                             jlong handle) {
    // Returns 0 when there is no simple message, the same as an action whose flags are all clear.
    return withSimple(env, handle, jint(0),
                      [](const SimpleMidiMessage& simple) { return jint(simple.flags()); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleParamMSB(JNIEnv* env, jclass,
                                                                                jlong handle) {
    // Returns 0 when there is no simple message.
    return withSimple(env, handle, jint(0),
                      [](const SimpleMidiMessage& simple) { return jint(simple.paramMsb()); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetSimpleParamLSB(JNIEnv* env, jclass,
                                                                                jlong handle) {
    // Returns 0 when there is no simple message.
    return withSimple(env, handle, jint(0),
                      [](const SimpleMidiMessage& simple) { return jint(simple.paramLsb()); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetRawMIDIString(JNIEnv* env,
                                                                                  jclass,
                                                                                  jlong handle) {
    return midiText(env, handle, [](const TTransMidiAction& action) {
        // The raw text is regrouped by Tr::spacedPairs. It is empty when the action holds no raw
        // message.
        return action.raw() ? Tr::spacedPairs(action.raw()->text()) : VString();
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nGetDescription(JNIEnv* env, jclass,
                                                                                jlong handle) {
    // Returns an empty text when the handle names no MIDI action.
    return midiText(env, handle,
                    [](const TTransMidiAction& action) { return action.description(); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_setDescription(
    JNIEnv* env, jclass, jint preset, jint translator, jboolean incoming, jstring text) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // The description is converted first, so a failed conversion leaves the slot alone.
        const VString description = fromJava(env, text);
        // Returning here leaves a slot that holds another kind of action, or none, untouched.
        if (!holdsMidiAction(facade, preset, translator, isTrue(incoming)))
            return;
        projectEditor(facade).installAction<TTransMidiAction>(
            preset, translator, isTrue(incoming),
            [&](TTransMidiAction& action) { action.setDescription(description); });
    });
}

// The set-variable texts arrive in the order value2, value1, channel, the reverse of the fields.
// Below they are passed in channel, value1, value2 order.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nCreateSimpleMIDIAction(
    JNIEnv* env, jclass, jint preset, jint translator, jboolean incoming, jint type,
    jstring channel, jstring value1, jstring value2, jint paramMsb, jint paramLsb, jint flags,
    jstring value2SetVar, jstring value1SetVar, jstring channelSetVar) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Every text is parsed before installAction. A JavaExceptionPending from fromJava
        // therefore leaves the translator as it was.
        const VarOrNumber channelField = fieldOf(fromJava(env, channel));
        const VarOrNumber value1Field = fieldOf(fromJava(env, value1));
        const VarOrNumber value2Field = fieldOf(fromJava(env, value2));
        const int channelVar = variableOf(fromJava(env, channelSetVar));
        const int value1Var = variableOf(fromJava(env, value1SetVar));
        const int value2Var = variableOf(fromJava(env, value2SetVar));
        projectEditor(facade).installAction<TTransMidiAction>(
            preset, translator, isTrue(incoming), [&](TTransMidiAction& action) {
                // A negative flags value keeps its bit pattern through the cast. For example, -1
                // becomes 0xFFFFFFFF.
                action.setSimple(type, channelField, value1Field, value2Field, paramMsb, paramLsb,
                                 static_cast<uint32_t>(flags), channelVar, value1Var, value2Var);
            });
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_createRawMIDIAction(
    JNIEnv* env, jclass, jint preset, jint translator, jboolean incoming, jstring text) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        const VString raw = fromJava(env, text);
        // Checked before anything changes: a text that is no MIDI never replaces an action.
        Vorn::ErrorMessageCollector errors;
        // A temporary action of the same direction parses the text into an error collector. The
        // real install below passes no collector, because the text has already been accepted.
        TTransMidiAction(isTrue(incoming)).setRaw(raw, &errors);
        // All messages are joined with newlines into one VException, thrown inside withFacadeVoid.
        if (!errors.messages().isEmpty())
            throw Vorn::VException(errors.messages().getText("\n"));
        projectEditor(facade).installAction<TTransMidiAction>(
            preset, translator, isTrue(incoming),
            [&](TTransMidiAction& action) { action.setRaw(raw, nullptr); });
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nApplyMIDI(
    JNIEnv* env, jclass, jlong handle, jint preset, jint translator, jboolean incoming) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // The message is copied out first: the source may be an action of the same translator.
        TTransMidiAction message(isTrue(incoming));
        const bool found =
            withHandle<TTransAction>(facade, handle, false, [&](TTransAction& action) {
                const auto* midi = dynamic_cast<const TTransMidiAction*>(&action);
                return midi && message.copyMessageFrom(*midi);
            });
        if (!found)
            return jboolean(JNI_FALSE);
        // The host receives installAction's own result.
        return toJboolean(projectEditor(facade).installAction<TTransMidiAction>(
            preset, translator, isTrue(incoming),
            [&](TTransMidiAction& action) { action.copyMessageFrom(message); }));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nStartCapture(JNIEnv* env, jclass) {
    // Capture listens through the facade's MIDI manager. The stop, close and setting exports below
    // act on the same capture object.
    withFacadeVoid(env,
                   [](CVHighLevel& facade) { facade.midiCapture().start(facade.midiManager()); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nStopCapture(JNIEnv* env, jclass) {
    withFacadeVoid(env, [](CVHighLevel& facade) { facade.midiCapture().stop(); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nCloseCapture(JNIEnv* env, jclass) {
    withFacadeVoid(env, [](CVHighLevel& facade) { facade.midiCapture().close(); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nSetCaptureRaw(JNIEnv* env, jclass,
                                                                            jboolean raw) {
    // Forwarded to the capture as is; this code sets no order for it relative to nStartCapture.
    withFacadeVoid(env, [&](CVHighLevel& facade) { facade.midiCapture().setRaw(isTrue(raw)); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nSetCaptureTimingMessages(
    JNIEnv* env, jclass, jboolean timing) {
    // Forwarded to the capture in the same way as nSetCaptureRaw.
    withFacadeVoid(
        env, [&](CVHighLevel& facade) { facade.midiCapture().setTimingMessages(isTrue(timing)); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_TTransMidiAction_nRemoveCapturedAction(JNIEnv* env,
                                                                                   jclass,
                                                                                   jlong handle) {
    // Removes a captured action by its handle, the same kind of handle the readers above take.
    withFacadeVoid(env, [&](CVHighLevel& facade) { facade.midiCapture().remove(handle); });
}
