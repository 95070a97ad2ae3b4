/*
 * Loads a project file without an engine, collecting its messages. loadReporting prints either the
 * failure reason or the collected messages, after optional lint. hasProblems scans the messages by
 * their prefixes.
 */
#include "cli/LoadedProject.h"

#include "cli/ProgressLine.h"

#include "foundation/VException.h"
#include "project/ProjectLint.h"
#include "project/RegisterAllActions.h"

namespace Cli {

LoadedProject::LoadedProject() {
    // Action kinds are registered in the constructor, before any load can run.
    Tr::registerAllActions();
}

bool LoadedProject::load(const std::string& path, std::string& failure) {
    const ProgressLine progress("loading", path);
    try {
        project_.loadFromFile(Vorn::VString(path), &messages_, false);
        return true;
    } catch (const Vorn::VException& e) {
        // Only VException is caught; its text becomes the failure reason.
        failure = e.what();
        return false;
    }
}

bool LoadedProject::hasProblems() const {
    for (const Vorn::VString& line : messages_.messages())
        if (line.startsWith("ERROR: ") || line.startsWith("WARNING: "))
            return true;
    return false;
}

bool LoadedProject::loadReporting(const char* path, std::FILE* messages, bool lint) {
    std::string failure;
    if (!load(path, failure)) {
        std::fprintf(stderr, "corvane: %s\n", failure.c_str());
        return false;
    }
    if (lint)
        Tr::lintProject(handler_, messages_);
    for (const Vorn::VString& line : messages_.messages())
        std::fprintf(messages, "%s\n", line.c_str());
    return true;
}

} // namespace Cli
