// A JACK client for the tests that need more in one period than a script can write in time:
// client <name> with an output port "out" and an input port "in"; prints "ready" once active.
// Standard input, a command a line:
//   burst N   writes N Note Ons into "out" in its next process cycle, all of them: the n-th of
//             the run (counted from 0 over every burst) is 90 nn vv, nn = n / 128 % 128,
//             vv = n % 128
//   count     prints "received K, out of order M": the messages "in" has had so far, and those
//             among them that were not the next Note On of the runs sent
//
// jack-burst-peer NAME
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

jack_port_t* out = nullptr;
jack_port_t* in = nullptr;
std::atomic<int> burst{0};
std::atomic<long> received{0};
std::atomic<long> outOfOrder{0};
long sent = 0; // process thread only

void noteOf(long n, jack_midi_data_t* bytes) {
    bytes[0] = 0x90;
    bytes[1] = static_cast<jack_midi_data_t>(n / 128 % 128);
    bytes[2] = static_cast<jack_midi_data_t>(n % 128);
}

int process(jack_nframes_t frames, void*) {
    void* output = jack_port_get_buffer(out, frames);
    jack_midi_clear_buffer(output);
    const int count = burst.exchange(0);
    for (int i = 0; i < count; ++i) {
        // spread over the period, several to a frame
        const auto offset = static_cast<jack_nframes_t>(static_cast<long>(i) * frames / count);
        if (jack_midi_data_t* place = jack_midi_event_reserve(output, offset, 3))
            noteOf(sent++, place);
    }
    void* input = jack_port_get_buffer(in, frames);
    const uint32_t events = jack_midi_get_event_count(input);
    for (uint32_t i = 0; i < events; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, input, i) != 0)
            continue;
        jack_midi_data_t expected[3];
        noteOf(received.load(std::memory_order_relaxed), expected);
        if (event.size != 3 || event.buffer[0] != expected[0] || event.buffer[1] != expected[1] ||
            event.buffer[2] != expected[2])
            outOfOrder.fetch_add(1, std::memory_order_relaxed);
        received.fetch_add(1, std::memory_order_relaxed);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: jack-burst-peer NAME\n");
        return 2;
    }
    jack_client_t* client = jack_client_open(argv[1], JackNoStartServer, nullptr);
    if (!client) {
        std::fprintf(stderr, "jack-burst-peer: no JACK server\n");
        return 1;
    }
    out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    in = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, &process, nullptr);
    if (!out || !in || jack_activate(client) != 0) {
        std::fprintf(stderr, "jack-burst-peer: cannot set up the client\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string command;
    long size = 0;
    while (std::cin >> command) {
        if (command == "burst" && std::cin >> size && size > 0)
            burst.store(static_cast<int>(size));
        else if (command == "count")
            std::printf("received %ld, out of order %ld\n", received.load(), outOfOrder.load());
        std::fflush(stdout);
    }
    jack_client_close(client);
    return 0;
}
