#pragma once

#include "platform/Autostart.h"

namespace Platform {

// An autostart entry "<folder>/<name>.desktop" in the form of the XDG desktop entry and
// autostart specifications.
class XdgAutostart final : public Autostart {
public:
    XdgAutostart(std::string folder, std::string name);

    bool isInstalled() override;
    bool install(const std::vector<std::string>& command) override;
    bool uninstall() override;

    const std::string& entryPath() const { return path_; }

    // The value of the entry's Exec key: arguments quoted where they need it and escaped twice
    // (once for the Exec argument rules, once for the string value), '%' doubled.
    static std::string execValue(const std::vector<std::string>& command);

private:
    const std::string folder_;
    const std::string name_;
    const std::string path_;
};

} // namespace Platform
