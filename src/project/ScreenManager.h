#pragma once

#include <memory>
#include <vector>

namespace Vorn {
class ErrorMessageCallback;
class XmlElement;
} // namespace Vorn

namespace Tr {

class Screen;
class ScreenListener;
class ScreenManagerControlListener;
class ScreenManagerUpdateListener;

// The screens of one owner and the listeners that follow all of them. Changes inside an update
// (beginUpdate ... endUpdate, nested) reach no screen or control listener of the manager; the
// update listeners hear of the outermost pair.
//
// Threads: the host's thread only.
class ScreenManager {
public:
    ScreenManager() = default;
    ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return updateDepth_ > 0; }
    // Deletes every screen, inside one update.
    void clear();
    // Replaces the screens by the "Screen" children of element, inside one update; a screen
    // that cannot be read is left out.
    bool fromXML(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors);
    // Appends the "Screens" element with every screen to parent.
    bool toXML(Vorn::XmlElement& parent) const;

    // A new, empty screen at the end.
    Screen* addScreen();
    int screenCount() const { return static_cast<int>(screens_.size()); }
    // Null when index is out of range.
    Screen* getScreen(int index) const;

    void addUpdateListener(ScreenManagerUpdateListener* listener);
    void removeUpdateListener(ScreenManagerUpdateListener* listener);
    void addScreenListener(ScreenListener* listener);
    void removeScreenListener(ScreenListener* listener);
    void addControlListener(ScreenManagerControlListener* listener);
    void removeControlListener(ScreenManagerControlListener* listener);
    const std::vector<ScreenListener*>& screenListeners() const { return screenListeners_; }
    const std::vector<ScreenManagerControlListener*>& controlListeners() const {
        return controlListeners_;
    }

private:
    int updateDepth_ = 0;
    std::vector<std::unique_ptr<Screen>> screens_;
    std::vector<ScreenManagerUpdateListener*> updateListeners_;
    std::vector<ScreenListener*> screenListeners_;
    std::vector<ScreenManagerControlListener*> controlListeners_;
};

} // namespace Tr
