/*
 * Implements a recording fake of the desktop input services. Every injection (key, pointer, wheel,
 * window message, overlay) goes through record(), which appends one text line to events_ under
 * lock_; after setFailing(true) it refuses with an error and records nothing. Window lookups use
 * the windows_ map that addWindow fills, and the window-directed sends fail before recording when
 * the path is unknown. Capture is driven by the test: start() marks a kind as watched and stores
 * one receiver shared by all kinds, and typeKey, movePointer and pressButton hand events to that
 * receiver outside the lock.
 */
#include "platform/fake/FakeDesktopInput.h"

namespace Platform {

namespace {

// The screen size screenSize reports, whether or not the fake is failing.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr uint16_t kVirtualKeyA = 0x41;
constexpr uint16_t kVirtualKey0 = 0x30;

// The US layout's punctuation: unshifted and shifted character per virtual key.
struct PunctuationKey {
    uint16_t virtualKey;
    char plain;
    char shifted;
};

// Searched in order by keyForCharacter. A shifted value of 0 means the key has no shifted
// character, so space, carriage return and tab map only to their unshifted key.
constexpr PunctuationKey kPunctuation[] = {
    {32, ' ', 0},    {186, ';', ':'},  {187, '=', '+'}, {188, ',', '<'}, {189, '-', '_'},
    {190, '.', '>'}, {191, '/', '?'},  {192, '`', '~'}, {219, '[', '{'}, {220, '\\', '|'},
    {221, ']', '}'}, {222, '\'', '"'}, {13, '\r', 0},   {9, '\t', 0},
};

// The character Shift gives on each digit key, indexed by digit: ')' is kVirtualKey0 + 0 with
// Shift, '!' is kVirtualKey0 + 1 with Shift.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

} // namespace

// The constructor hands this same object to services_ for each of its six arguments.
FakeDesktopInput::FakeDesktopInput() : services_{this, this, this, this, this, this} {}

// Returns a copy taken under the lock, so a test can read it while other threads keep recording.
std::vector<std::string> FakeDesktopInput::events() const {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
}

void FakeDesktopInput::clearEvents() {
    std::lock_guard<std::mutex> hold(lock_);
    events_.clear();
}

void FakeDesktopInput::addWindow(const std::string& path, const WindowGeometry& geometry) {
    std::lock_guard<std::mutex> hold(lock_);
    windows_[path] = geometry;
}

void FakeDesktopInput::setFailing(bool fail) {
    std::lock_guard<std::mutex> hold(lock_);
    fail_ = fail;
}

// The single gate for recorded events. When failing, it sets error to "injection refused" and
// appends nothing; on success, error is left untouched.
bool FakeDesktopInput::record(const std::string& line, std::string& error) {
    std::lock_guard<std::mutex> hold(lock_);
    if (fail_) {
        error = "injection refused";
        return false;
    }
    events_.push_back(line);
    return true;
}

// scanCode plays no part. Virtual key 65, extended, released records "key 65 ext up".
bool FakeDesktopInput::sendKey(uint16_t virtualKey, uint16_t scanCode, bool extended, bool release,
                               std::string& error) {
    (void)scanCode;
    return record("key " + std::to_string(virtualKey) + (extended ? " ext" : "") +
                      (release ? " up" : " down"),
                  error);
}

// key is reset first, so a branch that sets only virtualKey leaves no modifier behind. Lowercase
// letters, uppercase letters with Shift, digits, shifted digits, then punctuation are tried in
// turn. For example, 'C' gives kVirtualKeyA + 2 with kShift, and '@' (index 2 of kShiftedDigits)
// gives kVirtualKey0 + 2 with kShift. Any other character returns false with key left at its
// defaults.
bool FakeDesktopInput::keyForCharacter(char32_t character, CharacterKey& key) {
    key = CharacterKey{};
    if (character >= 'a' && character <= 'z') {
        key.virtualKey = static_cast<uint16_t>(kVirtualKeyA + (character - 'a'));
        return true;
    }
    if (character >= 'A' && character <= 'Z') {
        key = {static_cast<uint16_t>(kVirtualKeyA + (character - 'A')), kShift};
        return true;
    }
    if (character >= '0' && character <= '9') {
        key.virtualKey = static_cast<uint16_t>(kVirtualKey0 + (character - '0'));
        return true;
    }
    for (int digit = 0; digit < 10; ++digit) {
        if (character == static_cast<char32_t>(kShiftedDigits[digit])) {
            key = {static_cast<uint16_t>(kVirtualKey0 + digit), kShift};
            return true;
        }
    }
    for (const PunctuationKey& entry : kPunctuation) {
        if (character == static_cast<char32_t>(entry.plain)) {
            key.virtualKey = entry.virtualKey;
            return true;
        }
        // The non-zero test keeps a NUL character from matching the empty shifted slot of space,
        // carriage return or tab.
        if (entry.shifted != 0 && character == static_cast<char32_t>(entry.shifted)) {
            key = {entry.virtualKey, kShift};
            return true;
        }
    }
    return false;
}

// width and height are filled even on failure; error is written only when failing.
bool FakeDesktopInput::screenSize(int& width, int& height, std::string& error) {
    width = kScreenWidth;
    height = kScreenHeight;
    std::lock_guard<std::mutex> hold(lock_);
    if (fail_)
        error = "no screen";
    return !fail_;
}

// The position is the last one a successful moveTo stored, starting at 0, 0; x and y are filled
// even when failing.
bool FakeDesktopInput::pointerPosition(int& x, int& y, std::string& error) {
    std::lock_guard<std::mutex> hold(lock_);
    x = x_;
    y = y_;
    if (fail_)
        error = "no pointer";
    return !fail_;
}

// The position changes only after the move was recorded, so a refused move leaves it where it was.
bool FakeDesktopInput::moveTo(int x, int y, std::string& error) {
    if (!record("move " + std::to_string(x) + " " + std::to_string(y), error))
        return false;
    std::lock_guard<std::mutex> hold(lock_);
    x_ = x;
    y_ = y;
    return true;
}

bool FakeDesktopInput::button(int button, bool down, std::string& error) {
    return record("button " + std::to_string(button) + (down ? " down" : " up"), error);
}

bool FakeDesktopInput::wheel(int notches, bool vertical, std::string& error) {
    return record("wheel " + std::to_string(notches) + (vertical ? " vertical" : " horizontal"),
                  error);
}

bool FakeDesktopInput::findWindow(const std::string& path, WindowGeometry& geometry) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = windows_.find(path);
    if (found == windows_.end())
        return false;
    geometry = found->second;
    return true;
}

