/*
 * Turns MIDI data into readable text. friendlyMidiDescription strips blanks from a hex string and
 * cuts it into two-character tokens: literal bytes, variables, or invalid pairs. A Describer then
 * walks the tokens one message at a time, and the messages are joined with " - ". At the first
 * message it cannot describe, the remaining pairs are appended as spaced hex and the walk stops.
 * midiBytesText formats a raw byte buffer instead, listing at most 20 bytes. Note and controller
 * names come from the two tables.
 */
#include "midi/MidiMessageText.h"

#include "engine/VarOrNumber.h"
#include "engine/Variables.h"
#include "foundation/HexDigit.h"

#include <string>
#include <string_view>
#include <vector>

namespace Tr {

using Vorn::VString;

namespace {

// Indexed by note modulo 12, starting at C.
constexpr const char* kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};

struct ControllerName {
    int number;
    const char* name;
};

// The named controllers; every other number has an empty name.
constexpr ControllerName kControllerNames[] = {
    {0, "Bank Select MSB"},
    {1, "Modulation"},
    {2, "Breath Control"},
    {4, "Foot Controller"},
    {5, "Portamento Time"},
    {6, "Data MSB"},
    {7, "Channel Volume"},
    {8, "Balance"},
    {10, "Pan"},
    {11, "Expression"},
    {32, "Bank Select LSB"},
    {33, "Modulation LSB"},
    {34, "Breath Control LSB"},
    {36, "Foot Controller LSB"},
    {37, "Portamento Time LSB"},
    {38, "Data LSB"},
    {39, "Channel Volume LSB"},
    {40, "Balance LSB"},
    {42, "Pan LSB"},
    {43, "Expression LSB"},
    {44, "Effect 1 LSB"},
    {45, "Effect 2 LSB"},
    {48, "General 1 LSB"},
    {49, "General 2 LSB"},
    {50, "General 3 LSB"},
    {51, "General 4 LSB"},
    {64, "Sustain"},
    {65, "Portamento"},
    {66, "Soft"},
    {67, "Sostenuto"},
    {68, "Legato"},
    {69, "Hold 2"},
    {70, "Sound Variation"},
    {71, "Timbre"},
    {72, "Release Time"},
    {73, "Attack Time"},
    {74, "Brightness"},
    {84, "Portamento Control"},
    {91, "Reverb"},
    {92, "Tremolo"},
    {93, "Chorus"},
    {95, "Phaser"},
    {96, "Data Entry +1"},
    {97, "Data Entry -1"},
    {98, "NRPN LSB"},
    {99, "NRPN MSB"},
    {100, "RPN LSB"},
    {101, "RPN MSB"},
    {120, "All Sound off"},
    {121, "Reset Controllers"},
    {122, "Local Control Switch"},
    {123, "All Notes Off"},
    {124, "Omni Mode Off"},
    {125, "Omni Mode On"},
    {126, "Poly Mode Switch"},
    {127, "Poly Mode On"},
};

// One pair of the raw string: a literal byte, a variable, or neither (an odd last character
// or a pair of other characters).
struct Token {
    enum Kind { kByte, kVariable, kInvalid } kind;
    int value; // the byte or the variable index
    // The token's own characters, copied into SysEx text unchanged.
    VString text;
};

// Pairs are taken from the start, so an odd trailing character becomes a one-character invalid
// token.
std::vector<Token> tokenize(const VString& compact) {
    // Read through the view: measuring the VString for every pair was quadratic.
    const std::string_view all = compact.view();
    std::vector<Token> tokens;
    tokens.reserve(all.size() / 2 + 1);
    for (size_t i = 0; i < all.size(); i += 2) {
        const std::string_view pair = all.substr(i, 2);
        const VString text(pair);
        const bool whole = pair.size() == 2;
        // The variable test runs first, so a pair that is both a variable and valid hex becomes a
        // variable.
        const int variable = whole ? variableIndex(pair[0], pair[1]) : -1;
        const int high = Vorn::hexDigitValue(pair[0]);
        const int low = whole ? Vorn::hexDigitValue(pair[1]) : -1;
        if (variable >= 0)
            tokens.push_back({Token::kVariable, variable, text});
        else if (whole && high >= 0 && low >= 0)
            tokens.push_back({Token::kByte, high * 16 + low, text});
        else
            tokens.push_back({Token::kInvalid, 0, text});
    }
    return tokens;
}

bool isByte(const Token& token) {
    return token.kind == Token::kByte;
}

// Bytes and variables may both stand in a data field; only the status must be a literal byte.
bool isField(const Token& token) {
    return token.kind != Token::kInvalid;
}

VString valueField(const Token& token) {
    // A variable shows its name and a byte shows its decimal value.
    return token.kind == Token::kVariable ? variableName(token.value)
                                          : VString::fromInt(token.value);
}

VString noteField(const Token& token) {
    if (token.kind == Token::kVariable)
        return "Note " + variableName(token.value);
    // For example, 60 gives "C4 (#60)".
    return midiNoteName(token.value) + VString::format(" (#%d)", token.value);
}

VString controllerField(const Token& token) {
    if (token.kind == Token::kVariable)
        return "Controller " + variableName(token.value);
    const char* name = midiControllerName(token.value);
    // An unnamed controller shows only its number, with a leading space, for example " #3".
    if (*name == 0)
        return VString::format(" #%d", token.value);
    return VString::format("%s (#%d)", name, token.value);
}

// Two 7-bit fields lsb, msb as one value, or as "lsb,msb" when one of them is a variable.
bool bothBytes(const Token& lsb, const Token& msb) {
    return isByte(lsb) && isByte(msb);
}

VString pitchWheelText(const Token& lsb, const Token& msb) {
    if (!bothBytes(lsb, msb))
        return valueField(lsb) + "," + valueField(msb);
    // The 14-bit value is centred on 8192. Positive values are scaled by 8191 and negative ones by
    // 8192, so both extremes reach 100%: 7F,7F gives 8191, shown as "+100%", and 00,00 gives
    // -8192, shown as "-100%".
    const double v = double(lsb.value | msb.value << 7) - 8192.0;
    if (v > 0)
        return "+" + VString::fromDouble(v / 8191.0 * 100.0) + "%";
    return VString::fromDouble(v / 8192.0 * 100.0) + "%";
}

// Describes messages from tokens[position]; returns false when the message there cannot be
// described, else advances position past it.
class Describer {
public:
    explicit Describer(const std::vector<Token>& tokens) : tokens_(tokens) {}

