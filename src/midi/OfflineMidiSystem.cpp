/*
 * An in-process MIDI system with one input port and one output port. feed passes bytes to the open
 * input's callback, and every send on the open output goes to the sink. The system and its ports
 * share one State through shared_ptr. Its mutex guards the callback pointer and the output flag,
 * and each port clears its own under that mutex when destroyed.
 */
#include "midi/OfflineMidiSystem.h"

namespace Tr {

using Platform::MidiResult;

// Shared by the system and each port it opened, so a port destroyed after the system still finds
// its mutex and flags.
struct OfflineMidiSystem::State {
    explicit State(Sink& target) : sink(target) {}
    Sink& sink;
    // Held while the input callback runs, so that closing waits for a feed in progress.
    std::mutex mutex;
    Platform::MidiInputCallback* input = nullptr;
    bool outputOpen = false;
};

namespace {

const char* const kInputId = "offline:in";
const char* const kOutputId = "offline:out";

class OfflineInput final : public Platform::MidiInputPort {
public:
    explicit OfflineInput(std::shared_ptr<OfflineMidiSystem::State> state)
        : state_(std::move(state)) {}
    // Clearing under the mutex lets a feed that is running the callback finish first, and no feed
    // reaches the callback after the port is gone.
    ~OfflineInput() override {
        std::lock_guard<std::mutex> hold(state_->mutex);
        state_->input = nullptr;
    }

private:
    std::shared_ptr<OfflineMidiSystem::State> state_;
};

class OfflineOutput final : public Platform::MidiOutputPort {
public:
    explicit OfflineOutput(std::shared_ptr<OfflineMidiSystem::State> state)
        : state_(std::move(state)) {}
    ~OfflineOutput() override {
        std::lock_guard<std::mutex> hold(state_->mutex);
        state_->outputOpen = false;
    }
    MidiResult sendShort(const uint8_t* data, int length) override {
        // Only an out-of-range length fails; every other send reaches the sink and reports kOk, so
        // this port never returns kFull.
        return length >= 1 && length <= 3 ? send(data, length) : MidiResult::kFailed;
    }
    MidiResult sendLong(const uint8_t* data, int length) override {
        return length >= 1 ? send(data, length) : MidiResult::kFailed;
    }

private:
    MidiResult send(const uint8_t* data, int length) {
        state_->sink.midiSent(data, length);
        return MidiResult::kOk;
    }

    std::shared_ptr<OfflineMidiSystem::State> state_;
};

} // namespace

OfflineMidiSystem::OfflineMidiSystem(Sink& sink) : state_(std::make_shared<State>(sink)) {}

OfflineMidiSystem::~OfflineMidiSystem() = default;

std::vector<Platform::MidiPortInfo> OfflineMidiSystem::ports(bool isInput) {
    Platform::MidiPortInfo info;
    info.id = isInput ? kInputId : kOutputId;
    info.name = isInput ? kInputName : kOutputName;
    info.isInput = isInput;
    return {info};
}

MidiResult OfflineMidiSystem::openInput(const std::string& id,
                                        Platform::MidiInputCallback& callback,
                                        std::unique_ptr<Platform::MidiInputPort>& port,
                                        std::string& error) {
    if (id != kInputId) {
        error = "no such port";
        return MidiResult::kNoSuchPort;
    }
    std::lock_guard<std::mutex> hold(state_->mutex);
    // One input at a time: a second open fails with kInUse while the first port lives.
    if (state_->input) {
        error = "port already open";
        return MidiResult::kInUse;
    }
    state_->input = &callback;
    port = std::make_unique<OfflineInput>(state_);
    return MidiResult::kOk;
}

MidiResult OfflineMidiSystem::openOutput(const std::string& id,
                                         std::unique_ptr<Platform::MidiOutputPort>& port,
                                         std::string& error) {
    if (id != kOutputId) {
        error = "no such port";
        return MidiResult::kNoSuchPort;
    }
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (state_->outputOpen) {
        error = "port already open";
        return MidiResult::kInUse;
    }
    state_->outputOpen = true;
    port = std::make_unique<OfflineOutput>(state_);
    return MidiResult::kOk;
}

bool OfflineMidiSystem::feed(const uint8_t* data, int length) {
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (!state_->input)
        return false;
    // -1 passes no backend time stamp; feed returns false when no input is open.
    state_->input->midiInput(data, length, -1);
    return true;
}

} // namespace Tr
