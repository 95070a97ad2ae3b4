#pragma once

#include <csignal>

namespace Cli {

// While it lives, an interrupt or terminate signal asks the command to stop instead of ending the
// process, so that open ports are closed in order. One at a time.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    bool requested() const;
};

} // namespace Cli
