#pragma once

#include "foundation/VStringList.h"
#include "host/VSingleInstance.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace Tr {

// The command lines later starts handed over, queued for the one thread that applies them, so
// that a received command line never runs beside the host's own calls.
//
// Threads: argumentsReceived on the single-instance server thread; next() on the one applying
// thread; close() on any thread.
class ReceivedCommandLines final : public Vorn::VSingleInstance::Listener {
public:
    void argumentsReceived(const Vorn::VStringList& arguments) override;
    // Waits for the next command line; none once closed (what was still queued is dropped).
    std::optional<Vorn::VStringList> next();
    // Ends every next() in progress and to come; later command lines are dropped.
    void close();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Vorn::VStringList> queue_; // guarded by lock_
    bool closed_ = false;                 // guarded by lock_
};

} // namespace Tr
