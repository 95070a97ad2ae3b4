// HeadlessDialogs::chooseFile: the file dialog of zenity or kdialog, started with an argument
// vector; the chosen path is what the program prints on its standard output.
#include "platform/linux/HeadlessDialogs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

// Handed to posix_spawn so the dialog inherits this process's environment, display settings
// included.
extern char** environ;

namespace Platform {

namespace {

// The program's path when the PATH holds it; empty otherwise.
std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    // Only an unset PATH falls back to these two folders; a PATH that is set but empty yields no
    // folders.
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        // Empty segments are skipped: with "/usr/bin::/bin" the middle one would give "/name".
        // After a trailing colon, start passes the end and the loop stops.
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

std::vector<std::string> zenityArguments(const Dialogs::FileChoice& choice) {
    std::vector<std::string> arguments{"zenity", "--file-selection", "--title=" + choice.title};
    if (choice.save)
        arguments.insert(arguments.end(), {"--save", "--confirm-overwrite"});
    // Folder "/tmp" with file "a.txt" gives "/tmp/a.txt"; "/tmp" alone becomes "/tmp/", ending in
    // a slash so the value names a folder.
    std::string start = choice.folder;
    if (!choice.fileName.empty())
        start += (start.empty() || start.back() == '/' ? "" : "/") + choice.fileName;
    else if (!start.empty() && start.back() != '/')
        start += '/';
    if (!start.empty())
        arguments.push_back("--filename=" + start);
    if (!choice.filter.empty())
        arguments.push_back("--file-filter=" + choice.filter);
    return arguments;
}

std::vector<std::string> kdialogArguments(const Dialogs::FileChoice& choice) {
    std::string start = choice.folder;
    if (!choice.fileName.empty())
        start += (start.empty() || start.back() == '/' ? "" : "/") + choice.fileName;
    // kdialog takes positional arguments, so the start defaults to "." and the filter is passed
    // even when it is empty.
    return {"kdialog",
            "--title",
            choice.title,
            choice.save ? "--getsavefilename" : "--getopenfilename",
            start.empty() ? "." : start,
            choice.filter};
}

// Runs the program and returns its standard output without the final line feed; false when it
// could not be started or ended with a non-zero status (the user cancelled).
bool runForOutput(const std::string& program, const std::vector<std::string>& arguments,
                  std::string& output) {
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; dup2 onto standard output gives the child a
    // copy without that flag.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close, or read would never see end of file once the child exits.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fds[0], buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        output.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Every trailing line feed goes, not only the last one.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    // A child killed by a signal counts as a failure too, just like a non-zero exit.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::string HeadlessDialogs::chooseFile(const FileChoice& choice, std::string& failure) {
    std::string output;
    // zenity wins when both exist; if it cannot start, kdialog is not tried.
    if (const std::string zenity = findProgram("zenity"); !zenity.empty()) {
        // On cancel the result is empty and failure is left as it was.
        return runForOutput(zenity, zenityArguments(choice), output) ? output : std::string();
    }
    if (const std::string kdialog = findProgram("kdialog"); !kdialog.empty()) {
        return runForOutput(kdialog, kdialogArguments(choice), output) ? output : std::string();
    }
    // failure is set only when neither program is on the PATH.
    failure = "no file dialog: neither zenity nor kdialog is installed";
    return {};
}

} // namespace Platform
