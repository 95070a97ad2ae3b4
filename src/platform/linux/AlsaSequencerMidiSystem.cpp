/*
 * Lists the ALSA sequencer's MIDI ports through RtMidi, leaving out every port whose name starts
 * with the engine's client name, and opens inputs and outputs by their full port name. All of it
 * shares one State: the constructor checks once whether the sequencer answers, and only then seeds
 * the last port lists and starts a watcher thread. Every kWatchMillis the watcher lists the ports
 * again, tells the listener when either list differs, and tells each open input once when its port
 * is gone. Each AlsaInputPort holds the State and registers its OpenInput there while it lives;
 * the destructor stops and joins the watcher.
 */
#include "platform/linux/AlsaSequencerMidiSystem.h"

#include "platform/linux/RtMidiPorts.h"

#include <RtMidi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace Platform {

namespace {

// How long the watcher waits between two listings, so a port that appears or vanishes is noticed
// about this long after the previous look.
constexpr int kWatchMillis = 500;

void addNames(RtMidi& probe, const std::string& clientName, std::vector<std::string>& names) {
    const unsigned count = probe.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        const std::string name = probe.getPortName(i);
        // rfind at position 0 is a prefix test: with client name "Corvane", any name starting with
        // "Corvane" is dropped, and so are empty names.
        if (!name.empty() && name.rfind(clientName, 0) != 0) // the engine's own ports
            names.push_back(name);
    }
}

// The port names RtMidi lists for one direction; empty when the sequencer does not answer.
std::vector<std::string> listNames(bool isInput, const std::string& clientName) {
    std::vector<std::string> names;
    try {
        if (isInput) {
            // A short-lived client used only to read names; it is destroyed at the end of its
            // block.
            RtMidiIn probe(RtMidi::LINUX_ALSA, clientName + " list");
            addNames(probe, clientName, names);
        } else {
            RtMidiOut probe(RtMidi::LINUX_ALSA, clientName + " list");
            addNames(probe, clientName, names);
        }
    } catch (const RtMidiError&) {
        // A failure partway through returns nothing rather than a partial list.
        names.clear();
    }
    return names;
}

// Exact match on the full port name, giving -1 when none matches; the index is only meaningful for
// this RtMidi object's listing at this moment.
int indexOf(RtMidi& midi, const std::string& id) {
    const unsigned count = midi.getPortCount();
    for (unsigned i = 0; i < count; ++i)
        if (midi.getPortName(i) == id)
            return static_cast<int>(i);
    return -1;
}

} // namespace

struct AlsaSequencerMidiSystem::State {
    std::string clientName;
    bool available = false;

    std::mutex mutex; // the open inputs, the last lists
    // One open input as the watcher sees it; told makes midiInputLost happen at most once per
    // input.
    struct OpenInput {
        std::string id;
        MidiInputCallback* callback;
        bool told;
    };
    // Pointers into live AlsaInputPort objects, added in their constructor and removed in their
    // destructor under mutex, so look() only reaches inputs that still exist.
    std::vector<OpenInput*> inputs;
    std::vector<std::string> lastIn, lastOut;

    std::mutex listenerMutex;
    Listener* listener = nullptr;

    std::mutex watchMutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread watcher;

    // The wait ends after kWatchMillis or when the destructor notifies; watchMutex is released
    // during look() so that the destructor can set stopping without waiting for a listing.
    void watch() {
        std::unique_lock<std::mutex> lock(watchMutex);
        while (!stopping) {
            wake.wait_for(lock, std::chrono::milliseconds(kWatchMillis));
            if (stopping)
                break;
            lock.unlock();
            look();
            lock.lock();
        }
    }
    void look() {
        std::vector<std::string> in = listNames(true, clientName);
        std::vector<std::string> out = listNames(false, clientName);
        bool changed = false;
        {
            std::lock_guard<std::mutex> hold(mutex);
            // Order counts as well: the same names in another order count as a change.
            changed = in != lastIn || out != lastOut;
            lastIn = in;
            lastOut = out;
            for (OpenInput* input : inputs) {
                if (!input->told && std::find(in.begin(), in.end(), input->id) == in.end()) {
                    input->told = true;
                    // This runs while mutex is held, so the callback must not create or destroy an
                    // input port of this system on this thread, since both take the same mutex.
                    input->callback->midiInputLost(true, "port vanished");
                }
            }
        }
        if (changed) {
            // The listener is called outside mutex but under listenerMutex, so setListener waits
            // for a notification that is under way.
            std::lock_guard<std::mutex> hold(listenerMutex);
            if (listener)
                listener->midiPortsChanged();
        }
    }
};

