/*
 * Wraps each received block of device bytes in a cleared input-level TTransEvent of the given
 * action type and port identifier, and hands it at once to processEventAndNotify; the event points
 * at the caller's bytes rather than copying them.
 */
#include "devices/DeviceEngineLink.h"

#include "engine/ActionTypes.h"
#include "engine/TEventProcessor.h"
#include "engine/TTransEvent.h"

namespace Tr {

void DeviceEngineLink::deviceData(int actionType, int32_t portId, const uint8_t* data, int length) {
    TTransEvent event;
    event.clear();
    event.type = actionType;
    event.level = kLevelInput;
    event.portId = portId;
    event.data = data;
    event.dataLength = length;
    engine_.processEventAndNotify(event);
}

} // namespace Tr