// withText plays no part. A window holds the point on a half-open rectangle, so x == window.x +
// window.width is outside. The smallest area wins; on equal areas the first in path order stays,
// because the comparison is strict. For example, A at 0,0 100x100 and B at 10,10 20x20: the point
// 15,15 picks B (400 < 10000). path is written each time a smaller window is found, so it ends as
// the winner's path. When no window holds the point, neither path nor geometry is touched.
bool FakeDesktopInput::windowAt(int x, int y, bool, std::string* path, WindowGeometry& geometry) {
    std::lock_guard<std::mutex> hold(lock_);
    const WindowGeometry* best = nullptr;
    for (const auto& [name, window] : windows_) {
        const bool holds = x >= window.x && y >= window.y && x < window.x + window.width &&
                           y < window.y + window.height;
        if (holds && (!best || window.width * window.height < best->width * best->height)) {
            best = &window;
            if (path)
                *path = name;
        }
    }
    if (best)
        geometry = *best;
    return best != nullptr;
}

// The window must exist before anything is recorded; an unknown path fails with "no window <path>"
// even when the fake is not failing. Modifiers are printed in decimal, as in "window Edit key 65
// up mods 0".
bool FakeDesktopInput::sendKey(const std::string& path, uint16_t virtualKey, uint16_t scanCode,
                               bool extended, bool release, uint32_t modifiers,
                               std::string& error) {
    (void)scanCode;
    WindowGeometry geometry;
    if (!findWindow(path, geometry)) {
        error = "no window " + path;
        return false;
    }
    return record("window " + path + " key " + std::to_string(virtualKey) +
                      (extended ? " ext" : "") + (release ? " up" : " down") + " mods " +
                      std::to_string(modifiers),
                  error);
}

