/*
 * Hands queued command lines from the single-instance server to one applying thread through a
 * mutex and a condition variable; close() wakes and ends every waiter.
 */
#include "host/ReceivedCommandLines.h"

namespace Tr {

void ReceivedCommandLines::argumentsReceived(const Vorn::VStringList& arguments) {
    {
        std::lock_guard hold(lock_);
        if (closed_)
            return;
        queue_.push_back(arguments);
    }
    changed_.notify_all();
}

std::optional<Vorn::VStringList> ReceivedCommandLines::next() {
    std::unique_lock hold(lock_);
    // The predicate also covers spurious wake-ups and lines queued before the wait began.
    changed_.wait(hold, [&] { return closed_ || !queue_.empty(); });
    if (closed_)
        return std::nullopt;
    Vorn::VStringList arguments = std::move(queue_.front());
    queue_.pop_front();
    return arguments;
}

void ReceivedCommandLines::close() {
    {
        std::lock_guard hold(lock_);
        closed_ = true;
        queue_.clear();
    }
    changed_.notify_all();
}

} // namespace Tr