namespace {

class AlsaInputPort final : public MidiInputPort {
public:
    AlsaInputPort(std::shared_ptr<AlsaSequencerMidiSystem::State> state,
                  std::unique_ptr<RtMidiIn> midi, const std::string& id,
                  MidiInputCallback& callback)
        : state_(std::move(state)), midi_(std::move(midi)), open_{id, &callback, false} {
        std::lock_guard<std::mutex> hold(state_->mutex);
        state_->inputs.push_back(&open_);
    }
    // The reader is closed before the entry leaves the list, so no message reaches the callback
    // after it is gone.
    ~AlsaInputPort() override {
        midi_->closePort(); // joins the reader
        std::lock_guard<std::mutex> hold(state_->mutex);
        state_->inputs.erase(std::find(state_->inputs.begin(), state_->inputs.end(), &open_));
    }

private:
    std::shared_ptr<AlsaSequencerMidiSystem::State> state_;
    std::unique_ptr<RtMidiIn> midi_;
    AlsaSequencerMidiSystem::State::OpenInput open_;
};

} // namespace

AlsaSequencerMidiSystem::AlsaSequencerMidiSystem(const std::string& clientName)
    : state_(std::make_shared<State>()) {
    state_->clientName = clientName;
    // Decided once; when false, there is no watcher, ports() is empty and every open fails.
    state_->available = sequencerAnswers();
    if (!state_->available)
        return;
    // Seeding the last lists means the first look reports a change only if the ports differ from
    // these.
    state_->lastIn = listNames(true, clientName);
    state_->lastOut = listNames(false, clientName);
    // A raw State pointer is enough because the destructor joins the thread before state_ is
    // released.
    state_->watcher = std::thread([state = state_.get()] { state->watch(); });
}

AlsaSequencerMidiSystem::~AlsaSequencerMidiSystem() {
    {
        std::lock_guard<std::mutex> hold(state_->watchMutex);
        // Set under watchMutex and notified so that a waiting watcher wakes at once; if a look is
        // running, join waits for it to finish.
        state_->stopping = true;
        state_->wake.notify_all();
    }
    // Not joinable when the sequencer did not answer and no watcher was started.
    if (state_->watcher.joinable())
        state_->watcher.join();
}

bool AlsaSequencerMidiSystem::sequencerAnswers() {
    // First the device node must be readable and writable, then creating a client must not throw.
    if (access("/dev/snd/seq", R_OK | W_OK) != 0)
        return false;
    try {
        RtMidiIn probe(RtMidi::LINUX_ALSA, "Corvane probe");
        return true;
    } catch (const RtMidiError&) {
        return false;
    }
}

bool AlsaSequencerMidiSystem::isAvailable() const {
    return state_->available;
}

std::vector<MidiPortInfo> AlsaSequencerMidiSystem::ports(bool isInput) {
    std::vector<MidiPortInfo> result;
    if (!state_->available)
        return result;
    // Listed anew on each call, not taken from lastIn or lastOut; the name serves as both id and
    // display name.
    for (const std::string& name : listNames(isInput, state_->clientName)) {
        MidiPortInfo info;
        info.id = name;
        info.name = name;
        info.isInput = isInput;
        result.push_back(std::move(info));
    }
    return result;
}

MidiResult AlsaSequencerMidiSystem::openInput(const std::string& id, MidiInputCallback& callback,
                                              std::unique_ptr<MidiInputPort>& port,
                                              std::string& error) {
    if (!state_->available) {
        error = "no ALSA sequencer";
        return MidiResult::kFailed;
    }
    try {
        // A fresh client per port, named with the client name so that the engine's own listing
        // leaves it out.
        auto midi = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, state_->clientName);
        const int index = indexOf(*midi, id);
        if (index < 0) {
            error = "no such sequencer port";
            return MidiResult::kNoSuchPort;
        }
        // Passing false for all three types lets system exclusive, timing and active sensing
        // messages through.
        midi->ignoreTypes(false, false, false);
        // The callback is set before the port opens, so the first message already reaches it.
        midi->setCallback(&deliverRtMidiInput, &callback);
        midi->openPort(static_cast<unsigned>(index), "in");
        port = std::make_unique<AlsaInputPort>(state_, std::move(midi), id, callback);
    } catch (const RtMidiError& failure) {
        error = failure.getMessage();
        return MidiResult::kFailed;
    }
    return MidiResult::kOk;
}

MidiResult AlsaSequencerMidiSystem::openOutput(const std::string& id,
                                               std::unique_ptr<MidiOutputPort>& port,
                                               std::string& error) {
    if (!state_->available) {
        error = "no ALSA sequencer";
        return MidiResult::kFailed;
    }
    try {
        auto midi = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, state_->clientName);
        const int index = indexOf(*midi, id);
        if (index < 0) {
            error = "no such sequencer port";
            return MidiResult::kNoSuchPort;
        }
        midi->openPort(static_cast<unsigned>(index), "out");
        port = std::make_unique<RtMidiOutputPort>(std::move(midi));
    } catch (const RtMidiError& failure) {
        error = failure.getMessage();
        return MidiResult::kFailed;
    }
    return MidiResult::kOk;
}

// Null stops notifications; the lock keeps this from racing a notification that is under way.
void AlsaSequencerMidiSystem::setListener(Listener* listener) {
    std::lock_guard<std::mutex> hold(state_->listenerMutex);
    state_->listener = listener;
}

} // namespace Platform
