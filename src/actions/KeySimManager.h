#pragma once

#include "actions/TKeyEvent.h"
#include "foundation/VString.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace Tr {

// Sends keys into the system input stream, or to a window named by its window path, and keeps
// the modifiers it holds down so that it never presses one twice. Keys it holds in the system
// stream are remembered, so releaseAll() leaves none stuck.
//
// Threads: any thread (the engine's, the dispatcher's, the timer thread for key repeat). The
// bookkeeping is guarded by a lock that is never held while a key is sent.
class KeySimManager {
public:
    static KeySimManager& instance();

    // Presses or releases key. An empty target window means the system input stream; a target
    // window's own keyboard layout turns the key into its character. False when the send failed.
    bool sendKey(const TKeyEvent& key, bool release, const Vorn::VString& targetWindow);
    // Presses (or releases) Shift, Ctrl, Alt, Windows and Fn where mask names them (generic,
    // left or right bit); when pressing, one already held is skipped. The generic bits of the
    // modifiers sent are added to sent.
    bool pressModifiers(uint32_t mask, uint32_t& sent, bool release,
                        const Vorn::VString& targetWindow);
    // Releases every key and modifier held in the system input stream and in target windows,
    // and ends every key repeat started before (see releaseCount()).
    void releaseAll();
    // How often releaseAll() ran: a key repeat started at another count has been ended.
    uint64_t releaseCount() const { return releaseCount_.load(); }
    // True, once, for a captured key that is the echo of a key this manager injected into the
    // system input stream less than a second ago: the engine must not take its own keys as input.
    bool takeOwnEcho(uint16_t scanCode, bool extended, bool down);
    // Once nothing captures keys any more, no echo is awaited.
    void forgetEchoes();

private:
    struct HeldKey {
        TKeyEvent key;
        Vorn::VString targetWindow;
    };

    bool sendRawKey(uint16_t virtualKey, uint16_t scanCode, bool extended, bool release,
                    const Vorn::VString& targetWindow);
    void remember(const TKeyEvent& key, bool release, const Vorn::VString& targetWindow);
    uint32_t heldModifiers(const Vorn::VString& targetWindow);

    std::mutex lock_;
    uint32_t heldModifiers_ = 0;
    std::map<Vorn::VString, uint32_t> heldModifiersPerTarget_;
    std::vector<HeldKey> heldKeys_;
    std::atomic<uint64_t> releaseCount_{0};
    struct Echo {
        uint16_t scanCode;
        bool extended;
        bool down;
        int64_t sentAt; // ms
    };
    std::vector<Echo> echoes_; // injected keys whose capture is still to come
};

} // namespace Tr
