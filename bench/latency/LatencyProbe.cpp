// The measuring side of the end-to-end latency bench: a JACK client with an output port "out"
// that sends Note On messages at a set rate, spread evenly over every period, and an input port
// "in" that takes back what the client under test makes of them (Control Change with the same
// channel and numbers). Every message carries its own number in channel, note and velocity, so
// each arrival is matched with its send. Send and arrival are stamped in frames; the report
// gives sent, lost and the latency minimum, median, 99th percentile and maximum in frames,
// milliseconds and periods, and the CPU time the measured process spent per 10,000 messages.
// Rate 0 (not first) sends nothing: its row gives the CPU time per 10 s of an idle client.
//
// latency-probe --rates N[,N...] --seconds S [--warm-up S] [--pid PID] [--label TEXT]
//                [--connect-out PORT --connect-in PORT]
// Without --connect-*, the client under test connects itself; the probe waits for both ports to
// be connected. A warm-up (default none) sends at the first rate without a report, so that what a
// client does only as it starts stays out of the figures. The rates run one after the other over
// the same connections; one table row per rate goes to standard output.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A message's number: channel (16) x note (128) x velocity 1-127 (a Note On of velocity 0 is
// a Note Off). Numbers come round again after 260,096 messages, far beyond any latency.
constexpr int kIds = 16 * 128 * 127;

struct Probe {
    jack_client_t* client = nullptr;
    jack_port_t* out = nullptr;
    jack_port_t* in = nullptr;
    double framesPerMessage = 0;

    // The main thread changes the fields below only while both are off.
    std::atomic<bool> sending{false};
    std::atomic<bool> receiving{false};
    int64_t origin = -1; // frame of message 0; process thread only
    int64_t sent = 0;
    // Sends of the run: the run ends with the last, not when the main thread wakes (on a loaded
    // machine it wakes late, and the answers of what it sent meanwhile found no place).
    int64_t planned = 0;
    std::atomic<int64_t> sentTotal{0};
    std::vector<int64_t> sendFrame; // per id: frame of the send waiting for its answer, or -1
    std::vector<uint8_t> answered;  // per id: an answer came since its last send
    std::vector<int32_t> latencies; // frames; sized before the run
    int64_t lastStart = -1;         // frame of the last cycle; process thread only

    // Rate 0: nothing is sent.
    void reset(double rate, double seconds, double sampleRate) {
        framesPerMessage = rate > 0 ? sampleRate / rate : 0;
        origin = -1;
        sent = 0;
        planned = int64_t(rate * seconds);
        sentTotal.store(0);
        sendFrame.assign(kIds, -1);
        answered.assign(kIds, 0);
        latencies.assign(size_t(planned), 0);
        received.store(0);
        unmatched.store(0);
        twice.store(0);
        overflow.store(0);
        skipped.store(0);
        xruns.store(0);
    }
    std::atomic<size_t> received{0};
    std::atomic<int64_t> unmatched{0};
    std::atomic<int64_t> twice{0};    // answers to a send that was answered already
    std::atomic<int64_t> overflow{0}; // sends the output buffer had no room for
    std::atomic<int64_t> skipped{0};  // periods in which the probe's own cycle did not run
    std::atomic<int64_t> xruns{0};    // as the server reported them to the probe

    static int xrun(void* arg) {
        static_cast<Probe*>(arg)->xruns.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }

    static int process(jack_nframes_t frames, void* arg) {
        static_cast<Probe*>(arg)->cycle(frames);
        return 0;
    }

