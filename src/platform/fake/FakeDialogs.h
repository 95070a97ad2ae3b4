#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

// Records every question and answers from a queue of answers the test set (OK once the queue
// is empty).
class FakeDialogs final : public Dialogs {
public:
    struct Question {
        std::string text;
        std::string caption;
        Icon icon;
        Buttons buttons;
    };

    Answer ask(const std::string& text, const std::string& caption, Icon icon,
               Buttons buttons) override;

    // The next questions get these answers, in order.
    void answer(Answer next);
    // The questions asked so far, and forgets them.
    std::vector<Question> take();

private:
    std::mutex mutex_;
    std::deque<Answer> answers_;
    std::vector<Question> questions_;
};

} // namespace Platform
