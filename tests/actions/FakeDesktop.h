#pragma once

#include "actions/DesktopInputChoice.h"
#include "actions/KeySimManager.h"
#include "actions/TextKeyManager.h"
#include "platform/fake/FakeDesktopInput.h"

// Installs a fake desktop (a US layout on a 1920 x 1080 screen) for a test's lifetime; no key
// stays held afterwards.
class FakeDesktop {
public:
    FakeDesktop() {
        Tr::useDesktopInput(&fake.services());
        Tr::TextKeyManager::instance().reset();
    }
    ~FakeDesktop() {
        Tr::KeySimManager::instance().releaseAll();
        Tr::useDesktopInput(nullptr);
        Tr::TextKeyManager::instance().reset();
    }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    Platform::FakeDesktopInput fake;
};
