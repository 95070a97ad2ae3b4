#pragma once

namespace Cli {

// Interrupt and terminate requests for a command that polls: from construction on (before any
// other thread starts, so that every thread inherits the blocked signals) a request sets a flag
// instead of ending the process, so that open ports are closed in order. One per process.
class StopSignal {
public:
    StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    bool requested() const;
};

} // namespace Cli
