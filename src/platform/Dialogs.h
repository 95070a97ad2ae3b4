#pragma once

#include <string>

namespace Platform {

// Message boxes and OK/Cancel questions to the user. Backends: the headless one (answers with
// the default button and logs the question) and the fake for tests (records every question).
// Any thread; a call returns once the question is answered.
class Dialogs {
public:
    enum class Icon { kInformation, kWarning, kError };
    enum class Buttons { kOk, kOkCancel };
    enum class Answer { kOk, kCancel };

    virtual ~Dialogs() = default;
    // text may hold "\r\n" line breaks.
    virtual Answer ask(const std::string& text, const std::string& caption, Icon icon,
                       Buttons buttons) = 0;
};

} // namespace Platform
