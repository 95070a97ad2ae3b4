#include "platform/linux/JackMidiSystem.h"

#include "platform/HotCode.h"
#include "platform/RealTimeThread.h"
#include "platform/linux/JackStatusText.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace Platform {

namespace {

constexpr int kMaxPorts = 64;          // open ports of each direction
constexpr size_t kRingBytes = 1 << 16; // sends from other threads waiting for the next cycle
// events one output writes in one cycle: more than a JACK port buffer holds of short messages
// (about 2,700 in 32 KB), so that buffer, not the stage, is what limits a burst (a peer that
// missed a period sends two periods at once)
constexpr int kStageEvents = 4096;
constexpr size_t kStageBytes = 1 << 16;
constexpr int kLinkRetryMillis = 20; // connecting to a peer that is not active yet

enum SlotState : int { kFree = 0, kBusy, kLive };

struct RingHeader {
    uint32_t length;
    uint32_t frame; // client frame time of the send
};

// One output's events of the current cycle, gathered before they are written in time order.
struct Stage {
    struct Event {
        uint32_t offset;
        uint32_t start;
        uint32_t length;
    };
    // first: what every cycle touches, before the arrays
    int count = 0;
    size_t used = 0;
    // The latest offset of what other threads sent before this cycle: a send made during the
    // cycle goes no earlier, so an output keeps the order in which it was sent to (a note-off
    // never overtakes its note-on). Zero, and no shift, when no other thread sent.
    uint32_t floor = 0;
    std::array<Event, kStageEvents> events;
    std::array<uint8_t, kStageBytes> bytes;

    void clear() {
        count = 0;
        used = 0;
        floor = 0;
    }
    bool add(uint32_t offset, const uint8_t* data, size_t length) {
        uint8_t* place = reserve(offset, length);
        if (place)
            std::memcpy(place, data, length);
        return place != nullptr;
    }
    // Room for one event of length bytes at offset; null when the cycle is full.
    uint8_t* reserve(uint32_t offset, size_t length) {
        if (count == kStageEvents || length > kStageBytes - used)
            return nullptr;
        uint8_t* place = bytes.data() + used;
        // keep time order, arrivals of one offset in the order they came
        int at = count;
        while (at > 0 && events[at - 1].offset > offset) {
            events[at] = events[at - 1];
            --at;
        }
        events[at] = Event{offset, static_cast<uint32_t>(used), static_cast<uint32_t>(length)};
        ++count;
        used += length;
        return place;
    }
};

struct InputSlot {
    std::atomic<int> state{kFree};
    std::atomic<bool> delivering{false}; // cleared once the input is lost
    std::atomic<int> telling{0};         // threads telling the callback it is lost
    std::atomic<bool> peerGone{false};   // the source vanished: connect again once it is back
    bool linked = false;                 // connected to its source; under the state's mutex
    jack_port_t* port = nullptr;
    MidiInputCallback* callback = nullptr;
    std::string source;
};

struct OutputSlot {
    std::atomic<int> state{kFree};
    std::atomic<bool> closed{false};
    std::atomic<bool> peerGone{false}; // the target vanished: connect again once it is back
    std::atomic<uint64_t> dropped{0};  // messages dropped for want of room, since the open
    bool linked = false;               // connected to its target; under the state's mutex
    jack_port_t* port = nullptr;
    std::string target;
    jack_ringbuffer_t* ring = nullptr;
    std::mutex senders;  // only between threads other than the process thread
    Stage stage;         // process thread only
    bool written = true; // the port's buffer holds events of the last cycle; process thread only
};

// Set on the process thread while an input event is delivered: where inline sends go.
struct Cycle {
    JackMidiSystem::State* state;
    jack_nframes_t frames;
    uint32_t offset;
};
thread_local Cycle* currentCycle = nullptr;

// libjack stops its threads with asynchronous cancellation: jack_client_close cancels the
// notification thread and the process thread wherever they are. One cancelled inside our
// callbacks, or inside the library while it holds a lock of its own, leaves that lock held (every
// later open or close of a client in this process then waits forever) or ends the process
// (cancelled inside a noexcept frame). So cancellation is off while our callbacks run, and the
// notification thread is switched to deferred cancellation (it waits in read(), a cancellation
// point). The process thread keeps the asynchronous kind: it waits on a futex, which is none.
// A cancellation that arrived during a callback takes effect as the callback returns, in
// ordinary code that holds nothing.
// The notification thread also tells when it has ended (its thread-local storage goes with it):
// once the server is gone it ends by itself, and closing the client only after that leaves no
// thread of the client to be cancelled while it holds one of the library's locks.
struct ThreadEndSignal {
    std::shared_ptr<std::atomic<bool>> ended;
    ~ThreadEndSignal() {
        if (ended)
            ended->store(true);
    }
};
thread_local ThreadEndSignal notificationThreadEnd;

int disableCancellation() {
    int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    return previous;
}
void restoreCancellation(int previous) {
    pthread_setcancelstate(previous, nullptr);
}

std::string portShortName(const std::string& prefix, const std::string& id) {
    std::string name = prefix;
    for (char c : id)
        name += c == ':' ? '_' : c;
    return name;
}

// The lowest slot not in use, or -1 when all are.
template <typename Slot> int freeSlot(const std::array<Slot, kMaxPorts>& slots) {
    for (int index = 0; index < kMaxPorts; ++index)
        if (slots[index].state.load() == kFree)
            return index;
    return -1;
}

} // namespace

