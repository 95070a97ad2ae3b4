/*
 * Collects each message reported while an instance lives: it registers itself as an error callback
 * on construction and removes itself on destruction, and a mutex guards the list between reporting
 * threads and readers.
 */
#pragma once

#include "foundation/ErrorMessages.h"

#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

// Every message reported while it lives, from any thread, as "<level> <text>".
class ReportedMessages : public Vorn::ErrorMessageCallback {
public:
    ReportedMessages() { Vorn::addErrorCallback(this); }
    ~ReportedMessages() override { Vorn::removeErrorCallback(this); }
    ReportedMessages(const ReportedMessages&) = delete;
    ReportedMessages& operator=(const ReportedMessages&) = delete;

    void message(int level, const Vorn::VString& text) override {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(std::to_string(level) + " " + std::string(text.view()));
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> hold(mutex_);
        // Returns a copy, so the caller can read it while other threads keep appending.
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace TestSupport
