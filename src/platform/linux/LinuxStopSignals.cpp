/*
 * Blocks SIGINT and SIGTERM for the calling thread, whose later threads inherit that mask, so
 * waitForStopSignal can take either synchronously through sigwait.
 */
#include "platform/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>

namespace Platform {

namespace {
sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
} // namespace

bool blockStopSignals() {
    const sigset_t set = stopSet();
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

int waitForStopSignal() {
    const sigset_t set = stopSet();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    return signal;
}

} // namespace Platform
