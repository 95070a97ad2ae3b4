// `corvane run` on a private X server (Xvfb) and a private JACK server: MIDI from a peer types
// keys and text, moves and clicks the mouse; keys typed with xdotool reach incoming keystroke
// translators, whose MIDI the peer receives. Test windows record what arrives.

// GoogleTest before the X headers, whose macros (None, Bool) break its declarations.
#include "../JackPeers.h"

#include "../../support/WaitUntil.h"

#include <gtest/gtest.h>

#include "../../support/XvfbServer.h"

#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::DisplayConnection;
using TestSupport::waitUntil;
using TestSupport::XvfbServer;

std::string tempPath(const std::string& what) {
    return "/tmp/corvane-keys-e2e-" + std::to_string(getpid()) + "-" + what;
}

// What a test window saw: "press Shift_L", "release h", "button 3 press", "sent press b".
struct Seen {
    Window window;
    std::string text;
    unsigned state;
    Time time;
};

// Drains the test connection's events for millis.
std::vector<Seen> collect(Display* display, int millis) {
    std::vector<Seen> seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (std::chrono::steady_clock::now() < end) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            const std::string sent = event.xany.send_event ? "sent " : "";
            if (event.type == KeyPress || event.type == KeyRelease) {
                const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
                seen.push_back(
                    {event.xkey.window,
                     sent + (event.type == KeyPress ? "press " : "release ") + (name ? name : "?"),
                     event.xkey.state, event.xkey.time});
            } else if (event.type == ButtonPress || event.type == ButtonRelease) {
                seen.push_back({event.xbutton.window,
                                sent + "button " + std::to_string(event.xbutton.button) +
                                    (event.type == ButtonPress ? " press" : " release"),
                                event.xbutton.state, event.xbutton.time});
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
}

std::vector<std::string> texts(const std::vector<Seen>& seen, Window window) {
    std::vector<std::string> result;
    for (const Seen& item : seen)
        if (item.window == window)
            result.push_back(item.text);
    return result;
}

// A window of the given class that records keys and buttons.
Window makeWindow(Display* display, const char* className, int x, int y) {
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), x, y, 400, 300, 0,
                            BlackPixel(display, screen), WhitePixel(display, screen));
    XClassHint hint{const_cast<char*>("corvane-test"), const_cast<char*>(className)};
    XSetClassHint(display, window, &hint);
    XStoreName(display, window, className);
    XSelectInput(display, window,
                 KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                     StructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);
    bool mapped = false;
    for (int tries = 0; !mapped && tries < 500; ++tries) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        mapped = attributes.map_state == IsViewable;
        if (!mapped)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    collect(display, 20); // the map events
    return window;
}

std::string translator(int index, const std::string& incoming, const std::string& outgoing) {
    const std::string n = std::to_string(index);
    return "Name" + n + "=t" + n + "\nIncoming" + n + "=" + incoming + "\nOutgoing" + n + "=" +
           outgoing + "\nOptions" + n + "=Actv01Stop00OutO00\n";
}

// Xvfb, JACK, a MIDI peer "pad" and the project of each test, run by `corvane run`.
class CorvaneKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.start()) << xvfb.failure();
        ASSERT_TRUE(jack.start()) << "cannot start a private JACK server";
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        std::filesystem::create_directories(config);
        // The runs' sockets too: a run of another test never takes this one's command line.
        ::setenv("XDG_RUNTIME_DIR", config.c_str(), 1);
        ::setenv("DISPLAY", xvfb.displayName().c_str(), 1); // for the children only
        display = xvfb.connect();
        ASSERT_TRUE(display);
        ASSERT_TRUE(peer.start({"/usr/bin/python3", "-c", JackPeers::kPeerScript, "pad"}, peerOut));
        ASSERT_TRUE(waitUntil(
            [&] { return JackPeers::readFile(peerOut).find("ready\n") != std::string::npos; }));
    }
    void TearDown() override {
        run.stop();
        peer.stop();
        display.reset();
        jack.stop();
        xvfb.stop();
        for (const std::string& file : {project, peerOut, runOut})
            std::remove(file.c_str());
        std::filesystem::remove_all(config);
    }

    // Runs the project made of these translators; true once its MIDI ports are connected.
    bool runProject(const std::string& translators) {
        std::ofstream(project) << "[Project]\nVersion=2\n"
                                  "DefaultInPorts=MIDA00010007pad:out\n"
                                  "DefaultOutPorts=MIDA00010009pad-in:in\n"
                                  "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n"
                               << translators;
        return run.start({CORVANE_PROGRAM, "run", project, "--midi", "jack", "--log",
                          "incoming,outgoing"},
                         runOut) &&
               JackPeers::waitConnected("pad:out") && JackPeers::waitConnected("pad-in:in");
    }
    Display* d() { return display.get(); }
    void focus(Window window) {
        XSetInputFocus(d(), window, RevertToParent, CurrentTime);
        XSync(d(), False);
    }
    std::string log() { return JackPeers::readFile(runOut); }
    int xdotool(const std::vector<std::string>& args) {
        JackPeers::Process tool;
        std::vector<std::string> all{"xdotool"};
        all.insert(all.end(), args.begin(), args.end());
        return tool.start(all) && tool.finish() ? 0 : -1;
    }
    std::vector<std::string> received() {
        std::vector<std::string> lines;
        std::istringstream text(JackPeers::readFile(peerOut));
        std::string line;
        while (std::getline(text, line))
            if (line != "ready")
                lines.push_back(line);
        return lines;
    }

    XvfbServer xvfb;
    JackPeers::Server jack;
    DisplayConnection display;
    JackPeers::Process peer;
    JackPeers::Process run;
    const std::string config = tempPath("config");
    const std::string project = tempPath("project.crvp");
    const std::string peerOut = tempPath("peer");
    const std::string runOut = tempPath("run");
};

