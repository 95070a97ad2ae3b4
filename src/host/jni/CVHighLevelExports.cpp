// The exports of CVHighLevel that start, stop and ask the facade, its settings and its general
// queries. The editing, MIDI, key and window families are in files of their own.
#include "com_vorn_cv_jni_CVHighLevel.h"

#include "engine/TActionRegistry.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransList.h"
#include "foundation/VException.h"
#include "host/LibraryInfo.h"
#include "host/jni/FacadeCall.h"
#include "host/jni/JniText.h"
#include "midi/MidiMessageText.h"
#include "midi/TTransMidiAction.h"
#include "project/TTextExport.h"
#include "project/TextFileSave.h"

using Tr::CVHighLevel;
using Vorn::VString;
using namespace Tr::Jni;

namespace {

// These are returned unchanged by getVersionFlags and getMaxVirtualMidiPortCount; nothing in this
// file derives or checks them.
constexpr int kVersionFlags = 2;
constexpr int kMaxVirtualMidiPorts = 9;

// A constant text, which needs no facade.
jstring constantText(JNIEnv* env, const VString& text) {
    // Only the conversion to a Java string is done here, and it runs through guarded rather than
    // withFacade.
    return guarded(env, jstring(nullptr), [&] { return toJava(env, text); });
}

// Stages are ordered integers. Every stage below kStageShutDown counts as running, so the exports
// that test this treat a facade that has begun shutting down like one that does no more work.
bool isRunning(const CVHighLevel& facade) {
    return facade.stage() < CVHighLevel::kStageShutDown;
}

} // namespace

