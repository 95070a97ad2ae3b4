#pragma once

namespace Platform {

// Whether the calling thread must never wait or allocate (the JACK process thread, and tests
// that stand in for it): code that could do either takes another road on such a thread.
inline bool& realTimeThreadFlag() {
    thread_local bool realTime = false;
    return realTime;
}

inline bool isRealTimeThread() {
    return realTimeThreadFlag();
}

// Marks the calling thread as real-time for a scope.
class RealTimeScope {
public:
    RealTimeScope() : previous_(realTimeThreadFlag()) { realTimeThreadFlag() = true; }
    ~RealTimeScope() { realTimeThreadFlag() = previous_; }
    RealTimeScope(const RealTimeScope&) = delete;
    RealTimeScope& operator=(const RealTimeScope&) = delete;

private:
    bool previous_;
};

} // namespace Platform