std::string textAction(const char* role, const char* text) {
    return std::string("KAM3<") + role +
           " Action=\"KeyStrokes\"><Type>Text</Type><Keys><Key Char=\"" + text + "\"/></Keys></" +
           role + ">";
}

constexpr const char* kTextHi =
    "KAM3<Outgoing Action=\"KeyStrokes\"><Type>Text</Type><Keys><Key Char=\"H\"/>"
    "<Key Char=\"i\"/></Keys></Outgoing>";

TEST_F(CorvaneKeysTest, TextPhysicalKeysAndATargetWindowGetExactlyTheirKeys) {
    const Window focused = makeWindow(d(), "CorvaneFocus", 0, 0);
    const Window target = makeWindow(d(), "CorvaneTarget", 500, 0);
    focus(focused);
    ASSERT_TRUE(runProject(
        translator(0, "MID1903Cpp", kTextHi) +
        translator(1, "MID1903Epp", "KAM10000KSQ10004011041241211") +
        translator(2, "MID19040pp",
                   "KAM3<Outgoing Action=\"KeyStrokes\"><Type>Physical</Type><Keys>"
                   "<Key VK=\"66\"/><Key VK=\"66\" Release=\"Y\"/>"
                   "<WindowsTargetWindow>/CorvaneTarget</WindowsTargetWindow></Keys></Outgoing>")))
        << log();

    peer.say("90 3C 40");
    std::vector<Seen> seen = collect(d(), 700);
    EXPECT_EQ(texts(seen, focused),
              (std::vector<std::string>{"press Shift_L", "press h", "release h", "release Shift_L",
                                        "press i", "release i"}))
        << log();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_TRUE(seen[1].state & ShiftMask);
    EXPECT_FALSE(seen[4].state & ShiftMask);

    peer.say("90 3E 40");
    seen = collect(d(), 700);
    EXPECT_EQ(texts(seen, focused), (std::vector<std::string>{"press Control_L", "press a",
                                                              "release a", "release Control_L"}))
        << log();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[1].state & ControlMask);

    peer.say("90 40 40");
    seen = collect(d(), 700);
    EXPECT_EQ(texts(seen, target), (std::vector<std::string>{"sent press b", "sent release b"}))
        << log();
    EXPECT_TRUE(texts(seen, focused).empty());
    EXPECT_NE(log().find("injected Physical Keys: B (injected)"), std::string::npos) << log();
}