struct JackMidiSystem::State {
    explicit State(const Options& opts) : options(opts) {}

    const Options options;
    mutable std::mutex mutex; // client, slots' set-up; never taken on the process thread
    std::atomic<jack_client_t*> client{nullptr}; // set under mutex, read anywhere
    std::string ownName;
    std::string connectFailure; // why the last connection failed, as JACK said; under mutex
    std::atomic<bool> alive{false};
    std::atomic<uint64_t> generation{0}; // counts the connections to a server
    std::atomic<uint64_t> cycleSeq{0};   // odd while a cycle runs
    // Slots past these were never used: the process thread looks no further (a slot is chosen
    // lowest first, so these stay small).
    std::atomic<int> inputsUsed{0};
    std::atomic<int> outputsUsed{0};
    std::array<InputSlot, kMaxPorts> inputs;
    std::array<OutputSlot, kMaxPorts> outputs;

    std::mutex listenerMutex;
    Listener* listener = nullptr;

    // The supervisor thread: handles the loss of the server and reconnects.
    std::mutex superMutex;
    std::condition_variable wake;
    bool stopping = false;
    bool serverLost = false;
    bool linkRequested = false; // a port waits to be connected to its peer
    // Set by the current client's notification thread as it ends; replaced on every connect.
    std::shared_ptr<std::atomic<bool>> notificationEnded;
    std::thread supervisor;

