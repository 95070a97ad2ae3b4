// The command line of the master: every parameter, in two passes. Minimal body: nothing is
// recognised yet, so every argument stays in the list and is reported as unknown.
#include "project/TCVMaster.h"

namespace Tr {

void TCVMaster::parseCommandLine(Vorn::VStringList& /*arguments*/) {
    commandLineProcessed_ = true;
    notifyMasterListeners([](CVMasterListener& l) { l.commandLineProcessed(); });
}

} // namespace Tr
