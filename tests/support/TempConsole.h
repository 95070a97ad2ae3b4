#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace TestSupport {

// A console for the code under test to print to, read back as text.
class TempConsole {
public:
    std::FILE* get() const { return file_.get(); }

    // Everything printed so far.
    std::string text() const {
        std::fflush(get());
        std::rewind(get());
        std::string text;
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, get())) > 0)
            text.append(buffer, got);
        return text;
    }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_{std::tmpfile()};
};

} // namespace TestSupport
