#pragma once

#include "foundation/VString.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Tr {

class Device;

// Forwards data between devices along routes: what a route's source device receives is written
// to its target device. Routes whose source or target was destroyed are skipped. No part of the
// program routes device data yet: the router is the model's, ready for the kind that needs it.
//
// Threads: routes are changed on the host's thread; dataReceived on the devices' reading
// threads. Listeners are called on the changing thread, outside the lock.
class DeviceRouter {
public:
    struct Route {
        Device* source = nullptr;
        int sourceOption = 0;
        Device* target = nullptr;
        int targetOption = 0;
        Vorn::VString name;
    };
    class Listener {
    public:
        virtual ~Listener();
        virtual void routesChanged(DeviceRouter* router) = 0;
    };

    void addRoute(const Route& route);
    // Removes the routes of that name; false when there was none.
    bool removeRoute(const Vorn::VString& name);
    int routeCount() const;

    // Writes the bytes to the target of every live route from source; the count of targets
    // that took them.
    int dataReceived(Device* source, const uint8_t* bytes, int count);

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

private:
    void changed();

    mutable std::mutex lock_;
    std::vector<Route> routes_;
    std::vector<Listener*> listeners_;
};

} // namespace Tr
