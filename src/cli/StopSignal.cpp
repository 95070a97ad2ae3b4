#include "cli/StopSignal.h"

#include "platform/StopSignals.h"

#include <atomic>
#include <thread>

namespace Cli {

namespace {

std::atomic<bool> stopRequested{false};

} // namespace

StopSignal::StopSignal() {
    Platform::blockStopSignals();
    // Waits for the request for as long as the process lives; the end of the process ends it.
    std::thread([] {
        Platform::waitForStopSignal();
        stopRequested.store(true);
    }).detach();
}

bool StopSignal::requested() const {
    return stopRequested.load();
}

} // namespace Cli
