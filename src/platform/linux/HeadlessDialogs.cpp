/*
 * Answers each question with OK without waiting for anyone, writing caption and text as one line
 * to the given log, or to standard error when none was given.
 */
#include "platform/linux/HeadlessDialogs.h"

#include <cstdio>

namespace Platform {

HeadlessDialogs::HeadlessDialogs(Log log) : log_(std::move(log)) {}

Dialogs::Answer HeadlessDialogs::ask(const std::string& text, const std::string& caption,
                                     Icon /*icon*/, Buttons /*buttons*/) {
    std::string line = caption + ": ";
    // A CR LF pair gives a single space, so "a\r\nb" becomes "a b".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // the line feed that follows becomes the space
        line += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
    }
    line += " [OK]";
    if (log_)
        log_(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    // The answer is OK whatever buttons were requested.
    return Answer::kOk;
}

} // namespace Platform