// ---- start-up and shut-down ------------------------------------------------------------------

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_nCreate(JNIEnv* env, jclass,
                                                                jstring executablePath) {
    // The executable path is handed to the facade before start() runs. This order is kept by the
    // lambda.
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        facade.useExecutablePath(fromJava(env, executablePath));
        facade.start();
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setCommandLineArgs(JNIEnv* env, jclass,
                                                                           jobjectArray args) {
    // The Java array becomes a VStringList and is passed on here. The stage that reads the command
    // line is reached later through parseCommandLineArgs.
    withFacadeVoid(
        env, [&](CVHighLevel& facade) { facade.setCommandLineArgs(listFromJava(env, args)); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_CVHighLevel_nInit(JNIEnv* env, jclass) {
    // The result is the facade's own initialization error after initialize().
    // kInitializationFailed is the value given to withFacade beside the lambda.
    return withFacade(env, jint(CVHighLevel::kInitializationFailed), [](CVHighLevel& facade) {
        facade.initialize();
        return jint(facade.initializationError());
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_parseCommandLineArgs(JNIEnv* env, jclass) {
    withFacadeVoid(env, [](CVHighLevel& facade) {
        // Only a facade below stage 3 is advanced. At stage 3 or later the call does nothing, so
        // calling it again does not rerun the stages.
        if (facade.stage() < 3)
            facade.advanceTo(4); // runs the stages before, then the command line's
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_start(JNIEnv* env, jclass) {
    withFacadeVoid(env, [](CVHighLevel& facade) {
        // Devices start only while the facade is running. Once shut-down has begun, the call is
        // ignored.
        if (isRunning(facade))
            facade.startDevices();
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_delete(JNIEnv* env, jclass) {
    // Here the facade itself is being deleted, so the call goes through guardedVoid and the static
    // deleteFacade instead of withFacadeVoid.
    guardedVoid(env, [] { CVHighLevel::deleteFacade(); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setVersion(JNIEnv* env, jclass,
                                                                   jstring version) {
    withFacadeVoid(env, [&](CVHighLevel& facade) { facade.setVersion(fromJava(env, version)); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_hasCommandLineParam(JNIEnv* env, jclass,
                                                                                jstring name) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        const VString wanted = fromJava(env, name);
        // An empty name returns false at once. Without this check, an argument "-" or "--" would
        // equal "-" + "" or "--" + "" and be reported as found.
        if (wanted.isEmpty())
            return jboolean(JNI_FALSE);
        const Vorn::VStringList& args = facade.commandLineArgs();
        for (int i = 0; i < args.count(); ++i) {
            const VString& arg = args.get(i);
            // One-dash and two-dash forms both match, and equals is called with true for each. So
            // "close" matches "-close" and "--close", but not a bare "close" or "--closed".
            if (arg.equals(VString("-") + wanted, true) || arg.equals(VString("--") + wanted, true))
                return jboolean(JNI_TRUE);
        }
        return jboolean(JNI_FALSE);
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_hasCloseParam(JNIEnv* env, jclass) {
    return withFacade(env, jboolean(JNI_FALSE),
                      [](CVHighLevel& facade) { return toJboolean(facade.hasCloseParameter()); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_hasNoShowParam(JNIEnv* env, jclass) {
    return withFacade(env, jboolean(JNI_FALSE),
                      [](CVHighLevel& facade) { return toJboolean(facade.isNoShow()); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_getProjectFilenameToLoad(JNIEnv* env,
                                                                                    jclass) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        const CVHighLevel::StartupRecord* record = facade.startupRecord();
        // A project file named in the start-up record wins. With no record, or an empty name in
        // it, the facade's current project file name is returned instead.
        if (record && !record->projectFile.isEmpty())
            return toJava(env, record->projectFile);
        return toJava(env, facade.projectFileName());
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isVerboseOutputEnabled(JNIEnv* env,
                                                                                   jclass) {
    return withFacade(env, jboolean(JNI_FALSE),
                      [](CVHighLevel& facade) { return toJboolean(facade.isVerbose()); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isDebugOutputEnabled(JNIEnv* env,
                                                                                 jclass) {
    return withFacade(env, jboolean(JNI_FALSE),
                      [](CVHighLevel& facade) { return toJboolean(facade.isDebugOutput()); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isDebugBuild(JNIEnv*, jclass) {
    return JNI_FALSE;
}

// ---- the project and the log -----------------------------------------------------------------

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isProjectNonEmpty(JNIEnv* env, jclass) {
    return withFacade(env, jboolean(JNI_FALSE), [](CVHighLevel& facade) {
        // A facade past shut-down reports false without asking whether its project is empty.
        return toJboolean(isRunning(facade) && facade.isProjectNonEmpty());
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_logToFile(JNIEnv* env, jclass,
                                                                  jstring text) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Text is written only when the master log has a file. When it has none, the text is
        // dropped without an error.
        if (Tr::TLogFile* file = facade.masterLog().logFile())
            file->append(fromJava(env, text).c_str());
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_savePresetAsTextFile(JNIEnv* env, jclass,
                                                                             jint preset,
                                                                             jstring file) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Past shut-down, the same not-found error is thrown as for a missing preset, so Java sees
        // one message for both cases.
        if (!isRunning(facade))
            throw Vorn::VException(VString::format("Error: preset %d not found.", int(preset)));
        Vorn::VStringList lines;
        {
            // Held from the look-up on: an edit on another thread may delete the preset.
            Vorn::ReadLockGuard guard(facade.engine().presetHandler().presetLock());
            Tr::TTransList* list = facade.engine().presetHandler().preset(preset);
            if (!list)
                throw Vorn::VException(VString::format("Error: preset %d not found.", int(preset)));
            // The lines are built while the read lock is held. The file write after the block runs
            // without the lock, so saving to disk does not keep edits waiting.
            Tr::presetFileText(*list, lines);
        }
        const VString fileName = fromJava(env, file);
        // A false result from saveTextFile becomes a VException that names the file.
        if (!Tr::saveTextFile(facade.files(), fileName, lines))
            throw Vorn::VException(VString::format("Error: cannot save file %s", fileName.c_str()));
    });
}

// ---- the desktop -----------------------------------------------------------------------------

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isScreenReaderRunning(JNIEnv*, jclass) {
    return JNI_FALSE; // no screen reader setting to ask on this platform
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_bringApplicationToFront(JNIEnv* env,
                                                                                jclass) {
    withFacadeVoid(env, [](CVHighLevel& facade) { facade.bringToFront(); });
}

// Does nothing, and the flag is ignored.
JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_showApplicationIcon(JNIEnv*, jclass,
                                                                            jboolean) {}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_setWindowHasUnsavedChanges(JNIEnv*,
                                                                                       jclass,
                                                                                       jboolean) {
    // Always reports false, whatever flag is passed.
    return JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_checkAppplicationInstallation(JNIEnv*,
                                                                                          jclass) {
    // The installation check always passes.
    return JNI_TRUE;
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_setFriendlyDescription(JNIEnv*, jclass,
                                                                               jboolean friendly) {
    // A static setting on TTransMidiAction, reached without the facade, so it applies whether or
    // not a facade exists.
    Tr::TTransMidiAction::setFriendlyDescription(isTrue(friendly));
}

JNIEXPORT jintArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getIncomingPlugins(JNIEnv* env,
                                                                                jclass) {
    return guarded(env, jintArray(nullptr), [&] {
        std::vector<int> incoming, outgoing;
        // listTypes fills both lists on each call. This export keeps the incoming list and drops
        // the other; getOutgoingPlugins does the reverse.
        Tr::listTypes(incoming, outgoing);
        return intsToJava(env, incoming);
    });
}

JNIEXPORT jintArray JNICALL Java_com_vorn_cv_jni_CVHighLevel_getOutgoingPlugins(JNIEnv* env,
                                                                                jclass) {
    return guarded(env, jintArray(nullptr), [&] {
        std::vector<int> incoming, outgoing;
        Tr::listTypes(incoming, outgoing);
        return intsToJava(env, outgoing);
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_getMidiStringName(JNIEnv* env, jclass,
                                                                             jstring midi) {
    // Turns a MIDI text into its friendly description. No facade is involved, so guarded is
    // enough.
    return guarded(env, jstring(nullptr),
                   [&] { return toJava(env, Tr::friendlyMidiDescription(fromJava(env, midi))); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_getInstalledPresetsDir(JNIEnv* env,
                                                                                  jclass) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        return toJava(env, facade.installedPresetsDir());
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_getDefaultPresetsDir(JNIEnv* env,
                                                                                jclass) {
    return withFacade(env, jstring(nullptr),
                      [&](CVHighLevel& facade) { return toJava(env, facade.defaultPresetsDir()); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_askUserForFileDialog(
    JNIEnv* env, jclass, jstring title, jstring folder, jstring fileName, jstring filter,
    jboolean save) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        // The four Java texts and the save flag fill one FileChoice. Whatever askUserForFile
        // returns goes back to Java as a string.
        Platform::Dialogs::FileChoice choice;
        choice.title = fromJava(env, title).c_str();
        choice.folder = fromJava(env, folder).c_str();
        choice.fileName = fromJava(env, fileName).c_str();
        choice.filter = fromJava(env, filter).c_str();
        choice.save = isTrue(save);
        return toJava(env, facade.askUserForFile(choice));
    });
}

// ---- the product -----------------------------------------------------------------------------

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_CVHighLevel_getVersionFlags(JNIEnv*, jclass) {
    return kVersionFlags;
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_CVHighLevel_getMaxVirtualMidiPortCount(JNIEnv*,
                                                                                   jclass) {
    return kMaxVirtualMidiPorts;
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_nGetAppFullName(JNIEnv* env, jclass) {
    // The product name and the library version, joined by one space.
    return constantText(env, VString(CVHighLevel::kProductName) + " " + Vorn::libraryVersion());
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_nGetAppBaseName(JNIEnv* env, jclass) {
    return constantText(env, CVHighLevel::kProductName);
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_getApplicationURL(JNIEnv* env, jclass) {
    return constantText(env, "https://corvane.vorn.example/");
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_getSupportURL(JNIEnv* env, jclass) {
    return constantText(env, "https://corvane.vorn.example/support");
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_getContactURL(JNIEnv* env, jclass) {
    return constantText(env, "https://corvane.vorn.example/contact");
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_getForumURL(JNIEnv* env, jclass) {
    return constantText(env, "https://corvane.vorn.example/forum");
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_nGetUpdateURLTemplate(JNIEnv* env,
                                                                                 jclass) {
    // The percent placeholders are returned as written; nothing in this file fills them in.
    return constantText(env, "https://corvane.vorn.example/update?version=%VERSION%&build=%BUILD%"
                             "&edition=%EDITION%");
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_CVHighLevel_getCopyrightNotice(JNIEnv* env, jclass) {
    return constantText(env, "Copyright (c) Vorn. All rights reserved.");
}

// ---- settings --------------------------------------------------------------------------------

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_readSettings(JNIEnv* env, jclass) {
    return withFacade(env, jboolean(JNI_FALSE), [](CVHighLevel& facade) {
        // Reading is attempted only while the facade is running. Past shut-down the result is
        // false and no settings are read.
        return toJboolean(isRunning(facade) && facade.readSettings());
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_saveSettings(JNIEnv* env, jclass,
                                                                         jboolean force) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // force is passed on as a plain bool. As with reading, a facade past shut-down gives false
        // without saving.
        return toJboolean(isRunning(facade) && facade.saveSettings(isTrue(force)));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_importSettings(JNIEnv* env, jclass,
                                                                       jstring file) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Import is skipped silently once shut-down has begun.
        if (isRunning(facade))
            facade.importSettings(fromJava(env, file));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_CVHighLevel_exportSettings(JNIEnv* env, jclass,
                                                                       jstring file) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // Export is skipped silently once shut-down has begun, the same as import.
        if (isRunning(facade))
            facade.exportSettings(fromJava(env, file));
    });
}

JNIEXPORT jstring JNICALL
Java_com_vorn_cv_jni_CVHighLevel_getSettingsFilenameForReading(JNIEnv* env, jclass) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        return toJava(env, facade.getSettingsFilenameForReading());
    });
}

JNIEXPORT jstring JNICALL
Java_com_vorn_cv_jni_CVHighLevel_getSettingsFilenameForWriting(JNIEnv* env, jclass) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        return toJava(env, facade.getSettingsFilenameForWriting());
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_isAutostart(JNIEnv* env, jclass) {
    // Autostart is not tested against the running stage, unlike the other settings exports.
    return withFacade(env, jboolean(JNI_FALSE),
                      [](CVHighLevel& facade) { return toJboolean(facade.isAutostart()); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_CVHighLevel_setAutostart(JNIEnv* env, jclass,
                                                                         jboolean on) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // The boolean that setAutostart returns goes straight back to Java.
        return toJboolean(facade.setAutostart(isTrue(on)));
    });
}
