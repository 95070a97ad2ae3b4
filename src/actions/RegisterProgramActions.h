#pragma once

namespace Tr {

// Registers the actions on programs and scripts: execute file (ExF1) and the desktop script
// action (ApSc). Idempotent and thread-safe.
void registerProgramActions();

} // namespace Tr
