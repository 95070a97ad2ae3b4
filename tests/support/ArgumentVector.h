#pragma once

// The null-terminated vector of C strings that posix_spawn takes (program arguments or
// environment), pointing into texts that must outlive it.

#include <string>
#include <vector>

namespace TestSupport {

inline std::vector<char*> argumentVector(const std::vector<std::string>& texts) {
    std::vector<char*> vector;
    for (const std::string& text : texts)
        vector.push_back(const_cast<char*>(text.c_str()));
    vector.push_back(nullptr);
    return vector;
}

} // namespace TestSupport