bool FakeDesktopInput::sendMotion(const std::string& path, int x, int y, std::string& error) {
    WindowGeometry geometry;
    if (!findWindow(path, geometry)) {
        error = "no window " + path;
        return false;
    }
    return record("window " + path + " move " + std::to_string(x) + " " + std::to_string(y), error);
}

// " raise" comes before " button", as in "window Edit raise button 1 down 5 7".
bool FakeDesktopInput::sendButton(const std::string& path, int button, bool down, int x, int y,
                                  bool raise, std::string& error) {
    WindowGeometry geometry;
    if (!findWindow(path, geometry)) {
        error = "no window " + path;
        return false;
    }
    return record("window " + path + (raise ? " raise" : "") + " button " + std::to_string(button) +
                      (down ? " down " : " up ") + std::to_string(x) + " " + std::to_string(y),
                  error);
}

bool FakeDesktopInput::sendWheel(const std::string& path, int notches, bool vertical, int x, int y,
                                 std::string& error) {
    WindowGeometry geometry;
    if (!findWindow(path, geometry)) {
        error = "no window " + path;
        return false;
    }
    return record("window " + path + " wheel " + std::to_string(notches) +
                      (vertical ? " vertical " : " horizontal ") + std::to_string(x) + " " +
                      std::to_string(y),
                  error);
}

// The receiver is read under the lock and called after the lock is released, so it may call back
// into this fake (events(), stop()) without deadlocking. It runs on the caller's thread.
void FakeDesktopInput::typeKey(const CapturedKey& key) {
    Receiver* receiver = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (watching_[kKeys])
            receiver = receiver_;
    }
    if (receiver)
        receiver->keyCaptured(key);
}

// One receiver_ serves every kind. It is returned only while the mouse kind is watched.
FakeDesktopInput::Receiver* FakeDesktopInput::mouseReceiver() {
    std::lock_guard<std::mutex> hold(lock_);
    return watching_[kMouse] ? receiver_ : nullptr;
}

void FakeDesktopInput::movePointer(int x, int y) {
    if (Receiver* receiver = mouseReceiver())
        receiver->mouseMove(x, y);
}

void FakeDesktopInput::pressButton(bool pressed, int button, int x, int y) {
    if (Receiver* receiver = mouseReceiver())
        receiver->mouseButton(pressed, button, x, y);
}

// Kinds outside the three watching_ slots answer false instead of indexing past the array.
bool FakeDesktopInput::capturing(int kind) const {
    std::lock_guard<std::mutex> hold(lock_);
    return kind >= 0 && kind < 3 && watching_[kind];
}

void FakeDesktopInput::setCaptureFailing(bool fail) {
    std::lock_guard<std::mutex> hold(lock_);
    captureFails_ = fail;
}

// A later start for another kind replaces receiver_ for every kind already watched. With
// setCaptureFailing(true), or a kind outside kKeys..kMouse, nothing changes and error is "no
// capture".
bool FakeDesktopInput::start(int kind, Receiver* receiver, std::string& error) {
    std::lock_guard<std::mutex> hold(lock_);
    if (captureFails_ || kind < kKeys || kind > kMouse) {
        error = "no capture";
        return false;
    }
    watching_[kind] = true;
    receiver_ = receiver;
    return true;
}

// receiver_ stays set after stop; an out-of-range kind is ignored.
void FakeDesktopInput::stop(int kind) {
    std::lock_guard<std::mutex> hold(lock_);
    if (kind >= kKeys && kind <= kMouse)
        watching_[kind] = false;
}

// Goes through record, so a failing fake refuses to show the overlay, as in "overlay 10 20 300
// 200".
bool FakeDesktopInput::show(int x, int y, int width, int height, std::string& error) {
    return record("overlay " + std::to_string(x) + " " + std::to_string(y) + " " +
                      std::to_string(width) + " " + std::to_string(height),
                  error);
}

// hide cannot report failure: record's error is dropped, and when failing no "overlay hidden" line
// appears.
void FakeDesktopInput::hide() {
    std::string error;
    record("overlay hidden", error);
}

} // namespace Platform
