// The floor of the end-to-end latency bench: a JACK client that does the bench's translation
// (Note On -> Control Change of the same channel and numbers) inside its own process callback,
// writing each answer at its input event's frame offset. Ports "in" and "out"; runs until
// SIGINT or SIGTERM.
//
// latency-passthrough [client name]
#include <jack/jack.h>
#include <jack/midiport.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

jack_port_t* in = nullptr;
jack_port_t* out = nullptr;
volatile std::sig_atomic_t stopping = 0;

int process(jack_nframes_t frames, void*) {
    void* input = jack_port_get_buffer(in, frames);
    void* output = jack_port_get_buffer(out, frames);
    jack_midi_clear_buffer(output);
    const uint32_t count = jack_midi_get_event_count(input);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, input, i) != 0)
            continue;
        jack_midi_data_t* place = jack_midi_event_reserve(output, event.time, event.size);
        if (!place)
            continue;
        for (size_t b = 0; b < event.size; ++b)
            place[b] = event.buffer[b];
        if (event.size == 3 && (place[0] & 0xF0) == 0x90)
            place[0] = jack_midi_data_t(0xB0 | (place[0] & 0x0F));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    jack_client_t* client =
        jack_client_open(argc > 1 ? argv[1] : "passthrough", JackNoStartServer, nullptr);
    if (!client) {
        std::fprintf(stderr, "latency-passthrough: no JACK server\n");
        return 1;
    }
    in = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, &process, nullptr);
    if (!in || !out || jack_activate(client) != 0) {
        std::fprintf(stderr, "latency-passthrough: cannot set up the client\n");
        return 1;
    }
    std::signal(SIGINT, [](int) { stopping = 1; });
    std::signal(SIGTERM, [](int) { stopping = 1; });
    while (!stopping)
        pause();
    jack_client_close(client);
    return 0;
}
