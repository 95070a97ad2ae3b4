#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

// Starts programs and opens documents, without a shell: the arguments reach the program as
// given, so no character of a file name is ever interpreted.
//
// Threads: any thread; each call is independent.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts program (looked up on the PATH unless it contains '/') with argv[0] = program and
    // the arguments after it, in workingDirectory (empty: this process's), with no descriptor
    // beyond standard input, output and error and with every signal at its default; does not
    // wait for it. False, with the reason in error, when it could not be started.
    virtual bool launch(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& workingDirectory, std::string& error) = 0;
    // Hands the document to the opener command with the document as its last argument.
    bool openDocument(const std::string& path, std::string& error) {
        std::string opener;
        std::vector<std::string> arguments;
        {
            std::lock_guard<std::mutex> hold(openerLock_);
            opener = opener_;
            arguments = openerArguments_;
        }
        arguments.push_back(path);
        return launch(opener, arguments, std::string(), error);
    }
    // The document opener: a program and the arguments before the document. The settings may set
    // it while actions open documents.
    void setOpener(const std::string& program, const std::vector<std::string>& arguments = {}) {
        std::lock_guard<std::mutex> hold(openerLock_);
        opener_ = program;
        openerArguments_ = arguments;
    }
    std::string opener() const {
        std::lock_guard<std::mutex> hold(openerLock_);
        return opener_;
    }

    static constexpr const char* kDefaultOpener = "xdg-open";

private:
    mutable std::mutex openerLock_;
    std::string opener_ = kDefaultOpener;
    std::vector<std::string> openerArguments_;
};

// The real backend (posix_spawn); one per process, lives as long as it.
ProcessLauncher& systemProcessLauncher();

} // namespace Platform
