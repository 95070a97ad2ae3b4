/*
 * Reports the library's version text, the compiled-in CORVANE_VERSION.
 */
#include "host/LibraryInfo.h"

namespace Vorn {

const char* libraryVersion() {
    return CORVANE_VERSION;
}

} // namespace Vorn
