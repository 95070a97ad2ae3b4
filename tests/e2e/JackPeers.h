#pragma once

// A private JACK server and peer programs around it, for tests against real MIDI ports.

#include "../support/ArgumentVector.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace JackPeers {

// A child process started with its standard input on a pipe and its output in a file.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { stop(); }

    bool start(const std::vector<std::string>& args, const std::string& outputFile = "") {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        posix_spawn_file_actions_addopen(&actions, 1,
                                         outputFile.empty() ? "/dev/null" : outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv = TestSupport::argumentVector(args);
        const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        if (spawned != 0) {
            close(fds[1]);
            pid_ = -1;
            return false;
        }
        input_ = fds[1];
        return true;
    }
    // One line to the child's standard input.
    void say(const std::string& line) {
        const std::string text = line + "\n";
        if (input_ >= 0) {
            [[maybe_unused]] const ssize_t written = write(input_, text.data(), text.size());
        }
    }
    // Closes the child's input and waits for it to end by itself (true), or stops it.
    bool finish(int timeoutMillis = 5000) {
        closeInput();
        for (int waited = 0; pid_ > 0 && waited < timeoutMillis; waited += 10) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            usleep(10000);
        }
        stop();
        return false;
    }
    void stop() {
        closeInput();
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool running() const { return pid_ > 0; }
    // Sends the signal and waits for the child to end; its exit status (-1 when it did not
    // exit normally or is not running).
    int signalAndWait(int signal) {
        closeInput();
        if (pid_ <= 0)
            return -1;
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Still running (not ended, even if not waited for yet).
    bool alive() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_)
            pid_ = -1;
        return pid_ > 0;
    }

private:
    void closeInput() {
        if (input_ >= 0)
            close(input_);
        input_ = -1;
    }
    pid_t pid_ = -1;
    int input_ = -1;
};