    bool connect();
    void disconnectLocked();
    // Whether a port can be opened now; if not, error says why.
    bool connectedLocked(std::string& error) const {
        if (client.load() && alive.load())
            return true;
        error = connectFailure.empty() ? "no JACK server" : "no JACK server: " + connectFailure;
        return false;
    }
    // The name of the client's port that connects to the port id of another client, which must
    // have peerFlag (JackPortIsOutput for an input of ours).
    MidiResult peerPortNameLocked(const std::string& id, unsigned long peerFlag, const char* prefix,
                                  std::string& shortName, std::string& error) const;
    void notify() {
        std::lock_guard<std::mutex> hold(listenerMutex);
        if (listener)
            listener->midiPortsChanged();
    }
    // Returns once no cycle that may have seen a slot before its change still runs.
    void waitForCycle() {
        const uint64_t seq = cycleSeq.load();
        if (!(seq & 1) || !alive.load())
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (cycleSeq.load() == seq && alive.load() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    void loseAll(const std::string& reason);
    // A port no longer used is never unregistered while the client lives: libjack walks the
    // client's list of ports on its notification thread, without a lock, whenever any client
    // changes the graph, and unregistering takes the port out of that list meanwhile (a crash in
    // the library). So a released port is parked, disconnected and renamed "unused in 3", until
    // an open of its direction takes it again; the client takes all of them when it closes.
    void parkLocked(jack_port_t* port, const char* direction, int index);
    // The parked port renamed, or a new one; null if neither works (the parked one stays).
    jack_port_t* takePortLocked(jack_port_t* parked, const std::string& name, unsigned long flags);
    // Tells the input it is lost unless it was told already or is being closed.
    void tellLost(InputSlot& slot, const std::string& reason) {
        slot.telling.fetch_add(1);
        if (slot.delivering.exchange(false))
            slot.callback->midiInputLost(true, reason);
        slot.telling.fetch_sub(1);
    }
    // Connects the open ports not yet connected (a peer lists its ports before it activates,
    // and JACK refuses connections to inactive clients); true while some still wait.
    bool linkLocked();
    // Wakes the supervisor to connect what waits for its peer.
    void requestLink();
    void releaseInputLocked(int index);
    void releaseOutputLocked(int index);
    void runSupervisor();
    int process(jack_nframes_t frames);
    // A cycle with no input and nothing to send costs only the look: true when it was one.
    bool idleCycle(jack_nframes_t frames, int inputCount, int outputCount);
    void portRegistered(jack_port_id_t id, int registered);

    // The callbacks are plain functions on purpose: a cancellation that waited takes effect in
    // restoreCancellation, and must not unwind through a destructor (noexcept) of ours.
    static int processThunk(jack_nframes_t frames, void* arg) {
        const int cancellation = disableCancellation();
        const int result = static_cast<State*>(arg)->process(frames);
        restoreCancellation(cancellation);
        return result;
    }
    static void registrationThunk(jack_port_id_t id, int registered, void* arg) {
        const int cancellation = disableCancellation();
        static_cast<State*>(arg)->portRegistered(id, registered);
        restoreCancellation(cancellation);
    }
    // A connection made or broken may close or open a loop through this client.
    static void connectionThunk(jack_port_id_t, jack_port_id_t, int, void* arg) {
        const int cancellation = disableCancellation();
        static_cast<State*>(arg)->notify();
        restoreCancellation(cancellation);
    }
    static void shutdownThunk(jack_status_t, const char*, void* arg) {
        const int cancellation = disableCancellation();
        static_cast<State*>(arg)->serverStopped();
        restoreCancellation(cancellation);
    }
    // Called on both threads of the client as they start: the process thread and, as the client
    // is activated, the notification thread.
    static void threadInitThunk(void* arg) {
        State* state = static_cast<State*>(arg);
        jack_client_t* own = state->client.load();
        if (own && !pthread_equal(jack_client_thread_id(own), pthread_self())) {
            pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
            notificationThreadEnd.ended = state->notificationEnded;
        }
    }
    // After the server stopped: gives the notification thread time to end by itself.
    void awaitNotificationThreadEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (notificationEnded && !notificationEnded->load() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void serverStopped() {
        alive.store(false);
        std::lock_guard<std::mutex> hold(superMutex);
        serverLost = true;
        wake.notify_all();
    }
};

namespace {

class JackInputPort final : public MidiInputPort {
public:
    JackInputPort(std::shared_ptr<JackMidiSystem::State> state, int slot)
        : state_(std::move(state)), slot_(slot) {}
    ~JackInputPort() override {
        std::lock_guard<std::mutex> hold(state_->mutex);
        state_->releaseInputLocked(slot_);
    }

private:
    std::shared_ptr<JackMidiSystem::State> state_;
    const int slot_;
};

class JackOutputPort final : public MidiOutputPort {
public:
    JackOutputPort(std::shared_ptr<JackMidiSystem::State> state, int slot)
        : state_(std::move(state)), slot_(slot) {}
    ~JackOutputPort() override {
        std::lock_guard<std::mutex> hold(state_->mutex);
        state_->releaseOutputLocked(slot_);
    }

    CORVANE_HOT MidiResult sendShort(const uint8_t* data, int length) override {
        return send(data, length);
    }
    CORVANE_HOT MidiResult sendLong(const uint8_t* data, int length) override {
        return send(data, length);
    }
    uint64_t droppedMessages() const override {
        return state_->outputs[slot_].dropped.load(std::memory_order_relaxed);
    }

private:
    CORVANE_HOT MidiResult send(const uint8_t* data, int length) {
        OutputSlot& slot = state_->outputs[slot_];
        if (!data || length <= 0)
            return MidiResult::kFailed;
        if (slot.closed.load() || slot.peerGone.load() || !state_->alive.load())
            return MidiResult::kClosed;
        Cycle* cycle = currentCycle;
        if (cycle && cycle->state == state_.get())
            return slot.stage.add(std::max(cycle->offset, slot.stage.floor), data,
                                  static_cast<size_t>(length))
                       ? MidiResult::kOk
                       : full(slot);
        // the client is read under the senders' lock: a close waits for it (disconnectLocked)
        std::lock_guard<std::mutex> hold(slot.senders);
        jack_client_t* client = state_->client.load();
        if (!client)
            return MidiResult::kClosed;
        const RingHeader header{static_cast<uint32_t>(length),
                                static_cast<uint32_t>(jack_frame_time(client))};
        if (jack_ringbuffer_write_space(slot.ring) < sizeof header + static_cast<size_t>(length))
            return full(slot);
        jack_ringbuffer_write(slot.ring, reinterpret_cast<const char*>(&header), sizeof header);
        jack_ringbuffer_write(slot.ring, reinterpret_cast<const char*>(data),
                              static_cast<size_t>(length));
        return MidiResult::kOk;
    }

    static MidiResult full(OutputSlot& slot) {
        slot.dropped.fetch_add(1, std::memory_order_relaxed);
        return MidiResult::kFull;
    }

    std::shared_ptr<JackMidiSystem::State> state_;
    const int slot_;
};

} // namespace

void JackMidiSystem::State::releaseInputLocked(int index) {
    InputSlot& slot = inputs[index];
    slot.delivering.store(false);
    while (slot.telling.load() > 0)
        std::this_thread::yield();
    slot.state.store(kBusy);
    waitForCycle();
    parkLocked(slot.port, "in", index);
    slot.callback = nullptr;
    slot.state.store(kFree);
}

void JackMidiSystem::State::releaseOutputLocked(int index) {
    OutputSlot& slot = outputs[index];
    slot.state.store(kBusy);
    waitForCycle();
    parkLocked(slot.port, "out", index);
    jack_ringbuffer_free(slot.ring);
    slot.ring = nullptr;
    slot.state.store(kFree);
}

MidiResult JackMidiSystem::State::peerPortNameLocked(const std::string& id, unsigned long peerFlag,
                                                     const char* prefix, std::string& shortName,
                                                     std::string& error) const {
    if (!options.activate) {
        error = "this JACK client only lists ports";
        return MidiResult::kFailed;
    }
    if (!connectedLocked(error))
        return MidiResult::kFailed;
    jack_port_t* peer = jack_port_by_name(client.load(), id.c_str());
    if (!peer || !(jack_port_flags(peer) & peerFlag)) {
        error = "no such JACK port";
        return MidiResult::kNoSuchPort;
    }
    // room for the client's name, the colon and the final NUL within JACK's limit on a full name
    shortName = portShortName(prefix, id)
                    .substr(0, static_cast<size_t>(jack_port_name_size()) - ownName.size() - 2);
    return MidiResult::kOk;
}

void JackMidiSystem::State::parkLocked(jack_port_t* port, const char* direction, int index) {
    jack_client_t* own = client.load();
    if (!port || !own)
        return;
    jack_port_disconnect(own, port);
    const std::string name = std::string("unused ") + direction + " " + std::to_string(index + 1);
    jack_port_rename(own, port, name.c_str());
}

jack_port_t* JackMidiSystem::State::takePortLocked(jack_port_t* parked, const std::string& name,
                                                   unsigned long flags) {
    jack_client_t* own = client.load();
    if (parked)
        return jack_port_rename(own, parked, name.c_str()) == 0 ? parked : nullptr;
    return jack_port_register(own, name.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
}

bool JackMidiSystem::State::linkLocked() {
    jack_client_t* own = client.load();
    if (!own || !alive.load())
        return false;
    bool waiting = false;
    // A peer whose port vanished has taken the connection with it. While the port is away
    // nothing is tried (its registration wakes the supervisor); once a port of that name is
    // back, it is connected like a new one.
    const auto peerPresent = [own](std::atomic<bool>& peerGone, bool& linked,
                                   const std::string& peer) {
        if (peerGone.exchange(false))
            linked = false;
        if (linked || jack_port_by_name(own, peer.c_str()))
            return true;
        peerGone.store(true);
        return false;
    };
    for (InputSlot& slot : inputs) {
        if (slot.state.load() == kLive && !slot.source.empty() &&
            peerPresent(slot.peerGone, slot.linked, slot.source) && !slot.linked) {
            const int result = jack_connect(own, slot.source.c_str(), jack_port_name(slot.port));
            slot.linked = result == 0 || result == EEXIST;
            waiting = waiting || !slot.linked;
        }
    }
    for (OutputSlot& slot : outputs) {
        if (slot.state.load() == kLive && !slot.target.empty() &&
            peerPresent(slot.peerGone, slot.linked, slot.target) && !slot.linked) {
            const int result = jack_connect(own, jack_port_name(slot.port), slot.target.c_str());
            slot.linked = result == 0 || result == EEXIST;
            waiting = waiting || !slot.linked;
        }
    }
    return waiting;
}

bool JackMidiSystem::State::connect() {
    jack_status_t status{};
    jack_client_t* opened =
        jack_client_open(options.clientName.c_str(), JackNoStartServer, &status);
    if (!opened) {
        std::lock_guard<std::mutex> hold(mutex);
        connectFailure = jackStatusText(status);
        return false;
    }
    notificationEnded = std::make_shared<std::atomic<bool>>(false);
    jack_set_thread_init_callback(opened, &State::threadInitThunk, this);
    jack_set_process_callback(opened, &State::processThunk, this);
    jack_set_port_registration_callback(opened, &State::registrationThunk, this);
    jack_set_port_connect_callback(opened, &State::connectionThunk, this);
    jack_on_info_shutdown(opened, &State::shutdownThunk, this);
    // An open waits for the activation: a port registered while the client is being activated
    // may be refused (and its name stay taken).
    std::lock_guard<std::mutex> hold(mutex);
    client = opened;
    ownName = jack_get_client_name(opened);
    alive.store(true);
    generation.fetch_add(1);
    connectFailure.clear();
    if (options.activate && jack_activate(opened) != 0) {
        disconnectLocked();
        connectFailure = "the server refused to activate the client";
        return false;
    }
    return true;
}

void JackMidiSystem::State::disconnectLocked() {
    alive.store(false);
    jack_client_t* closing = client.exchange(nullptr);
    if (!closing)
        return;
    // a send on another thread that read the client before the exchange is done with it here
    for (OutputSlot& slot : outputs)
        std::lock_guard<std::mutex> wait(slot.senders);
    jack_client_close(closing);
    // the ports went with the client: the slots wait, never reused, until their owners free them
    for (InputSlot& slot : inputs) {
        slot.port = nullptr;
        if (slot.state.load() == kLive)
            slot.state.store(kBusy);
    }
    for (OutputSlot& slot : outputs) {
        slot.port = nullptr;
        if (slot.state.load() == kLive)
            slot.state.store(kBusy);
    }
    ownName.clear();
}

void JackMidiSystem::State::loseAll(const std::string& reason) {
    for (InputSlot& slot : inputs) {
        if (slot.state.load() == kLive)
            tellLost(slot, reason);
    }
    for (OutputSlot& slot : outputs)
        slot.closed.store(true);
}

void JackMidiSystem::State::runSupervisor() {
    std::unique_lock<std::mutex> lock(superMutex);
    while (!stopping) {
        if (serverLost) {
            serverLost = false;
            lock.unlock();
            loseAll("JACK server stopped");
            notify(); // before the close, which may take a while once the server is gone
            awaitNotificationThreadEnd();
            {
                std::lock_guard<std::mutex> hold(mutex);
                disconnectLocked();
            }
            lock.lock();
            continue;
        }
        // a request made from here on is seen by the wait below, not lost
        linkRequested = false;
        bool waiting = false;
        {
            lock.unlock();
            std::lock_guard<std::mutex> hold(mutex);
            waiting = linkLocked();
            lock.lock();
        }
        if (stopping)
            break;
        if (waiting) {
            wake.wait_for(lock, std::chrono::milliseconds(kLinkRetryMillis));
            continue;
        }
        if (!alive.load() && options.reconnectMillis > 0) {
            wake.wait_for(lock, std::chrono::milliseconds(options.reconnectMillis));
            if (stopping || serverLost)
                continue;
            lock.unlock();
            const bool connected = connect();
            if (connected)
                notify();
            lock.lock();
            continue;
        }
        wake.wait(lock, [this] { return stopping || serverLost || linkRequested; });
    }
}

bool JackMidiSystem::State::idleCycle(jack_nframes_t frames, int inputCount, int outputCount) {
    for (int index = 0; index < outputCount; ++index) {
        OutputSlot& slot = outputs[index];
        if (slot.state.load(std::memory_order_acquire) == kLive &&
            jack_ringbuffer_read_space(slot.ring) > 0)
            return false;
    }
    for (int index = 0; index < inputCount; ++index) {
        InputSlot& slot = inputs[index];
        if (slot.state.load(std::memory_order_acquire) == kLive && slot.delivering.load() &&
            jack_midi_get_event_count(jack_port_get_buffer(slot.port, frames)) > 0)
            return false;
    }
    // Nothing came in and nothing waits to go out: only an output written last cycle needs its
    // buffer emptied (JACK keeps a port's buffer from one cycle to the next).
    for (int index = 0; index < outputCount; ++index) {
        OutputSlot& slot = outputs[index];
        if (slot.state.load(std::memory_order_acquire) != kLive || !slot.written)
            continue;
        jack_midi_clear_buffer(jack_port_get_buffer(slot.port, frames));
        slot.written = false;
    }
    return true;
}

CORVANE_HOT int JackMidiSystem::State::process(jack_nframes_t frames) {
    realTimeThreadFlag() = true; // what the cycle runs takes the roads that never wait
    cycleSeq.fetch_add(1);
    // before the other threads' sends are taken in: what they have sent by now leaves first
    const int inputCount = inputsUsed.load(std::memory_order_acquire);
    const int outputCount = outputsUsed.load(std::memory_order_acquire);
    if (idleCycle(frames, inputCount, outputCount)) {
        cycleSeq.fetch_add(1);
        return 0;
    }
    warmHotCode(); // what this cycle delivers runs through it
    // null once the client is being closed: its last cycles still clear the outputs
    jack_client_t* const own = client.load();
    const jack_nframes_t cycleStart = own ? jack_last_frame_time(own) : 0;
    // the inputs told of the cycle, to be told of its end (a port released meanwhile waits for
    // the cycle to end before its callback goes)
    std::array<MidiInputCallback*, kMaxPorts> begun;
    int begunCount = 0;
    if (inputCount > 0) {
        const int64_t cycleMicros =
            own ? static_cast<int64_t>(jack_frames_to_time(own, cycleStart)) : 0;
        for (int index = 0; index < inputCount; ++index) {
            InputSlot& slot = inputs[index];
            if (slot.state.load(std::memory_order_acquire) == kLive && slot.delivering.load()) {
                slot.callback->midiInputCycle(cycleMicros);
                begun[begunCount++] = slot.callback;
            }
        }
    }
    for (int index = 0; index < outputCount; ++index) {
        OutputSlot& slot = outputs[index];
        if (slot.state.load(std::memory_order_acquire) != kLive)
            continue;
        slot.stage.clear();
        RingHeader header{};
        while (jack_ringbuffer_read_space(slot.ring) >= sizeof header) {
            jack_ringbuffer_peek(slot.ring, reinterpret_cast<char*>(&header), sizeof header);
            if (jack_ringbuffer_read_space(slot.ring) < sizeof header + header.length)
                break; // still being written
            jack_ringbuffer_read_advance(slot.ring, sizeof header);
            // a send made d frames into the previous cycle goes out d frames into this one
            const int64_t late = static_cast<int64_t>(header.frame) + frames - cycleStart;
            const uint32_t offset =
                static_cast<uint32_t>(late < 0                               ? 0
                                      : late >= static_cast<int64_t>(frames) ? frames - 1
                                                                             : late);
            slot.stage.floor = std::max(slot.stage.floor, offset);
            if (uint8_t* place = slot.stage.reserve(offset, header.length))
                jack_ringbuffer_read(slot.ring, reinterpret_cast<char*>(place), header.length);
            else {
                jack_ringbuffer_read_advance(slot.ring, header.length); // the cycle is full
                slot.dropped.fetch_add(1, std::memory_order_relaxed);
            }
        }
    }

    Cycle cycle{this, frames, 0};
    currentCycle = &cycle;
    for (int index = 0; index < inputCount; ++index) {
        InputSlot& slot = inputs[index];
        if (slot.state.load(std::memory_order_acquire) != kLive || !slot.delivering.load())
            continue;
        void* buffer = jack_port_get_buffer(slot.port, frames);
        const uint32_t count = jack_midi_get_event_count(buffer);
        for (uint32_t i = 0; i < count && slot.delivering.load(std::memory_order_relaxed); ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
                continue;
            cycle.offset = event.time < frames ? event.time : frames - 1;
            slot.callback->midiInput(event.buffer, static_cast<int>(event.size), -1);
        }
    }
    for (int i = 0; i < begunCount; ++i)
        begun[i]->midiInputCycleEnd();
    currentCycle = nullptr;

    for (int index = 0; index < outputCount; ++index) {
        OutputSlot& slot = outputs[index];
        if (slot.state.load(std::memory_order_acquire) != kLive)
            continue;
        void* buffer = jack_port_get_buffer(slot.port, frames);
        jack_midi_clear_buffer(buffer);
        const Stage& stage = slot.stage;
        slot.written = stage.count > 0;
        for (int i = 0; i < stage.count; ++i) {
            const Stage::Event& event = stage.events[i];
            // JACK's buffer of a port holds less than the stage can (about 32 KB)
            if (jack_midi_event_write(buffer, event.offset, stage.bytes.data() + event.start,
                                      event.length) != 0)
                slot.dropped.fetch_add(1, std::memory_order_relaxed);
        }
        slot.stage.clear();
    }
    cycleSeq.fetch_add(1);
    return 0;
}

void JackMidiSystem::State::portRegistered(jack_port_id_t id, int registered) {
    // A peer's port that vanishes keeps the open port; if a port of that name comes back before
    // the owner closes the open one (a program restarting, a device's brief drop-out), the
    // supervisor connects the two again. The owner's own refresh, which finds the port missing
    // only when it looks while the port is away, must not be what brings the MIDI back.
    jack_client_t* own = client.load();
    jack_port_t* port = own ? jack_port_by_id(own, id) : nullptr;
    const char* name = port ? jack_port_name(port) : nullptr;
    bool relink = false;
    if (name) {
        for (InputSlot& slot : inputs) {
            if (slot.state.load() == kLive && !slot.source.empty() && slot.source == name) {
                if (!registered)
                    slot.peerGone.store(true);
                relink = true;
            }
        }
        for (OutputSlot& slot : outputs) {
            if (slot.state.load() == kLive && !slot.target.empty() && slot.target == name) {
                if (!registered)
                    slot.peerGone.store(true);
                relink = true;
            }
        }
    }
    if (relink)
        requestLink();
    notify();
}

JackMidiSystem::JackMidiSystem() : JackMidiSystem(Options()) {}

JackMidiSystem::JackMidiSystem(const Options& options) : state_(std::make_shared<State>(options)) {
    state_->connect();
    state_->supervisor = std::thread([state = state_.get()] { state->runSupervisor(); });
}

JackMidiSystem::~JackMidiSystem() {
    {
        std::lock_guard<std::mutex> hold(state_->superMutex);
        state_->stopping = true;
        state_->wake.notify_all();
    }
    state_->supervisor.join();
    setListener(nullptr);
    if (!state_->alive.load())
        state_->awaitNotificationThreadEnd();
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->disconnectLocked();
}

std::vector<MidiLoop> JackMidiSystem::loops() {
    std::vector<MidiLoop> found;
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (!state_->client || !state_->alive.load())
        return found;
    for (const OutputSlot& out : state_->outputs) {
        if (out.state.load() != kLive || !out.port)
            continue;
        for (const InputSlot& in : state_->inputs)
            if (in.state.load() == kLive && in.port &&
                jack_port_connected_to(out.port, jack_port_name(in.port)))
                found.push_back(MidiLoop{out.target, in.source});
    }
    return found;
}

bool JackMidiSystem::isConnected() const {
    return state_->alive.load();
}

uint64_t JackMidiSystem::connectionNumber() const {
    return state_->generation.load();
}

std::string JackMidiSystem::connectFailure() const {
    std::lock_guard<std::mutex> hold(state_->mutex);
    return state_->connectFailure;
}

std::string JackMidiSystem::clientName() const {
    std::lock_guard<std::mutex> hold(state_->mutex);
    return state_->ownName;
}

std::vector<MidiPortInfo> JackMidiSystem::ports(bool isInput) {
    std::vector<MidiPortInfo> result;
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (!state_->client || !state_->alive.load())
        return result;
    // a MIDI IN of ours reads what another client's output port writes
    const char** names = jack_get_ports(state_->client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        isInput ? JackPortIsOutput : JackPortIsInput);
    if (!names)
        return result;
    const std::string own = state_->ownName + ":";
    const size_t aliasSize = static_cast<size_t>(jack_port_name_size());
    std::vector<char> first(aliasSize), second(aliasSize);
    for (const char** name = names; *name; ++name) {
        if (std::strncmp(*name, own.c_str(), own.size()) == 0)
            continue;
        MidiPortInfo info;
        info.id = *name;
        info.name = *name;
        info.isInput = isInput;
        if (jack_port_t* port = jack_port_by_name(state_->client, *name)) {
            char* aliases[2] = {first.data(), second.data()};
            if (jack_port_get_aliases(port, aliases) > 0)
                info.secondaryId = aliases[0];
        }
        result.push_back(std::move(info));
    }
    jack_free(names);
    return result;
}

MidiResult JackMidiSystem::openInput(const std::string& id, MidiInputCallback& callback,
                                     std::unique_ptr<MidiInputPort>& port, std::string& error) {
    std::lock_guard<std::mutex> hold(state_->mutex);
    std::string shortName;
    const MidiResult found =
        state_->peerPortNameLocked(id, JackPortIsOutput, "in ", shortName, error);
    if (found != MidiResult::kOk)
        return found;
    return registerInputLocked(shortName, id, callback, port, error);
}

MidiResult JackMidiSystem::openOwnInput(const std::string& name, MidiInputCallback& callback,
                                        std::unique_ptr<MidiInputPort>& port, std::string& error) {
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (!state_->connectedLocked(error))
        return MidiResult::kFailed;
    return registerInputLocked(name, std::string(), callback, port, error);
}

MidiResult JackMidiSystem::registerInputLocked(const std::string& shortName,
                                               const std::string& source,
                                               MidiInputCallback& callback,
                                               std::unique_ptr<MidiInputPort>& port,
                                               std::string& error) {
    const int index = freeSlot(state_->inputs);
    if (index < 0) {
        error = "too many open JACK ports";
        return MidiResult::kFailed;
    }
    InputSlot& slot = state_->inputs[index];
    jack_port_t* taken = state_->takePortLocked(slot.port, shortName, JackPortIsInput);
    if (!taken) {
        error = "the JACK server refused a port named \"" + shortName + "\"";
        return MidiResult::kFailed;
    }
    slot.port = taken;
    slot.callback = &callback;
    slot.source = source;
    slot.delivering.store(true);
    slot.peerGone.store(false);
    slot.state.store(kLive, std::memory_order_release);
    if (state_->inputsUsed.load() <= index)
        state_->inputsUsed.store(index + 1, std::memory_order_release);
    slot.linked = source.empty(); // the client's own port: other clients connect to it
    if (state_->linkLocked())
        wakeSupervisor();
    port = std::make_unique<JackInputPort>(state_, index);
    return MidiResult::kOk;
}

MidiResult JackMidiSystem::openOutput(const std::string& id, std::unique_ptr<MidiOutputPort>& port,
                                      std::string& error) {
    std::lock_guard<std::mutex> hold(state_->mutex);
    std::string shortName;
    const MidiResult found =
        state_->peerPortNameLocked(id, JackPortIsInput, "out ", shortName, error);
    if (found != MidiResult::kOk)
        return found;
    return registerOutputLocked(shortName, id, port, error);
}

MidiResult JackMidiSystem::openOwnOutput(const std::string& name,
                                         std::unique_ptr<MidiOutputPort>& port,
                                         std::string& error) {
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (!state_->connectedLocked(error))
        return MidiResult::kFailed;
    return registerOutputLocked(name, std::string(), port, error);
}

MidiResult JackMidiSystem::registerOutputLocked(const std::string& shortName,
                                                const std::string& target,
                                                std::unique_ptr<MidiOutputPort>& port,
                                                std::string& error) {
    const int index = freeSlot(state_->outputs);
    if (index < 0) {
        error = "too many open JACK ports";
        return MidiResult::kFailed;
    }
    OutputSlot& slot = state_->outputs[index];
    jack_port_t* taken = state_->takePortLocked(slot.port, shortName, JackPortIsOutput);
    if (!taken) {
        error = "the JACK server refused a port named \"" + shortName + "\"";
        return MidiResult::kFailed;
    }
    slot.port = taken;
    slot.ring = jack_ringbuffer_create(kRingBytes);
    if (!slot.ring) {
        state_->parkLocked(slot.port, "out", index);
        error = "out of memory";
        return MidiResult::kFailed;
    }
    // written once here, so that the process thread never waits for the system to map a page
    std::memset(slot.ring->buf, 0, slot.ring->size);
    slot.stage.events.fill({});
    slot.stage.bytes.fill(0);
    slot.target = target;
    slot.closed.store(false);
    slot.peerGone.store(false);
    slot.dropped.store(0);
    slot.stage.clear();
    slot.written = true; // a new port's buffer is emptied once
    slot.state.store(kLive, std::memory_order_release);
    if (state_->outputsUsed.load() <= index)
        state_->outputsUsed.store(index + 1, std::memory_order_release);
    slot.linked = target.empty(); // the client's own port: other clients connect to it
    if (state_->linkLocked())
        wakeSupervisor();
    port = std::make_unique<JackOutputPort>(state_, index);
    return MidiResult::kOk;
}

void JackMidiSystem::State::requestLink() {
    std::lock_guard<std::mutex> hold(superMutex);
    linkRequested = true;
    wake.notify_all();
}

void JackMidiSystem::wakeSupervisor() {
    state_->requestLink();
}

void JackMidiSystem::setListener(Listener* listener) {
    std::lock_guard<std::mutex> hold(state_->listenerMutex);
    state_->listener = listener;
}

} // namespace Platform
