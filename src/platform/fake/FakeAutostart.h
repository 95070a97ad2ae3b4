#pragma once

#include "platform/Autostart.h"

namespace Platform {

// Remembers what was installed; a test can make install and uninstall fail.
class FakeAutostart final : public Autostart {
public:
    bool isInstalled() override { return installed; }
    bool install(const std::vector<std::string>& with) override {
        if (failInstall)
            return false;
        command = with;
        installed = true;
        return true;
    }
    bool uninstall() override {
        if (failUninstall)
            return false;
        installed = false;
        return true;
    }

    bool installed = false;
    bool failInstall = false;
    bool failUninstall = false;
    std::vector<std::string> command;
};

} // namespace Platform
