/*
 * Reference counts per device and direction, kept in one process-wide map under one mutex. use
 * opens only the directions whose count rose from zero. release closes only those whose count fell
 * to zero and that no other device resolving to the same port still counts. Device open and close
 * are called outside the lock.
 */
#include "devices/SerialPortUsers.h"

#include "devices/Device.h"

#include <map>
#include <mutex>

namespace Tr::SerialPortUsers {

namespace {

struct Counts {
    int input = 0;
    int output = 0;
};

std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

std::map<Device*, Counts>& counts() {
    static std::map<Device*, Counts> map;
    return map;
}

} // namespace

bool use(Device* device, bool input, bool output) {
    if (!device)
        return false;
    bool openInput = false;
    bool openOutput = false;
    {
        std::lock_guard<std::mutex> hold(lock());
        Counts& count = counts()[device];
        // Post-increment: only the caller that finds zero opens, e.g. a second input user counts 1
        // to 2 and opens nothing.
        openInput = input && count.input++ == 0;
        openOutput = output && count.output++ == 0;
    }
    // Called after the lock is released, so other callers' counting is not held up by the open.
    if (openInput || openOutput)
        device->open(openInput, openOutput);
    // Checked even when this call opened nothing, so a later user also learns that an earlier open
    // failed.
    const int state = device->state();
    return (!input || state == Device::kOpen || state == Device::kInputOpen) &&
           (!output || state == Device::kOpen || state == Device::kOutputOpen);
}

void release(Device* device, bool input, bool output) {
    if (!device)
        return;
    bool closeInput = false;
    bool closeOutput = false;
    {
        std::lock_guard<std::mutex> hold(lock());
        const auto found = counts().find(device);
        // Releasing a device with no counts does nothing.
        if (found == counts().end())
            return;
        Counts& count = found->second;
        // The count > 0 test keeps an extra release from going negative or closing anything.
        closeInput = input && count.input > 0 && --count.input == 0;
        closeOutput = output && count.output > 0 && --count.output == 0;
        // The entry goes once both directions reach zero, so the map holds only devices in use.
        if (count.input == 0 && count.output == 0)
            counts().erase(found);
        // An alias and its port (or two aliases of one port) share the port: a direction
        // another of them still uses stays open.
        const Device* port = device->resolve();
        // e.g. releasing alias A's input while its port P still counts one input user leaves
        // closeInput false.
        for (const auto& [other, otherCount] : counts()) {
            if (other == device || !port || other->resolve() != port)
                continue;
            closeInput = closeInput && otherCount.input == 0;
            closeOutput = closeOutput && otherCount.output == 0;
        }
    }
    if (closeInput || closeOutput)
        device->close(closeInput, closeOutput);
}

} // namespace Tr::SerialPortUsers
