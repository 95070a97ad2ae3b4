/*
 * Answers dialogs from a queue the test fills. ask records each question, then pops the oldest
 * queued answer, or returns kOk when the queue is empty. take hands over the recorded questions
 * and clears them.
 */
#include "platform/fake/FakeDialogs.h"

namespace Platform {

Dialogs::Answer FakeDialogs::ask(const std::string& text, const std::string& caption, Icon icon,
                                 Buttons buttons) {
    std::lock_guard<std::mutex> hold(mutex_);
    questions_.push_back(Question{text, caption, icon, buttons});
    if (answers_.empty())
        return Answer::kOk;
    const Answer next = answers_.front();
    answers_.pop_front();
    return next;
}

void FakeDialogs::answer(Answer next) {
    std::lock_guard<std::mutex> hold(mutex_);
    answers_.push_back(next);
}

std::vector<FakeDialogs::Question> FakeDialogs::take() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<Question> taken;
    taken.swap(questions_);
    return taken;
}

} // namespace Platform
