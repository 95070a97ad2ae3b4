#pragma once

namespace Tr {

// Registers every action kind the engine knows, so a stored action of any kind loads as itself.
// Whatever loads or runs a project calls it first: the master, the corvane program, the offline
// translation, the fuzz targets and the benchmarks. A new kind is one line in it. Idempotent and
// thread-safe.
void registerAllActions();

} // namespace Tr
