#include "midi/RawMidiMessage.h"

#include "engine/TGlobalTranslateParams.h"
#include "engine/TLogLine.h"
#include "engine/VarOrNumber.h"
#include "engine/Variables.h"
#include "foundation/ErrorMessages.h"
#include "foundation/HexDigit.h"
#include "midi/MidiMessageText.h"
#include "midi/MidiStreamParser.h"
#include "midi/MidiVariables.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace Tr {

using Vorn::VString;

namespace {

void reportError(Vorn::ErrorMessageCallback* errors, const VString& text) {
    if (errors)
        errors->message(Vorn::kLevelError, text);
}

bool isLoneRealtime(const uint8_t* data, int length) {
    return length == 1 && data[0] >= 0xF8;
}

// Holds a try-locked flag until the end of the scope.
class FlagHold {
public:
    explicit FlagHold(std::atomic_flag& flag) : flag_(flag) {}
    ~FlagHold() { flag_.clear(std::memory_order_release); }
    FlagHold(const FlagHold&) = delete;
    FlagHold& operator=(const FlagHold&) = delete;

private:
    std::atomic_flag& flag_;
};

} // namespace

bool RawMidiMessage::setText(const VString& text, Vorn::ErrorMessageCallback* errors) {
    // Built and read through a std::string: a VString measures its text on every append and
    // every charAt, which made long system exclusives load in quadratic time.
    std::string compact;
    compact.reserve(text.view().size());
    for (const char c : text.view()) {
        if (static_cast<unsigned char>(c) > 32)
            compact += c;
    }
    text_ = VString(compact);
    bytes_.clear();
    varIndex_.clear();
    variables_.clear();
    pending_.reset();
    pendingCount_.store(0, std::memory_order_relaxed);

    if (compact.size() % 2 != 0) {
        reportError(errors, "invalid MIDI message");
        return false;
    }
    const int n = static_cast<int>(compact.size() / 2);
    std::vector<uint8_t> bytes;
    std::vector<int16_t> varIndex;
    std::vector<Variable> variables;
    std::unique_ptr<uint8_t[]> pending;
    try {
        bytes.assign(n, 0);
        varIndex.assign(n, -1);
        pending = std::make_unique<uint8_t[]>(n > 0 ? n : 1);
    } catch (const std::bad_alloc&) {
        reportError(errors, "Out of memory");
        return false;
    }
    for (int i = 0; i < n; ++i) {
        const char first = compact[size_t(2 * i)];
        const char second = compact[size_t(2 * i + 1)];
        const int variable = variableIndex(first, second);
        if (variable >= 0) {
            varIndex[i] = static_cast<int16_t>(variable);
            variables.push_back({variable, i});
            continue;
        }
        const int high = Vorn::hexDigitValue(first);
        const int low = Vorn::hexDigitValue(second);
        if (high < 0 || low < 0) {
            const char pair[3] = {first, second, 0};
            reportError(errors, VString::format("\"%s\" is not a valid variable.", pair));
            return false;
        }
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    bytes_ = std::move(bytes);
    varIndex_ = std::move(varIndex);
    variables_ = std::move(variables);
    pending_ = std::move(pending);
    return true;
}

bool RawMidiMessage::fits(int position, const uint8_t* data, int length) const {
    const int n = size();
    if (position + length > n)
        return false;
    // A timing clock or active sensing byte between the chunks of a message is no part of it.
    if (n > 1 && isLoneRealtime(data, length) && varIndex_[position] >= 0)
        return false;
    for (int k = 0; k < length; ++k) {
        if (varIndex_[position + k] < 0 && data[k] != bytes_[position + k])
            return false;
    }
    return true;
}

void RawMidiMessage::capture(const uint8_t* message, int32_t* locals,
                             TGlobalTranslateParams* globals, TLogLine* logLine) const {
    for (const Variable& variable : variables_)
        storeVariable(variable.index, message[variable.position], locals, globals);
    if (logLine)
        recordBytes(message, *logLine);
}

void RawMidiMessage::recordBytes(const uint8_t* message, TLogLine& line) const {
    const size_t count = variables_.size();
    if (count > static_cast<size_t>(TLogLine::kMaxBytes)) {
        line.byteCount = -1; // describeRecorded refuses it
        return;
    }
    for (size_t i = 0; i < count; ++i)
        line.bytes[i] = message[variables_[i].position];
    line.byteCount = static_cast<int32_t>(count);
}

bool RawMidiMessage::describeRecorded(const TLogLine& line, bool withNames, VString& text) const {
    if (line.byteCount < 0 || static_cast<size_t>(line.byteCount) != variables_.size())
        return false;
    std::vector<uint8_t> message(bytes_);
    for (size_t i = 0; i < variables_.size(); ++i)
        message[static_cast<size_t>(variables_[i].position)] = line.bytes[i];
    text = midiBytesText(message.data(), size());
    if (!withNames || variables_.empty())
        return true;
    text += ", ";
    for (size_t i = 0; i < variables_.size(); ++i)
        text +=
            VString::format(" %s=0x%02X", variableName(variables_[i].index).c_str(), line.bytes[i]);
    return true;
}

bool RawMidiMessage::matches(const uint8_t* data, int length, int32_t* locals,
                             TGlobalTranslateParams* globals, TLogLine* logLine) {
    const int n = size();
    if (n == 0 || !data || length <= 0)
        return false;
    // The usual case needs neither the pending bytes nor the flag that guards them.
    if (cannotMatch(data, length))
        return false;
    if (pendingBusy_.test_and_set(std::memory_order_acquire)) {
        // Another thread is assembling a message: a complete one can still match on its own.
        if (length != n || !fits(0, data, length))
            return false;
        capture(data, locals, globals, logLine);
        return true;
    }
    FlagHold hold(pendingBusy_);
    return matchPending(data, length, locals, globals, logLine);
}

bool RawMidiMessage::matchPending(const uint8_t* data, int length, int32_t* locals,
                                  TGlobalTranslateParams* globals, TLogLine* logLine) {
    const int n = size();
    int held = pendingCount_.load(std::memory_order_relaxed);
    uint8_t* pending = pending_.get();
    if (held > 0 && held + length > n) {
        if (length == n) {
            held = 0;
        } else if (length < n) {
            // Keep the longest tail that starts with a status byte and leaves room.
            int drop = held;
            for (int i = 1; i < held; ++i) {
                if ((pending[i] & 0x80) != 0 && (held - i) + length <= n) {
                    drop = i;
                    break;
                }
            }
            std::memmove(pending, pending + drop, held - drop);
            held -= drop;
        }
    }
    if (fits(held, data, length)) {
        const uint8_t* message = data;
        if (held > 0 || held + length < n) {
            std::memcpy(pending + held, data, length);
            held += length;
            if (held < n) {
                pendingCount_.store(held, std::memory_order_relaxed);
                return false;
            }
            message = pending;
        }
        pendingCount_.store(0, std::memory_order_relaxed);
        capture(message, locals, globals, logLine);
        return true;
    }
    if (held > 0) {
        const bool channelMessage = length <= 3 && data[0] < 0xF0;
        const bool endOfExclusive = bytes_[0] == 0xF0 && data[length - 1] == 0xF7;
        if (channelMessage || endOfExclusive)
            held = 0;
    }
    pendingCount_.store(held, std::memory_order_relaxed);
    return false;
}

void RawMidiMessage::fill(uint8_t* out, const int32_t* locals,
                          const TGlobalTranslateParams* globals) const {
    // Follows the messages through the pattern so that each variable knows what it stands for:
    // where a message starts, its value is the status byte (low 8 bits); inside a message it is
    // a data byte, clamped to 0-127 so that it cannot turn into a status byte.
    constexpr int kUntilEnd = -1; // inside a system exclusive: data until F7
    int dataLeft = 0;             // data bytes the current message still takes
    uint8_t runningStatus = 0;
    const int n = size();
    for (int i = 0; i < n; ++i) {
        uint8_t byte = bytes_[i];
        if (varIndex_[i] >= 0) {
            const int value = VarOrNumber::variable(varIndex_[i]).currentValue(locals, globals);
            byte = static_cast<uint8_t>(dataLeft != 0 ? std::clamp(value, 0, 127) : value & 0xFF);
        }
        out[i] = byte;
        if (byte >= 0xF8)
            continue; // real-time bytes may stand anywhere and leave the message alone
        if (byte >= 0x80) {
            const int length = MidiStreamParser::messageLength(byte);
            dataLeft = byte == 0xF0 ? kUntilEnd : length > 0 ? length - 1 : 0;
            runningStatus = byte < 0xF0 ? byte : 0;
        } else if (dataLeft > 0) {
            --dataLeft;
        } else if (dataLeft == 0 && runningStatus != 0) {
            // a data byte after a complete message repeats its status
            dataLeft = MidiStreamParser::messageLength(runningStatus) - 2;
        }
    }
}

} // namespace Tr
