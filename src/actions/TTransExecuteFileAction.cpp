#include "actions/TTransExecuteFileAction.h"

#include "actions/ArgumentSplitter.h"
#include "engine/ActionTypes.h"
#include "engine/ExpandText.h"
#include "engine/OfflineReport.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TProjectOpener.h"
#include "engine/TTransContext.h"
#include "foundation/VStringList.h"
#include "platform/FileSystem.h"
#include "platform/ProcessLauncher.h"

namespace Tr {

using Vorn::VString;

namespace {

constexpr const char* kProjectExtension = ".crvp";

bool endsWithIgnoringCase(const VString& text, const char* suffix) {
    const VString end(suffix);
    return text.length() >= end.length() &&
           text.substring(text.length() - end.length()).equals(end, true);
}

// The file part of a log line: the name, and the parameters when there are any.
VString filePart(const VString& fileName, const VString& params) {
    if (params.isEmpty())
        return fileName;
    return VString::format("%s and parameters '%s'", fileName.c_str(), params.c_str());
}

void logLine(const TGlobalTranslateParams* globals, const VString& text) {
    if (globals)
        globals->logMessage(text);
}

void logParseError(const TGlobalTranslateParams* globals, const VString& fileName,
                   const VString& params) {
    logLine(globals,
            VString::format("Error parsing filename '%s'", filePart(fileName, params).c_str()));
}

} // namespace

VString TTransExecuteFileAction::getDescription() const {
    if (fileName().isEmpty())
        return "[no file set]";
    return VString::format("Start/show %s", fileName().c_str());
}

bool TTransExecuteFileAction::execute(TTransContext& context) {
    if (reportedOffline(*this, context))
        return true;
    Vorn::VStringList problems;
    const VString name = expandText(fileName(), context.locals, context.globals, &problems);
    const VString params = expandText(this->params(), context.locals, context.globals, &problems);
    if (problems.count() > 0) {
        logParseError(context.globals, fileName(), this->params());
        return false;
    }
    return startFile(name, params, VString(), context.globals);
}

bool TTransExecuteFileAction::startFile(const VString& name, const VString& params,
                                        const VString& folderGiven,
                                        TGlobalTranslateParams* globals) {
    if (name.isEmpty()) {
        logParseError(globals, name, params);
        return false;
    }
    TProjectOpener* project = globals ? globals->projectOpener() : nullptr;
    Platform::FileSystem& files = project ? project->files() : Platform::systemFileSystem();
    Platform::ProcessLauncher& launcher =
        project ? project->launcher() : Platform::systemProcessLauncher();
    // From the root: the program starts in the folder, where a relative path would lead astray.
    VString folder =
        folderGiven.isEmpty() ? VString() : VString(files.absolutePath(folderGiven.c_str()));
    if (folderGiven.isEmpty() && project) {
        const VString projectFile =
            VString(files.absolutePath(project->currentProjectFile().c_str()));
        const int slash = projectFile.lastIndexOf('/');
        folder = slash > 0 ? projectFile.substring(0, slash) : slash == 0 ? "/" : "";
    }

    VString path = name;
    if (!name.startsWith("/") && !folder.isEmpty())
        path = (folder.charAt(folder.length() - 1) == '/' ? folder : folder + "/") + name;
    path = VString(files.absolutePath(path.c_str()));
    const bool exists = files.isFile(path.c_str()) || files.isDirectory(path.c_str());
    // A bare name that is not in the folder is a program on the PATH.
    if (!exists && name.indexOf('/') < 0)
        path = name;

    if (endsWithIgnoringCase(path, kProjectExtension) && files.isFile(path.c_str())) {
        return project && project->openProjectFromAction(path);
    }

    // The name goes to the program as it is: an argument vector needs no quotes around spaces.
    // What is not there can only be a program; its start fails and says why.
    const bool program = !exists || files.isExecutableFile(path.c_str());
    // A document's opener takes the document alone.
    const VString used = program ? params : VString();
    std::string error;
    const bool started =
        program ? launcher.launch(path.c_str(), splitArguments(params), folder.c_str(), error)
                : launcher.openDocument(path.c_str(), error);
    if (started) {
        logLine(globals, VString::format("Executed %s %s", path.c_str(), used.c_str()));
    } else {
        logLine(globals,
                VString::format("Error: Cannot execute %s %s", path.c_str(), used.c_str()));
        logLine(globals, VString(std::string_view(error)));
    }
    return started;
}

int TTransExecuteFileAction::getType() const {
    return kTypeExecuteFile;
}

int TTransExecuteFileAction::getExecutionLevel() const {
    return kLevelDispatcherOnly;
}

int TTransExecuteFileAction::getCapabilities() const {
    return kCapabilityOutgoing;
}

std::unique_ptr<TTransAction> TTransExecuteFileAction::newInstance() const {
    return std::make_unique<TTransExecuteFileAction>(isIncoming());
}

} // namespace Tr
