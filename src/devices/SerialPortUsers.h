#pragma once

namespace Tr {

class Device;

// Counts, per device, the serial actions using it in each direction: the first user of a
// direction opens it, the last one to go closes it, so several translators share a port.
//
// Threads: any thread; the counts are guarded.
namespace SerialPortUsers {

// True when the device is open in those directions afterwards.
bool use(Device* device, bool input, bool output);
void release(Device* device, bool input, bool output);

} // namespace SerialPortUsers

} // namespace Tr
