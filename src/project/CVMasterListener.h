#pragma once

#include "foundation/VString.h"

#include <vector>

namespace Tr {

// What the project master tells about its steps. Every operation does nothing by default.
// The list of master listeners is process-wide; listeners are called from the last registered to
// the first, on the thread of the master's operation (the host's thread).
class CVMasterListener {
public:
    virtual ~CVMasterListener() = default;
    virtual void initialized() {}                                     // 1: stage 2 reached
    virtual void commandLineProcessed() {}                            // 2
    virtual void hostNotification3() {}                               // 3: other notifiers
    virtual void hostNotification4() {}                               // 4: other notifiers
    virtual void settingsApplied() {}                                 // 5
    virtual void devicesOpening() {}                                  // 6: stage 5 begins
    virtual void devicesOpened() {}                                   // 7: stage 5 reached
    virtual void projectLoading(const Vorn::VString& /*fileName*/) {} // 8
    virtual void projectLoaded(const Vorn::VString& /*fileName*/) {}  // 9: success or failure
    virtual void projectStarted(const Vorn::VString& /*fileName*/) {} // 10
    virtual void projectClosed() {}                                   // 11
    virtual void hostNotification12() {}                              // 12: other notifiers
    virtual void hostNotification13() {}                              // 13: other notifiers
    virtual void hostNotification14() {}                              // 14: other notifiers
    virtual void settingsStored() {}                                  // 15
    virtual void shutdownBegins() {}                                  // 16
    virtual void shutdownEnded() {}                                   // 17
};

// The process-wide list. Adding a listener already present does nothing. Not locked: listeners
// are registered during start-up, on the host's thread.
void addMasterListener(CVMasterListener* listener);
void removeMasterListener(CVMasterListener* listener);
// A copy, newest first (the calling order), so a listener may unregister while being called.
std::vector<CVMasterListener*> masterListenersInCallOrder();

// Calls the operation on every listener, newest first.
template <class Call> void notifyMasterListeners(Call call) {
    for (CVMasterListener* listener : masterListenersInCallOrder())
        call(*listener);
}

} // namespace Tr
