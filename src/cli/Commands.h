#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

namespace Cli {

// Exit statuses of every command.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Each takes the arguments after the command's name.
int runCheck(int argc, char** argv);
int runExport(int argc, char** argv);
int runConvert(int argc, char** argv);
int runTranslate(int argc, char** argv);
int runPlay(int argc, char** argv);
int runMonitor(int argc, char** argv);
int runRun(int argc, char** argv);
int runPorts(int argc, char** argv);
int runLearn(int argc, char** argv);

// The argument is the option name: "-" or "--" and the name, ignoring case.
bool isOption(const char* arg, const char* name);

// An option that takes the next argument as its value. take returns false, having said why on
// standard error, for a value it cannot use.
struct ValueOption {
    const char* name;
    std::function<bool(const char* value)> take;
};

// Takes --help and the value options out of the arguments; the other arguments stay in rest,
// in order. -1 when ready; else --help printed usage (kExitSuccess), or an unknown option, a
// missing or bad value gave kExitUsage.
int takeOptions(int argc, char** argv, const char* usage,
                std::initializer_list<ValueOption> options, std::vector<const char*>& rest);

// The command's arguments without options: --help prints usage and gives kExitSuccess, any
// other option or a wrong count prints a hint and gives kExitUsage; -1 when args are ready.
int parseArguments(int argc, char** argv, int wanted, const char* usage, char** args);

} // namespace Cli