    bool next(size_t& position, VString& text) const {
        // The caller keeps position below tokens_.size().
        const Token& status = tokens_[position];
        // A data byte, a variable or an invalid pair cannot start a message.
        if (!isByte(status) || status.value < 0x80)
            return false;
        const int s = status.value;
        // The low nibble gives the channel, counting from 1, so 0x93 is ch.4.
        const VString channel = VString::fromInt((s & 0x0F) + 1);
        switch (s & 0xF0) {
        case 0x80:
        case 0x90:
        case 0xA0: {
            // Status plus two data fields.
            if (!available(position, 3))
                return false;
            const Token& a = tokens_[position + 1];
            const Token& b = tokens_[position + 2];
            const char* format = (s & 0xF0) == 0x80   ? "Note Off ch.%s: %s, vel %s"
                                 : (s & 0xF0) == 0x90 ? "Note On ch.%s: %s, vel %s"
                                                      : "Aftertouch ch.%s: %s, %s";
            text = VString::format(format, channel.c_str(), noteField(a).c_str(),
                                   valueField(b).c_str());
            position += 3;
            return true;
        }
        case 0xB0:
            return controlChange(position, text, channel);
        case 0xC0:
        case 0xD0: {
            if (!available(position, 2))
                return false;
            const char* format =
                (s & 0xF0) == 0xC0 ? "Program Change ch.%s: %s" : "Channel Pressure ch.%s: %s";
            text =
                VString::format(format, channel.c_str(), valueField(tokens_[position + 1]).c_str());
            position += 2;
            return true;
        }
        case 0xE0:
            if (!available(position, 3))
                return false;
            text = VString::format(
                "PitchWheel ch.%s: %s", channel.c_str(),
                pitchWheelText(tokens_[position + 1], tokens_[position + 2]).c_str());
            position += 3;
            return true;
        default:
            // Only 0xF0 to 0xFF reach here, because the status is at least 0x80.
            return system(position, text);
        }
    }

private:
    // The message at position has count fields, every one a byte or a variable.
    bool available(size_t position, size_t count) const {
        // count includes the status token, which is not checked here; the next count - 1 tokens
        // must be fields.
        if (position + count > tokens_.size())
            return false;
        for (size_t i = 1; i < count; ++i) {
            if (!isField(tokens_[position + i]))
                return false;
        }
        return true;
    }

