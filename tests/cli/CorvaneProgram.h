#pragma once

// Runs the corvane program the way a user's shell would, for the command tests.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace CorvaneProgram {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

inline const std::filesystem::path kFixtures = CORVANE_FIXTURES;

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program with these arguments (a shell command line of quoted words).
inline Result run(const std::string& args) {
    const std::filesystem::path err =
        std::filesystem::temp_directory_path() / ("corvane-cli-" + std::to_string(::getpid()));
    const std::string command =
        std::string("'") + CORVANE_PROGRAM + "' " + args + " 2>'" + err.string() + "' </dev/null";
    Result result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = readFile(err);
    std::filesystem::remove(err);
    return result;
}

// A fixture's path, quoted for the command line.
inline std::string fixture(const std::string& name) {
    return "'" + (kFixtures / name).string() + "'";
}

} // namespace CorvaneProgram
