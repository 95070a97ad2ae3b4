#pragma once

#include "platform/Dialogs.h"

#include <functional>
#include <string>

namespace Platform {

// Dialogs with nobody to answer them: every question gets its default button (OK) and goes to
// the log as one line, "<caption>: <text> [OK]", with the text's line breaks as spaces. The file
// dialog is that of zenity or kdialog where one is installed (started with an argument vector,
// never through a shell); without either it fails.
class HeadlessDialogs final : public Dialogs {
public:
    using Log = std::function<void(const std::string& line)>;

    // Without a log the lines go to the standard error stream.
    explicit HeadlessDialogs(Log log = Log());

    Answer ask(const std::string& text, const std::string& caption, Icon icon,
               Buttons buttons) override;
    std::string chooseFile(const FileChoice& choice, std::string& failure) override;

private:
    Log log_;
};

} // namespace Platform
