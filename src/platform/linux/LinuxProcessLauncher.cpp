#include "platform/ProcessLauncher.h"

#include "platform/linux/ChildReaper.h"

#include <csignal>
#include <cstring>
#include <spawn.h>

extern char** environ;

namespace Platform {

namespace {

// The file actions and attributes of a spawn, freed with it.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

class LinuxProcessLauncher final : public ProcessLauncher {
public:
    bool launch(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingDirectory, std::string& error) override {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);

        SpawnSetup setup;
        // The MIDI server's sockets, serial ports with their locks and the instance socket stay
        // with this process: the child starts with standard input, output and error alone.
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
        if (!workingDirectory.empty())
            posix_spawn_file_actions_addchdir_np(&setup.actions, workingDirectory.c_str());
        // This process blocks its stop signals to wait for them; the child must not inherit that.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&setup.attributes, &none);
        posix_spawnattr_setsigdefault(&setup.attributes, &all);
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        pid_t child = 0;
        const int result = posix_spawnp(&child, program.c_str(), &setup.actions, &setup.attributes,
                                        argv.data(), environ);
        if (result != 0) {
            error = program + ": " + std::strerror(result);
            return false;
        }
        reaper_.adopt(child);
        return true;
    }

private:
    ChildReaper reaper_;
};

} // namespace

ProcessLauncher& systemProcessLauncher() {
    static LinuxProcessLauncher launcher;
    return launcher;
}

} // namespace Platform