// Runs a command to its end; its exit status.
inline int run(const std::vector<std::string>& args) {
    std::vector<char*> argv = TestSupport::argumentVector(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A JACK server of its own (dummy driver, 48 kHz, 256-frame periods) under a name no running
// server has; JACK_DEFAULT_SERVER names it for every client of this process and its children.
//
// The names come from a small pool: a machine lists at most eight servers, and jackd does not
// always take itself off that list when it stops (after a client died under it, say); a stale
// entry is reclaimed only by a server of the same name, so reusing names keeps the list from
// filling up.
class Server {
public:
    static constexpr int kNames = 6;

    const std::string& name() const { return name_; }

    // A restart keeps the name the first start found.
    bool start() {
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        if (!name_.empty())
            return startAs(name_);
        for (int slot = 0; slot < kNames; ++slot) {
            const std::string name = "corvane-test-" + std::to_string(slot);
            if (startAs(name)) {
                name_ = name;
                return true;
            }
        }
        return false;
    }
    void stop() { jackd_.stop(); }

private:
    bool startAs(const std::string& name) {
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        if (!jackd_.start({"jackd", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"},
                          "/dev/null"))
            return false;
        // when another process runs a server of this name, ours ends at once
        if (run({"jack_wait", "-s", name, "-w", "-t", "10"}) == 0 && usleep(100000) == 0 &&
            jackd_.running() && jackd_.alive())
            return true;
        jackd_.stop();
        return false;
    }

    std::string name_;
    Process jackd_;
};

// A program on the RtMidi JACK API: client <name> with an output port "out" sending each hex
// line it reads, and an input port "in" printing what arrives, one message a line in hex.
inline const char* kPeerScript = R"(
import sys, time, rtmidi
name = sys.argv[1]
out = rtmidi.MidiOut(rtmidi.API_UNIX_JACK, name=name)
out.open_virtual_port("out")
inp = rtmidi.MidiIn(rtmidi.API_UNIX_JACK, name=name + "-in")
inp.ignore_types(False, False, False)
def got(event, data):
    print(" ".join("%02X" % b for b in event[0]), flush=True)
inp.set_callback(got)
inp.open_virtual_port("in")
print("ready", flush=True)
for line in sys.stdin:
    data = bytes.fromhex(line.strip())
    if data:
        out.send_message(list(data))
time.sleep(0.2)
)";

// A program on python3-jack-client: client <name> with an output port "out" that, once it reads
// "go", writes <count> NoteOns 92 nn vv (note n of the run: nn = n / 127, vv = n % 127 + 1),
// <perCycle> in every process cycle, straight into its port buffer (no ring that could drop).
inline const char* kFloodScript = R"(
import sys, jack
name, count, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
client = jack.Client(name, no_start_server=True)
port = client.midi_outports.register("out")
state = {"n": 0, "go": False}
@client.set_process_callback
def process(frames):
    port.clear_buffer()
    if not state["go"]:
        return
    for offset in range(min(per, frames)):
        n = state["n"]
        if n >= count:
            return
        port.write_midi_event(offset, bytes([0x92, n // 127, n % 127 + 1]))
        state["n"] = n + 1
client.activate()
print("ready", flush=True)
for line in sys.stdin:
    if line.strip() == "go":
        state["go"] = True
client.deactivate()
client.close()
)";

// A client that connects its own output to its own input and disconnects them again, without end.
inline const char* kChurnScript = R"(
import sys, jack
client = jack.Client(sys.argv[1], no_start_server=True)
out = client.midi_outports.register("out")
into = client.midi_inports.register("in")
client.activate()
print("ready", flush=True)
while True:
    client.connect(out, into)
    client.disconnect(out, into)
)";

// A program on python3-jack-client: client <name> with the ports "out" (it sends each hex line
// it reads) and "in" (it prints what arrives, one message a line in hex). "replug MS" takes both
// ports away, waits MS milliseconds and registers them again under the same names (a program
// restarting, a device dropping out for a moment), then prints "back".
inline const char* kReplugScript = R"(
import sys, time, queue, threading, jack
client = jack.Client(sys.argv[1], no_start_server=True)
ports = {"out": client.midi_outports.register("out"), "in": client.midi_inports.register("in")}
sending = queue.SimpleQueue()
lock = threading.Lock()
@client.set_process_callback
def process(frames):
    if not lock.acquire(blocking=False):
        return
    try:
        if ports["out"] is not None:
            ports["out"].clear_buffer()
            while not sending.empty():
                ports["out"].write_midi_event(0, sending.get())
        if ports["in"] is not None:
            for offset, data in ports["in"].incoming_midi_events():
                print(" ".join("%02X" % b for b in bytes(data)), flush=True)
    finally:
        lock.release()
client.activate()
print("ready", flush=True)
for line in iter(sys.stdin.readline, ""):
    words = line.split()
    if words and words[0] == "replug":
        with lock:
            for port in ports.values():
                port.unregister()
            ports["out"] = ports["in"] = None
        time.sleep(int(words[1]) / 1000.0)
        with lock:
            ports["out"] = client.midi_outports.register("out")
            ports["in"] = client.midi_inports.register("in")
        print("back", flush=True)
    elif words:
        sending.put(bytes.fromhex(line.strip()))
client.deactivate()
client.close()
)";

inline std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The hex bytes of every message a jack_midi_dump output lists, "90 3C 40" each.
inline std::vector<std::string> dumpedMessages(const std::string& path) {
    std::vector<std::string> messages;
    std::istringstream lines(readFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream words(line.substr(colon + 1));
        std::string word, message;
        while (words >> word && word.size() == 2 && isxdigit(word[0]) && isxdigit(word[1])) {
            for (char& c : word)
                c = static_cast<char>(toupper(c));
            message += (message.empty() ? "" : " ") + word;
        }
        if (!message.empty())
            messages.push_back(message);
    }
    return messages;
}

// Waits until the port has a connection, as jack_lsp -c shows it (a client of another process:
// a JACK client of the test's own would add its own comings and goings to every test).
inline bool waitConnected(const std::string& port, int timeoutMillis = 5000) {
    const std::string file = "/tmp/corvane-e2e-lsp-" + std::to_string(getpid());
    bool connected = false;
    for (int waited = 0; !connected && waited < timeoutMillis; waited += 20) {
        Process lsp;
        if (!lsp.start({"jack_lsp", "-c", port}, file) || !lsp.finish())
            break;
        std::istringstream lines(readFile(file));
        std::string line;
        while (std::getline(lines, line))
            connected = connected || (!line.empty() && line[0] == ' ');
        if (!connected)
            usleep(20000);
    }
    std::remove(file.c_str());
    return connected;
}

// Whether jack_lsp lists the port now.
inline bool portListed(const std::string& port) {
    const std::string file = "/tmp/corvane-e2e-lsp-" + std::to_string(getpid());
    Process lsp;
    bool listed = false;
    if (lsp.start({"jack_lsp"}, file) && lsp.finish()) {
        std::istringstream lines(readFile(file));
        std::string line;
        while (!listed && std::getline(lines, line))
            listed = line == port;
    }
    std::remove(file.c_str());
    return listed;
}

} // namespace JackPeers