    void cycle(jack_nframes_t frames) {
        const int64_t start = jack_last_frame_time(client);
        if (lastStart >= 0 && start - lastStart > int64_t(frames) &&
            sending.load(std::memory_order_relaxed))
            skipped.fetch_add((start - lastStart) / frames - 1, std::memory_order_relaxed);
        lastStart = start;
        void* input = jack_port_get_buffer(in, frames);
        const uint32_t count =
            receiving.load(std::memory_order_acquire) ? jack_midi_get_event_count(input) : 0;
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, input, i) != 0 || event.size != 3 ||
                (event.buffer[0] & 0xF0) != 0xB0 || event.buffer[2] == 0) {
                unmatched.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            const int id =
                ((event.buffer[0] & 0x0F) * 128 + event.buffer[1]) * 127 + (event.buffer[2] - 1);
            const int64_t sentAt = sendFrame[size_t(id)];
            const size_t at = received.load(std::memory_order_relaxed);
            if (sentAt < 0 || at >= latencies.size()) {
                (answered[size_t(id)] ? twice : unmatched).fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            latencies[at] = int32_t(start + event.time - sentAt);
            sendFrame[size_t(id)] = -1;
            answered[size_t(id)] = 1;
            received.store(at + 1, std::memory_order_release);
        }

        void* output = jack_port_get_buffer(out, frames);
        jack_midi_clear_buffer(output);
        if (!sending.load(std::memory_order_acquire) || framesPerMessage == 0)
            return;
        if (origin < 0)
            origin = start;
        // message k is due at origin + k * framesPerMessage
        while (sent < planned) {
            const int64_t due = origin + int64_t(double(sent) * framesPerMessage);
            if (due >= start + frames)
                break;
            const int id = int(sent % kIds);
            const uint8_t message[3] = {uint8_t(0x90 | (id / 127 / 128)), uint8_t(id / 127 % 128),
                                        uint8_t(id % 127 + 1)};
            const jack_nframes_t offset = jack_nframes_t(std::max<int64_t>(0, due - start));
            if (jack_midi_event_write(output, offset, message, 3) == 0) {
                sendFrame[size_t(id)] = start + offset;
                answered[size_t(id)] = 0;
            } else
                overflow.fetch_add(1, std::memory_order_relaxed);
            ++sent;
        }
        sentTotal.store(sent, std::memory_order_release);
    }
};

// CPU time of every thread of a process, in nanoseconds.
int64_t processCpuNanos(int pid) {
    if (pid <= 0)
        return 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    int64_t total = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        int64_t onCpu = 0;
        if (stat >> onCpu)
            total += onCpu;
    }
    closedir(dir);
    return total;
}

