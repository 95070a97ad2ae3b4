/*
 * Keeps the MIDI actions captured while its MidiCapture filters the manager's input. start and
 * stop add and remove the filter. midiCaptured runs on the capture thread: it moves each new
 * action into the list under lock_ and posts the action's handle and description. remove and close
 * take actions out on the host thread.
 */
#include "host/MidiCaptureList.h"

#include "foundation/HandleRegistry.h"
#include "host/TMBEventQueue.h"
#include "midi/MidiManager.h"

namespace Tr {

MidiCaptureList::MidiCaptureList(TMBEventQueue& queue) : queue_(queue), capture_(*this) {}

MidiCaptureList::~MidiCaptureList() {
    stop();
}

void MidiCaptureList::start(MidiManager& manager) {
    // A start while already started is ignored, even when it names another manager.
    if (manager_)
        return;
    capture_.reset(); // nothing half-received from an earlier capture completes in this one
    manager.addInputFilter(&capture_);
    manager_ = &manager;
}

void MidiCaptureList::stop() {
    if (!manager_)
        return;
    manager_->removeInputFilter(&capture_); // returns once no input thread runs the filter
    manager_ = nullptr;
}

void MidiCaptureList::close() {
    stop();
    capture_.flush(); // what the filter copied before it went is captured, then discarded
    // The actions are swapped out under the lock and destroyed only after the lock is released.
    std::vector<std::unique_ptr<TTransMidiAction>> gone;
    {
        std::lock_guard hold(lock_);
        gone.swap(actions_);
    }
}

bool MidiCaptureList::remove(int64_t handle) {
    auto* action = Vorn::HandleRegistry::instance().find<TTransAction>(handle);
    // Declared before the guard, so the removed action is destroyed after the lock is released.
    std::unique_ptr<TTransMidiAction> gone;
    std::lock_guard hold(lock_);
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
        if (it->get() == action) {
            gone = std::move(*it);
            actions_.erase(it);
            return true;
        }
    }
    return false;
}

int MidiCaptureList::count() const {
    std::lock_guard hold(lock_);
    return static_cast<int>(actions_.size());
}

void MidiCaptureList::midiCaptured(int slot, const uint8_t* /*data*/, int /*length*/,
                                   std::vector<std::unique_ptr<TTransMidiAction>>& actions) {
    for (auto& action : actions) {
        // Handle and description are read before the move empties the caller's pointer.
        const int64_t handle = Vorn::HandleRegistry::instance().idOf<TTransAction>(action.get());
        const Vorn::VString description = action->getDescription();
        {
            std::lock_guard hold(lock_);
            actions_.push_back(std::move(action));
        }
        queue_.postText(TMBEventQueue::kActionExecuted, slot, 0, static_cast<int>(handle),
                        kCapturedMarker, 0, description.c_str(), description.length());
    }
}

} // namespace Tr