    // The 3-byte controller message at position has this status and controller.
    bool isController(size_t position, int status, int controller) const {
        // The controller must be a literal byte, so a variable in that place never matches.
        return available(position, 3) && isByte(tokens_[position]) &&
               tokens_[position].value == status && isByte(tokens_[position + 1]) &&
               tokens_[position + 1].value == controller;
    }

    bool controlChange(size_t& position, VString& text, const VString& channel) const {
        if (!available(position, 3))
            return false;
        const int status = tokens_[position].value;
        // Tries NRPN (99, 98, then 6) and then RPN (101, 100, then 6), with all three messages on
        // the same status. For example, B0 63 01 B0 62 02 B0 06 40 gives "NRPN: MSB=1 LSB=2, data:
        // MSB:64" and advances 9 tokens.
        for (const int msbController : {99, 101}) {
            if (isController(position, status, msbController) &&
                isController(position + 3, status, msbController - 1) &&
                isController(position + 6, status, 6)) {
                text = VString::format(msbController == 99 ? "NRPN: MSB=%s LSB=%s"
                                                           : "RPN: MSB=%s LSB=%s",
                                       valueField(tokens_[position + 2]).c_str(),
                                       valueField(tokens_[position + 5]).c_str());
                text += ", data:";
                text += " MSB:" + valueField(tokens_[position + 8]);
                position += 9;
                // An optional fourth message, controller 38 on the same status, adds the data LSB.
                if (isController(position, status, 38)) {
                    text += " LSB:" + valueField(tokens_[position + 2]);
                    position += 3;
                }
                return true;
            }
        }
        // Any other controller message, including a partial RPN or NRPN sequence, is shown as a
        // plain CC.
        text = VString::format("CC ch.%s: %s, %s", channel.c_str(),
                               controllerField(tokens_[position + 1]).c_str(),
                               valueField(tokens_[position + 2]).c_str());
        position += 3;
        return true;
    }

    bool system(size_t& position, VString& text) const {
        switch (tokens_[position].value) {
        case 0xF0: {
            // Collects every field up to F7 as its original pair text. An invalid pair makes the
            // whole message undescribable. Without an F7, the message runs to the end of the
            // tokens.
            size_t end = position + 1;
            VString data;
            for (; end < tokens_.size(); ++end) {
                if (!isField(tokens_[end]))
                    return false;
                if (isByte(tokens_[end]) && tokens_[end].value == 0xF7)
                    break;
                if (!data.isEmpty())
                    data += ' ';
                data += tokens_[end].text;
            }
            text = VString::format("Sys Ex: %s", data.c_str());
            // Skips the F7 when one was found.
            position = end < tokens_.size() ? end + 1 : end;
            return true;
        }
        case 0xF1: {
            if (!available(position, 2))
                return false;
            const Token& data = tokens_[position + 1];
            // The byte splits into nibbles, so 0x35 gives "3,5". A variable cannot be split, so
            // its name is shown in both places.
            if (isByte(data))
                text =
                    VString::format("MTC Quarter Frame: %d,%d", data.value >> 4, data.value & 0x0F);
            else
                text = VString::format("MTC Quarter Frame: %s,%s", valueField(data).c_str(),
                                       valueField(data).c_str());
            position += 2;
            return true;
        }
        case 0xF2: {
            if (!available(position, 3))
                return false;
            const Token& lsb = tokens_[position + 1];
            const Token& msb = tokens_[position + 2];
            // Combined as 7-bit halves: 10 01 gives 16 + 128 = 144.
            const VString value = bothBytes(lsb, msb) ? VString::fromInt(lsb.value | msb.value << 7)
                                                      : valueField(lsb) + "," + valueField(msb);
            text = VString::format("Song Position Pointer: %s", value.c_str());
            position += 3;
            return true;
        }
        case 0xF3:
            if (!available(position, 2))
                return false;
            text = VString::format("Song Select: %s", valueField(tokens_[position + 1]).c_str());
            position += 2;
            return true;
        default:
            break;
        }
        // The single-byte system messages. Any other status here (F4, F5, F7, F9, FD) cannot be
        // described.
        const char* name = nullptr;
        switch (tokens_[position].value) {
        case 0xF6:
            name = "Tune Request";
            break;
        case 0xF8:
            name = "Timing Clock";
            break;
        case 0xFA:
            name = "Song Start";
            break;
        case 0xFB:
            name = "Song Continue";
            break;
        case 0xFC:
            name = "Song Stop";
            break;
        case 0xFE:
            name = "Active Sensing";
            break;
        case 0xFF:
            name = "System Reset";
            break;
        default:
            return false;
        }
        text = name;
        position += 1;
        return true;
    }

