/*
 * Keeps the process-wide list of master listeners in registration order and hands out reversed
 * copies, so notifyMasterListeners calls the newest listener first.
 */
#include "project/CVMasterListener.h"

#include <algorithm>

namespace Tr {

namespace {
std::vector<CVMasterListener*>& listeners() {
    // Never destroyed: a listener may unregister during the process's teardown.
    static auto* list = new std::vector<CVMasterListener*>;
    return *list;
}
} // namespace

void addMasterListener(CVMasterListener* listener) {
    auto& list = listeners();
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

void removeMasterListener(CVMasterListener* listener) {
    auto& list = listeners();
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

std::vector<CVMasterListener*> masterListenersInCallOrder() {
    // Reverse iterators build the copy newest first: registering A and then B gives B, A.
    return {listeners().rbegin(), listeners().rend()};
}

} // namespace Tr
