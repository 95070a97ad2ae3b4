/*
 * Parses the command line for the commands. takeOptions walks argv once: it answers --help, hands
 * each value option the next argument, and keeps everything else in order. parseArguments uses it
 * with no value options and then demands an exact count of the remaining arguments. Both return -1
 * to mean "go on" and otherwise an exit status.
 */
#include "cli/Commands.h"

#include <cstdio>
#include <strings.h>

namespace Cli {

bool isOption(const char* arg, const char* name) {
    // A lone "-" is not an option. "-x" and "--x" both compare the text after the dashes, so
    // "-HELP" matches "help".
    return arg[0] == '-' && arg[1] != '\0' &&
           strcasecmp(arg[1] == '-' ? arg + 2 : arg + 1, name) == 0;
}

int takeOptions(int argc, char** argv, const char* usage,
                std::initializer_list<ValueOption> options, std::vector<const char*>& rest) {
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (isOption(arg, "help")) {
            std::fputs(usage, stdout);
            return kExitSuccess;
        }
        const ValueOption* option = nullptr;
        // When several candidates match, the last one in the list wins.
        for (const ValueOption& candidate : options)
            if (isOption(arg, candidate.name))
                option = &candidate;
        if (option) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "corvane: %s needs a value\n%s", arg, usage);
                return kExitUsage;
            }
            // The next argument is taken as the value even if it begins with '-'.
            if (!option->take(argv[++i]))
                return kExitUsage;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "corvane: unknown option '%s'\n%s", arg, usage);
            return kExitUsage;
        } else {
            rest.push_back(arg);
        }
    }
    return -1;
}

int parseArguments(int argc, char** argv, int wanted, const char* usage, char** args) {
    std::vector<const char*> rest;
    if (const int status = takeOptions(argc, argv, usage, {}, rest); status >= 0)
        return status;
    if (static_cast<int>(rest.size()) != wanted) {
        std::fputs(usage, stderr);
        return kExitUsage;
    }
    for (int i = 0; i < wanted; ++i)
        args[i] = const_cast<char*>(rest[i]);
    return -1;
}

} // namespace Cli