    const std::vector<Token>& tokens_;
};

// Built as a std::string: appending to a VString measures it first, byte by byte.
VString withoutBlanks(const VString& text) {
    std::string result;
    result.reserve(text.view().size());
    for (const char c : text.view()) {
        // Compared as unsigned, so only spaces and control characters are dropped and bytes at or
        // above 128 are kept.
        if (static_cast<unsigned char>(c) > 32)
            result += c;
    }
    return VString(result);
}

} // namespace

VString midiNoteName(int note) {
    // For example, 60 gives octave 4 and 0 gives octave -1.
    const int octave = note / 12 - 1;
    // Kept in 0 to 11 for negative notes too: -1 gives index 11, "B-1".
    const int index = ((note % 12) + 12) % 12;
    return VString::format("%s%d", kNoteNames[index], octave);
}

const char* midiControllerName(int controller) {
    // A linear search; any unlisted number gets the empty name.
    for (const ControllerName& entry : kControllerNames) {
        if (entry.number == controller)
            return entry.name;
    }
    return "";
}

VString spacedPairs(const VString& text) {
    const std::string_view all = text.view();
    std::string result;
    result.reserve(all.size() * 3 / 2 + 1);
    // "903C40" becomes "90 3C 40", and an odd trailing character stands alone.
    for (size_t i = 0; i < all.size(); i += 2) {
        if (i > 0)
            result += ' ';
        result += all.substr(i, 2);
    }
    return VString(result);
}

VString friendlyMidiDescription(const VString& raw) {
    const VString compact = withoutBlanks(raw);
    const std::vector<Token> tokens = tokenize(compact);
    const Describer describer(tokens);
    VString result;
    size_t position = 0;
    while (position < tokens.size()) {
        VString message;
        if (!describer.next(position, message)) {
            if (!result.isEmpty())
                result += " - ";
            // Each token before position covers exactly two characters of compact, so position * 2
            // is where the undescribed rest begins.
            result += spacedPairs(compact.substring(static_cast<int>(position) * 2));
            break;
        }
        if (!result.isEmpty())
            result += " - ";
        result += message;
    }
    // Reached only when the blank-free text is empty, because a failure always appends a nonempty
    // rest.
    if (result.isEmpty())
        return "MIDI " + spacedPairs(compact);
    return result;
}

VString midiBytesText(const uint8_t* data, int length) {
    // A null buffer or a negative length is treated as zero bytes, which gives just "MIDI".
    if (!data || length < 0)
        length = 0;
    VString result = VString::withCapacity(80);
    auto appendByte = [&result](uint8_t byte) {
        result += ' ';
        result += VString::toHexByte(byte);
    };
    // Fewer than 4 bytes are listed without a count.
    if (length < 4) {
        result += "MIDI";
        for (int i = 0; i < length; ++i)
            appendByte(data[i]);
        return result;
    }
    result += VString::format("MIDI %d bytes", length);
    // Up to 20 bytes are listed in full. A longer buffer shows its first 19 bytes, " ...", and its
    // last byte, so a 100-byte buffer shows bytes 0 to 18 and byte 99.
    if (length <= 20) {
        for (int i = 0; i < length; ++i)
            appendByte(data[i]);
    } else {
        for (int i = 0; i < 19; ++i)
            appendByte(data[i]);
        result += " ...";
        appendByte(data[length - 1]);
    }
    return result;
}

} // namespace Tr
