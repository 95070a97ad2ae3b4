#pragma once

#include "foundation/VString.h"

namespace Platform {
class FileSystem;
class ProcessLauncher;
} // namespace Platform

namespace Tr {

// What the actions that start programs need of the project master, which implements it: the
// open project's file, the files and programs of the system, and opening another project. The
// engine below the master only knows this interface.
//
// Threads: every operation may be called on the dispatcher thread and returns without waiting
// for the engine.
class TProjectOpener {
public:
    virtual ~TProjectOpener() = default;
    // Asks for fileName to be opened in place of the current project, then started, and returns
    // at once: the open runs on a thread that may wait for the dispatcher and the input threads
    // (it replaces the presets they walk). False when the request cannot be taken (shutting down).
    virtual bool openProjectFromAction(const Vorn::VString& fileName) = 0;
    // The open project's file (empty when it has none); relative names resolve against its folder.
    virtual Vorn::VString currentProjectFile() const = 0;
    virtual Platform::FileSystem& files() = 0;
    virtual Platform::ProcessLauncher& launcher() = 0;
};

} // namespace Tr
