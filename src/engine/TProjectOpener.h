#pragma once

#include "foundation/VString.h"

namespace Tr {

// Opens a project file on behalf of an action (an execute-file action naming a project). The
// project master implements it; the engine below it only knows this interface.
//
// Threads: called on a thread that may wait (never the dispatcher's or an input thread: opening
// a project replaces the presets those threads walk).
class TProjectOpener {
public:
    virtual ~TProjectOpener() = default;
    // Closes the current project and opens fileName in its place, then starts it. False when the
    // file could not be opened (reported through the master's error chain).
    virtual bool openProjectFromAction(const Vorn::VString& fileName) = 0;
};

} // namespace Tr