TEST_F(CorvaneKeysTest, CapturedKeysTriggerTranslatorsOnceAndTheEnginesOwnKeysDoNotLoop) {
    const Window focused = makeWindow(d(), "CorvaneFocus", 0, 0);
    focus(focused);
    ASSERT_TRUE(runProject(translator(0, "KAM10000KSQ10004011041241211", "MID1B0017F") + // Ctrl(A)
                           translator(1, "KAM11000KSQ10001042", "MID1B0027F") +          // B down
                           translator(2, textAction("Incoming", "z"), textAction("Outgoing", "x")) +
                           translator(3, textAction("Incoming", "x"), "MID1B0037F")))
        << log();
    ASSERT_TRUE(waitUntil([&] { return log().find("Loaded Project") != std::string::npos; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the capture starts

    // Held keys press again without a release, as auto-repeat does.
    ASSERT_EQ(xdotool({"keydown", "ctrl", "keydown", "a", "keydown", "a", "keydown", "a", "keyup",
                       "a", "keyup", "ctrl"}),
              0);
    ASSERT_EQ(xdotool({"keydown", "shift", "keydown", "b", "keydown", "b", "keydown", "b", "keyup",
                       "b", "keyup", "shift"}),
              0);
    EXPECT_TRUE(waitUntil([&] { return received().size() >= 2; })) << log();
    collect(d(), 300);
    EXPECT_EQ(received(), (std::vector<std::string>{"B0 01 7F", "B0 02 7F"})) << log();

    // The engine types x for z: its own x is no input, so the x translator stays silent.
    ASSERT_EQ(xdotool({"key", "z"}), 0);
    const std::vector<Seen> seen = collect(d(), 1000);
    EXPECT_EQ(texts(seen, focused),
              (std::vector<std::string>{"press z", "press x", "release x", "release z"}))
        << log();
    EXPECT_EQ(received().size(), 2u) << log();
    // The user's own x is.
    ASSERT_EQ(xdotool({"key", "x"}), 0);
    EXPECT_TRUE(waitUntil([&] { return received().size() == 3; })) << log();
    collect(d(), 300);
    EXPECT_EQ(received(), (std::vector<std::string>{"B0 01 7F", "B0 02 7F", "B0 03 7F"})) << log();
    EXPECT_EQ(run.signalAndWait(SIGINT), 0) << log();
}

TEST_F(CorvaneKeysTest, AHeldKeyRepeatsUntilReleasedAndNoKeyStaysDownAtTheEnd) {
    const Window focused = makeWindow(d(), "CorvaneFocus", 0, 0);
    focus(focused);
    ASSERT_TRUE(runProject(translator(0, "MID1903Cpp", "KAM2111401F4KSQ10001041") + // 20 c/s
                           translator(1, "MID1903Epp", "KAM12000KSQ10001241") +
                           translator(2, "MID19040pp", "KAM11000KSQ10001010"))) // Shift down
        << log();

    peer.say("90 3C 40");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    peer.say("90 3E 40");
    const std::vector<Seen> seen = collect(d(), 500);
    std::vector<Time> presses;
    for (const Seen& item : seen)
        if (item.window == focused && item.text == "press a")
            presses.push_back(item.time);
    // 500 ms delay, then every 50 ms: about 11 presses in the second.
    ASSERT_GE(presses.size(), 6u) << log();
    EXPECT_LE(presses.size(), 14u);
    EXPECT_GE(presses[1] - presses[0], 450u);
    EXPECT_LE(presses[1] - presses[0], 900u);
    for (size_t i = 2; i < presses.size(); ++i) {
        EXPECT_GE(presses[i] - presses[i - 1], 30u) << i;
        EXPECT_LE(presses[i] - presses[i - 1], 150u) << i;
    }
    EXPECT_EQ(texts(seen, focused).back(), "release a");
    collect(d(), 300);
    EXPECT_TRUE(collect(d(), 200).empty()); // stopped

    peer.say("90 40 40"); // Shift held by the engine
    EXPECT_EQ(texts(collect(d(), 500), focused), std::vector<std::string>{"press Shift_L"});
    EXPECT_EQ(run.signalAndWait(SIGINT), 0) << log();
    char keys[32];
    XQueryKeymap(d(), keys);
    for (int byte = 0; byte < 32; ++byte)
        EXPECT_EQ(keys[byte], 0) << "a key stays down in byte " << byte;
}

TEST_F(CorvaneKeysTest, MousePositionsClampClicksAndWheelsReachTheWindow) {
    const Window window = makeWindow(d(), "CorvaneMouse", 0, 0);
    ASSERT_TRUE(runProject(translator(0, "MID1903Cpp", "Mse101006400C8") + // Position 100,200
                           translator(1, "MID1903Epp", "Mse2017000:-5") +  // off the screen
                           translator(2, "MID19040pp", "Mse10202") +       // right click
                           translator(3, "MID19041pp", "Mse1050078") +     // wheel forward
                           translator(4, "MID19043pp", "Mse20204") +       // forward button
                           translator(5, "MID19045pp", "Mse20005:7")))     // move by 5,7
        << log();
    const auto pointer = [&] {
        Window root = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned mask = 0;
        XQueryPointer(d(), DefaultRootWindow(d()), &root, &child, &x, &y, &windowX, &windowY,
                      &mask);
        return std::make_pair(x, y);
    };
    peer.say("90 3C 40");
    EXPECT_TRUE(waitUntil([&] { return pointer() == std::make_pair(100, 200); })) << log();
    peer.say("90 45 40");
    EXPECT_TRUE(waitUntil([&] { return pointer() == std::make_pair(105, 207); })) << log();
    peer.say("90 3E 40");
    const int width = DisplayWidth(d(), DefaultScreen(d()));
    EXPECT_TRUE(waitUntil([&] { return pointer() == std::make_pair(width - 1, 0); })) << log();

    peer.say("90 3C 40"); // back over the window
    ASSERT_TRUE(waitUntil([&] { return pointer() == std::make_pair(100, 200); }));
    peer.say("90 40 40");
    peer.say("90 41 40");
    peer.say("90 43 40");
    EXPECT_EQ(texts(collect(d(), 800), window),
              (std::vector<std::string>{"button 3 press", "button 3 release", "button 4 press",
                                        "button 4 release", "button 9 press", "button 9 release"}))
        << log();
}

} // namespace
