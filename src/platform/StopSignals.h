#pragma once

namespace Platform {

// Interrupt and terminate requests (SIGINT, SIGTERM) for a program that stops cleanly. Call
// blockStopSignals before any thread starts, so that every thread inherits the blocked mask and
// the requests wait for waitForStopSignal instead of ending the process mid-work.
bool blockStopSignals();
// Waits for one of the requests; returns its signal number.
int waitForStopSignal();

} // namespace Platform
