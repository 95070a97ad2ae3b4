/*
 * Runs a thread that drains the event queue's log records and writes each as one line, flushing
 * after every line. The destructor sets the stop flag, wakes the thread from its wait and joins
 * it. It then drains once more, so records queued during shutdown are still printed.
 */
#include "cli/EventPrinter.h"

namespace Cli {

using Queue = Tr::TMBEventQueue;

EventPrinter::EventPrinter(Queue& queue, std::FILE* out)
    : queue_(queue), out_(out), thread_([this] { run(); }) {}

EventPrinter::~EventPrinter() {
    // stop_ is set before wake, so the woken thread sees it when run's loop tests it again.
    stop_.store(true);
    queue_.wake();
    thread_.join();
    drain();
}

std::string EventPrinter::lineOf(const Queue::Event& event) {
    const char* prefix = nullptr;
    switch (event.fields[0]) {
    case Queue::kError:
    case Queue::kLogMessage:
        prefix = "";
        break;
    case Queue::kLogIncoming:
        prefix = "IN ";
        break;
    case Queue::kLogOutgoing:
        prefix = "OUT ";
        break;
    case Queue::kLogRule:
        prefix = "RULE ";
        break;
    case Queue::kMidiIn:
        prefix = "MIDI IN ";
        break;
    case Queue::kMidiOut:
        prefix = "MIDI OUT ";
        break;
    default:
        return std::string();
    }
    return prefix + std::string(event.text.view()) + "\n";
}

void EventPrinter::drain() {
    Queue::Event event;
    // Records whose type has no prefix give an empty line and are consumed without output.
    while (queue_.getLogEvent(event)) {
        const std::string line = lineOf(event);
        if (!line.empty()) {
            std::fputs(line.c_str(), out_);
            std::fflush(out_);
        }
    }
}

// Sleeps until the queue has something: idle, the thread costs nothing.
void EventPrinter::run() {
    while (!stop_.load()) {
        drain();
        queue_.waitForRecord();
    }
}

} // namespace Cli
