/*
 * Shared helpers for the MIDI port tests. hex() and hexText() convert between bytes and spaced
 * uppercase hex text, so expectations read as "90 3C 40". The recorder classes keep, under a
 * mutex, what the manager or a port reports for tests to inspect. NoFactory provides a factory
 * with no ports, and TestInput an input whose open can be made to fail.
 */
#pragma once

#include "foundation/HexDigit.h"
#include "foundation/VString.h"
#include "midi/MidiDeviceFactory.h"
#include "midi/MidiInputBase.h"
#include "midi/MidiManagerListeners.h"
#include "platform/MidiSystem.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace MidiPortsTest {

// "90 3C 40" as bytes (spaces optional).
inline std::vector<uint8_t> hex(const std::string& text) {
    std::vector<uint8_t> result;
    // high holds the first digit of a pair, or -1 when none is waiting. Non-hex characters are
    // skipped, so "903C" equals "90 3C", and a trailing lone digit is dropped.
    int high = -1;
    for (const char c : text) {
        const int digit = Vorn::hexDigitValue(c);
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            // For example '9' then '0' give 9*16+0 = 0x90.
            result.push_back(uint8_t(high * 16 + digit));
            high = -1;
        }
    }
    return result;
}

// Bytes as "90 3C 40".
inline std::string hexText(const uint8_t* data, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        // Four chars hold a leading space, two digits and the terminator; only the first byte has
        // no space.
        char pair[4];
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", data[i]);
        text += pair;
    }
    return text;
}
inline std::string hexText(const std::vector<uint8_t>& bytes) {
    return hexText(bytes.data(), int(bytes.size()));
}

inline std::string str(const Vorn::VString& text) {
    return std::string(text.view());
}

// Keeps the manager's messages and problems as "message: ...", "problem: ..." (an error) and
// "warning: ...".
class RecordingControl : public Tr::MidiManagerDeviceControlListener {
public:
    void message(int, bool, const Vorn::VString& text) override { add("message: ", text); }
    void problem(int, bool, Vorn::ErrorLevel level, const Vorn::VString& text) override {
        // Any level other than a warning is kept as a problem.
        add(level == Vorn::kLevelWarning ? "warning: " : "problem: ", text);
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> hold(mutex_);
        std::vector<std::string> result;
        // Swapping empties the kept lines, so the next take returns only later ones.
        result.swap(lines_);
        return result;
    }

private:
    void add(const char* kind, const Vorn::VString& text) {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(kind + str(text));
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Keeps every message a data listener receives as hex text; optionally swallows them.
class RecordingData : public Tr::MidiManagerDataListener {
public:
    void midiData(int slot, int64_t timestamp, const uint8_t* data, int length,
                  bool& swallowed) override {
        std::lock_guard<std::mutex> hold(mutex_);
        messages.push_back(hexText(data, length));
        slots.push_back(slot);
        timestamps.push_back(timestamp);
        // Only ever sets swallowed, so a swallow made by an earlier listener is never undone here.
        if (swallow)
            swallowed = true;
    }
    std::vector<std::string> messages;
    std::vector<int> slots;
    std::vector<int64_t> timestamps;
    bool swallow = false;

private:
    std::mutex mutex_;
};

// Keeps every block an open port of a MIDI system (or a virtual port side) delivers.
class CollectingInput : public Platform::MidiInputCallback {
public:
    void midiInput(const uint8_t* data, int length, int64_t) override {
        std::lock_guard<std::mutex> hold(mutex_);
        // Each block is copied, since the data pointer is only borrowed for the call.
        messages_.emplace_back(data, data + length);
    }
    void midiInputLost(bool, const std::string&) override {}
    std::vector<std::vector<uint8_t>> take() {
        std::lock_guard<std::mutex> hold(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> messages_;
};

// A factory that lists no ports.
class NoFactory : public Tr::MidiDeviceFactory {
public:
    void enumerate(bool, Vorn::VOwnedList<Tr::MidiDeviceDescriptor>&) override {}
    uint32_t typeCode() const override { return Tr::midiTypeCode("TEST"); }
    Vorn::VString typeName(bool) const override { return "Test"; }
    std::unique_ptr<Tr::MidiDeviceBase> createDevice(const Tr::MidiDeviceDescriptor&) override {
        // No devices are made, matching an enumerate that lists nothing.
        return nullptr;
    }
};

// An input of a kind of its own whose open succeeds unless told otherwise; bytes are fed by the
// test.
class TestInput : public Tr::MidiInputBase {
public:
    TestInput(Tr::MidiDeviceFactory* factory)
        : MidiInputBase(factory, Tr::MidiDeviceDescriptor(factory, true, 0, "Keys")) {}
    ~TestInput() override { close(); }
    bool failOpen = false;

protected:
    bool openPort(Vorn::VString& error) override {
        // With failOpen set, the open fails with the error text "refused".
        if (failOpen) {
            error = "refused";
            return false;
        }
        // On success it marks the open time, which the time stamps count from, and reports itself
        // connected.
        markOpenTime();
        setConnected(true);
        return true;
    }
    void closePort() override {}
};

} // namespace MidiPortsTest
