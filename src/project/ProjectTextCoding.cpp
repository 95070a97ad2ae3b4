/*
 * Codes project text so control characters survive as plain escapes: escapeProjectText writes
 * bytes 0x07 to 0x0D as backslash letters and doubles each backslash, unescapeProjectText reverses
 * that and also reads a backslash-x with two hexadecimal digits, and singleLineText turns line
 * breaks into spaces.
 */
#include "project/ProjectTextCoding.h"

#include "foundation/HexDigit.h"

#include <string>

namespace Tr {

using Vorn::VString;

namespace {

constexpr char kEscapeLetters[] = "abtnvfr"; // for 0x07 .. 0x0D

} // namespace

VString escapeProjectText(const VString& text) {
    std::string out;
    out.reserve(text.view().size());
    for (const char c : text.view()) {
        if (c >= 0x07 && c <= 0x0D) {
            out += '\\';
            // Indexed by distance from 0x07: a tab (0x09) becomes backslash-t.
            out += kEscapeLetters[c - 0x07];
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return VString(out.c_str(), static_cast<int>(out.size()));
}

VString unescapeProjectText(const VString& text) {
    const std::string_view in = text.view();
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        // A backslash at the very end is dropped.
        if (++i == in.size())
            break;
        const char c = in[i];
        const char* letter = c != 0 ? std::char_traits<char>::find(kEscapeLetters, 7, c) : nullptr;
        if (letter) {
            out += static_cast<char>(0x07 + (letter - kEscapeLetters));
        } else if (c == 'x' && i + 2 < in.size() && Vorn::hexDigitValue(in[i + 1]) >= 0 &&
                   Vorn::hexDigitValue(in[i + 2]) >= 0) {
            // Backslash-x41 gives the byte 0x41; both digits are consumed.
            out += static_cast<char>(Vorn::hexDigitValue(in[i + 1]) * 16 +
                                     Vorn::hexDigitValue(in[i + 2]));
            i += 2;
        } else {
            // Any other escaped character stands for itself: a doubled backslash gives one
            // backslash, backslash-q gives q.
            out += c;
        }
    }
    return VString(out.data(), static_cast<int>(out.size()));
}

VString singleLineText(const VString& text) {
    std::string out(text.view());
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return VString(out.data(), static_cast<int>(out.size()));
}

} // namespace Tr
