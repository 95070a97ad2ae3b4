/*
 * Zero-fills an event record, then marks it as carrying no keystroke.
 */
#include "engine/TTransEvent.h"

#include "platform/HotCode.h"

#include <cstring>

namespace Tr {

CORVANE_HOT void TTransEvent::clear() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    keyEvent.key = TKeyEventRecord::kNoKey;
}

} // namespace Tr
