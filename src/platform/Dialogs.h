#pragma once

#include <string>

namespace Platform {

// Message boxes, OK/Cancel questions and the file dialog. Backends: the headless one (answers with
// the default button and logs the question) and the fake for tests (records every question).
// Any thread; a call returns once the question is answered.
class Dialogs {
public:
    enum class Icon { kInformation, kWarning, kError };
    enum class Buttons { kOk, kOkCancel };
    enum class Answer { kOk, kCancel };

    // What a file dialog offers: filter is a pattern such as "*.crvp" (empty: every file).
    struct FileChoice {
        std::string title;
        std::string folder;
        std::string fileName;
        std::string filter;
        bool save = false;
    };

    virtual ~Dialogs() = default;
    // text may hold "\r\n" line breaks.
    virtual Answer ask(const std::string& text, const std::string& caption, Icon icon,
                       Buttons buttons) = 0;
    // The path the user chose; empty when cancelled. Where no file dialog can be shown, empty
    // with the reason in failure.
    virtual std::string chooseFile(const FileChoice& /*choice*/, std::string& failure) {
        failure = "no file dialog";
        return {};
    }
};

} // namespace Platform
