#include "platform/ProcessLauncher.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Platform {

namespace {

class LinuxProcessLauncher final : public ProcessLauncher {
public:
    bool launch(const std::string& program, const std::vector<std::string>& arguments,
                std::string& error) override {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);

        pid_t child = 0;
        const int result =
            posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
        if (result != 0) {
            error = program + ": " + std::strerror(result);
            return false;
        }
        // Nobody waits for the program, yet its exit must not leave a zombie behind.
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }
};

} // namespace

ProcessLauncher& systemProcessLauncher() {
    static LinuxProcessLauncher launcher;
    return launcher;
}

} // namespace Platform
