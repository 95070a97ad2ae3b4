#pragma once

#include "host/TMBEventQueue.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace Cli {

// Prints the event queue's log records as they arrive, one line each, on a thread of its own:
// engine messages as they are, incoming, outgoing and rule lines after "IN ", "OUT " and
// "RULE ", MIDI data after "MIDI IN " and "MIDI OUT ", errors as they are. Other records are
// skipped.
class EventPrinter {
public:
    EventPrinter(Tr::TMBEventQueue& queue, std::FILE* out);
    // Prints what is still queued, then stops.
    ~EventPrinter();
    EventPrinter(const EventPrinter&) = delete;
    EventPrinter& operator=(const EventPrinter&) = delete;

    // The line of a record; empty for a record that is not a log line.
    static std::string lineOf(const Tr::TMBEventQueue::Event& event);

private:
    void run();
    // Prints every queued record.
    void drain();

    Tr::TMBEventQueue& queue_;
    std::FILE* const out_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace Cli
