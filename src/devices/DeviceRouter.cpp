/*
 * Keeps a locked list of routes and one of listeners. Adding or removing a route tells each
 * listener afterwards, and dataReceived walks the routes under the same lock to copy a source's
 * bytes to each live target.
 */
#include "devices/DeviceRouter.h"

#include "devices/Device.h"

#include <algorithm>

namespace Tr {

DeviceRouter::Listener::~Listener() = default;

void DeviceRouter::addRoute(const Route& route) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The route is appended as given: neither its name nor its source-target pair is checked
        // for duplicates.
        routes_.push_back(route);
    }
    changed();
}

bool DeviceRouter::removeRoute(const Vorn::VString& name) {
    size_t before = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        before = routes_.size();
        routes_.erase(std::remove_if(routes_.begin(), routes_.end(),
                                     [&](const Route& route) { return route.name == name; }),
                      routes_.end());
        // When nothing matched the name, no listener is told.
        if (routes_.size() == before)
            return false;
    }
    changed();
    return true;
}

int DeviceRouter::routeCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return int(routes_.size());
}

int DeviceRouter::dataReceived(Device* source, const uint8_t* bytes, int count) {
    std::lock_guard<std::mutex> hold(lock_);
    int written = 0;
    for (const Route& route : routes_) {
        if (route.source != source || !route.target || source->isDestroyed() ||
            route.target->isDestroyed())
            continue;
        // A route counts only when its target's write returns true. With two live routes from one
        // source and one failed write, the result is 1.
        written += route.target->write(bytes, count) ? 1 : 0;
    }
    return written;
}

void DeviceRouter::addListener(Listener* listener) {
    std::lock_guard<std::mutex> hold(lock_);
    // Null and already registered listeners are ignored, so each listener is called once per
    // change.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void DeviceRouter::removeListener(Listener* listener) {
    std::lock_guard<std::mutex> hold(lock_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void DeviceRouter::changed() {
    std::vector<Listener*> listeners;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Listeners are called on a copy, without the lock, so a listener may add or remove
        // listeners or routes during its call.
        listeners = listeners_;
    }
    for (Listener* listener : listeners)
        listener->routesChanged(this);
}

} // namespace Tr