// Waits until the port has a connection; with a peer port, connects to it as soon as it exists.
bool waitConnected(jack_client_t* client, jack_port_t* port, const char* peer, bool isOutput,
                   int timeoutMillis) {
    for (int waited = 0; waited < timeoutMillis; waited += 10) {
        if (jack_port_connected(port) > 0)
            return true;
        if (peer) {
            if (isOutput)
                jack_connect(client, jack_port_name(port), peer);
            else
                jack_connect(client, peer, jack_port_name(port));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

const char* option(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

// One rate: sends for the given time, waits for late answers, prints the row when asked.
void measure(Probe& probe, double rate, double seconds, int pid, const std::string& label,
             bool report) {
    const double sampleRate = jack_get_sample_rate(probe.client);
    const double period = jack_get_buffer_size(probe.client);
    probe.reset(rate, seconds, sampleRate);
    probe.receiving.store(true, std::memory_order_release);
    const int64_t cpuBefore = processCpuNanos(pid);
    probe.sending.store(true, std::memory_order_release);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    probe.sending.store(false, std::memory_order_release);
    const int64_t cpuAfter = processCpuNanos(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // late answers come in
    probe.receiving.store(false, std::memory_order_release);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the last cycle is over

    if (!report)
        return;
    const int64_t sent = probe.sentTotal.load() - probe.overflow.load();
    const size_t received = probe.received.load(std::memory_order_acquire);
    std::vector<int32_t> latencies(probe.latencies.begin(),
                                   probe.latencies.begin() + std::ptrdiff_t(received));
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double fraction) {
        if (latencies.empty())
            return 0.0;
        const size_t index = std::min(latencies.size() - 1, size_t(fraction * latencies.size()));
        return double(latencies[index]);
    };
    const double values[4] = {latencies.empty() ? 0.0 : double(latencies.front()), at(0.5),
                              at(0.99), latencies.empty() ? 0.0 : double(latencies.back())};
    const double cpuMillis = pid > 0 ? double(cpuAfter - cpuBefore) / 1e6 : 0.0;
    const double cpu = rate == 0  ? cpuMillis * 10.0 / seconds
                       : sent > 0 ? cpuMillis * 10000.0 / double(sent)
                                  : 0.0;
    std::printf("%-12s %7.0f/s %8lld %6lld ", label.c_str(), rate, static_cast<long long>(sent),
                static_cast<long long>(sent - int64_t(received)));
    for (const double frames : values)
        std::printf(" %5.0f/%6.2f/%4.2f", frames, frames * 1000.0 / sampleRate, frames / period);
    std::printf("  %8.2f\n", cpu);
    std::fflush(stdout);
    // what tells a loss in the client from one in the server's scheduling: a cycle the client
    // missed leaves its output buffer as it was, so the answers of the cycle before come twice
    if (probe.unmatched.load() > 0 || probe.twice.load() > 0 || probe.overflow.load() > 0 ||
        probe.skipped.load() > 0 || probe.xruns.load() > 0)
        std::fprintf(stderr,
                     "latency-probe: %s at %.0f/s: %lld answers matched no send, %lld came "
                     "twice, %lld sends found no room; %lld periods without a probe cycle, %lld "
                     "xruns reported by the server\n",
                     label.c_str(), rate, static_cast<long long>(probe.unmatched.load()),
                     static_cast<long long>(probe.twice.load()),
                     static_cast<long long>(probe.overflow.load()),
                     static_cast<long long>(probe.skipped.load()),
                     static_cast<long long>(probe.xruns.load()));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<double> rates;
    for (const char* text = option(argc, argv, "--rates", "10000"); *text;) {
        char* end = nullptr;
        rates.push_back(std::strtod(text, &end));
        text = *end == ',' ? end + 1 : end;
        if (end == text && *text)
            break;
    }
    const double seconds = std::atof(option(argc, argv, "--seconds", "5"));
    const double warmUp = std::atof(option(argc, argv, "--warm-up", "0"));
    const int pid = std::atoi(option(argc, argv, "--pid", "0"));
    const std::string label = option(argc, argv, "--label", "client");
    const char* connectOut = option(argc, argv, "--connect-out", nullptr);
    const char* connectIn = option(argc, argv, "--connect-in", nullptr);
    if (rates.empty() || rates.front() <= 0 ||
        std::any_of(rates.begin(), rates.end(), [](double r) { return r < 0; }) || seconds <= 0 ||
        warmUp < 0) {
        std::fprintf(stderr, "latency-probe: --rates must be positive (0, idle, after the first), "
                             "--seconds positive, --warm-up not negative\n");
        return 2;
    }

    Probe probe;
    probe.client = jack_client_open("latency-probe", JackNoStartServer, nullptr);
    if (!probe.client) {
        std::fprintf(stderr, "latency-probe: no JACK server\n");
        return 1;
    }
    probe.out =
        jack_port_register(probe.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    probe.in = jack_port_register(probe.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(probe.client, &Probe::process, &probe);
    jack_set_xrun_callback(probe.client, &Probe::xrun, &probe);
    if (!probe.out || !probe.in || jack_activate(probe.client) != 0) {
        std::fprintf(stderr, "latency-probe: cannot set up the client\n");
        return 1;
    }
    if (!waitConnected(probe.client, probe.out, connectOut, true, 20000) ||
        !waitConnected(probe.client, probe.in, connectIn, false, 20000)) {
        std::fprintf(stderr, "latency-probe: the client under test did not connect\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // both sides settle
    if (warmUp > 0)
        measure(probe, rates.front(), warmUp, pid, label, false);
    for (const double rate : rates)
        measure(probe, rate, seconds, pid, label, true);
    jack_deactivate(probe.client);
    jack_client_close(probe.client);
    return 0;
}
