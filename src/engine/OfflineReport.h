#pragma once

namespace Tr {

class TTransAction;
struct TTransContext;

// Asked first by every action on the computer or the outside world (keys, mouse, programs,
// serial, unknown actions): while the engine translates offline, the action's description goes
// to the offline listener and the action performs nothing. True then; false when the engine
// runs live and the caller performs the action.
bool reportedOffline(const TTransAction& action, TTransContext& context);

} // namespace Tr
