/*
 * Checks how VSingleInstance encodes arguments into pipe messages, derives instance and pipe names
 * from the product name and program path, and spots the override parameter. It also checks how
 * oneInstance behaves over fake channels. With no pipe present, oneInstance returns 0 and serves:
 * whole messages arriving on the pipe are decoded and handed to the listener in order. With a pipe
 * already there, it sends its own arguments, returns 1 and reports kSent. An override argument
 * leaves no instance at all, and disable removes the current instance and its pipe so that a later
 * call can serve afresh.
 */
#include "host/VSingleInstance.h"

#include "foundation/ErrorMessageCollector.h"
#include "foundation/ErrorMessages.h"
#include "platform/fake/FakeInstanceChannels.h"

#include "../support/WaitUntil.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

using TestSupport::waitUntil;
using Vorn::VSingleInstance;
using Vorn::VString;
using Vorn::VStringList;
using Strings = std::vector<std::string>;

// A literal with its zero bytes (without the one that ends it).
template <size_t N> std::string bytes(const char (&text)[N]) {
    // N counts the literal's ending zero, so N - 1 keeps every embedded zero and drops only that
    // one. For example, bytes("a\0b\0\0") is the 5 bytes a, 0, b, 0, 0.
    return std::string(text, N - 1);
}

// These two helpers convert between std::string vectors and VStringList, so expectations can be
// written as brace lists.
VStringList listOf(const Strings& words) {
    VStringList list;
    for (const std::string& word : words)
        list.add(word.c_str());
    return list;
}

Strings wordsOf(const VStringList& list) {
    Strings words;
    for (int i = 0; i < list.count(); ++i)
        words.emplace_back(list.get(i).c_str());
    return words;
}

// argumentsReceived can run on the server's side while the test polls received(), so both take
// lock_. received() returns a copy taken under the lock.
class RecordingListener : public VSingleInstance::Listener {
public:
    void argumentsReceived(const VStringList& arguments) override {
        std::lock_guard hold(lock_);
        received_.push_back(wordsOf(arguments));
    }
    std::vector<Strings> received() {
        std::lock_guard hold(lock_);
        return received_;
    }

private:
    std::mutex lock_;
    std::vector<Strings> received_;
};

// Each non-empty argument is written with a closing zero, and one more zero ends the message.
// {"a","b"} becomes the 5 bytes a, 0, b, 0, 0. Empty arguments are dropped, and an empty list is
// written as two zeros.
TEST(VSingleInstance, MessagesCarryTheNonEmptyArgumentsEachEndedByAZeroByte) {
    const struct {
        Strings arguments;
        std::string message;
        Strings decoded;
    } cases[] = {
        {{"a", "b"}, bytes("a\0b\0\0"), {"a", "b"}},
        {{}, bytes("\0\0"), {}},
        {{"", "x", ""}, bytes("x\0\0"), {"x"}},
        {{"", ""}, bytes("\0\0"), {}},
        {{"-project", "/my projects/ä.crvp"},
         bytes("-project\0/my projects/ä.crvp\0\0"),
         {"-project", "/my projects/ä.crvp"}},
    };
    for (const auto& c : cases) {
        const std::string message = VSingleInstance::encodeMessage(listOf(c.arguments));
        EXPECT_EQ(message, c.message);
        VStringList decoded;
        EXPECT_TRUE(VSingleInstance::decodeMessage(message, decoded));
        EXPECT_EQ(wordsOf(decoded), c.decoded);
    }
    // Incomplete messages are rejected: an empty message, a lone zero, an argument with no final
    // zero after it, and an argument with no closing zero.
    for (const std::string& cut : {std::string(), bytes("\0"), bytes("a\0"), bytes("a\0b")}) {
        VStringList decoded;
        EXPECT_FALSE(VSingleInstance::decodeMessage(cut, decoded)) << cut.size();
    }
}

// The name is the product name without spaces, followed by the program path without spaces or
// colons; a bare program name gets a slash in between. The pipe name puts "_pipe_" before the last
// path part, or before the whole name when there is no slash. Two paths give two names, so each
// install has its own pipe.
TEST(VSingleInstance, TheInstanceNameComesFromTheProgramsPathWithoutColonsAndSpaces) {
    const struct {
        const char* path;
        const char* name;
        const char* pipe;
    } cases[] = {
        {"/opt/my apps/corvane", "VornCorvane/opt/myapps/corvane",
         "VornCorvane/opt/myapps/_pipe_corvane"},
        {"/srv/a:b/corvane", "VornCorvane/srv/ab/corvane", "VornCorvane/srv/ab/_pipe_corvane"},
        {"corvane", "VornCorvane/corvane", "VornCorvane/_pipe_corvane"},
        {"", "VornCorvane", "_pipe_VornCorvane"},
    };
    for (const auto& c : cases) {
        const VString name = VSingleInstance::instanceName("Vorn Corvane", c.path);
        EXPECT_STREQ(name.c_str(), c.name) << c.path;
        EXPECT_STREQ(VSingleInstance::pipeName(name).c_str(), c.pipe) << c.path;
    }
    EXPECT_NE(VSingleInstance::instanceName("Vorn Corvane", "/opt/a/corvane"),
              VSingleInstance::instanceName("Vorn Corvane", "/opt/b/corvane"));
}

// One or two leading dashes mark the parameter, matched in any letter case and in any position,
// the first included. A slash prefix, no prefix or a longer word do not match, and an empty
// parameter name matches nothing, not even a lone dash.
TEST(VSingleInstance, TheOverrideParameterIsLookedForInEveryArgument) {
    const struct {
        Strings arguments;
        bool overridden;
    } cases[] = {
        {{"x", "-MultiInstance"}, true},
        {{"-multiinstance"}, true}, // the first argument too: no
                                    // program name comes first
        {{"--MULTIINSTANCE", "x"}, true},
        {{"/multiinstance"}, false}, // a path
        {{"multiinstance"}, false},
        {{"-multiinstances"}, false},
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VSingleInstance::isOverridden(listOf(c.arguments), "multiinstance"), c.overridden)
            << ::testing::PrintToString(c.arguments);
    EXPECT_FALSE(VSingleInstance::isOverridden(listOf({"-"}), ""));
}

class VSingleInstanceServer : public ::testing::Test {
protected:
    // The current instance is static, so disabling it after each test keeps its pipe and listener
    // out of the next test.
    void TearDown() override { VSingleInstance::disable(); }

    // Sends bytes as one client that then goes away.
    void send(const std::string& bytes) {
        Vorn::VNamedPipe client(pipe, channels);
        ASSERT_EQ(client.open(), Vorn::VNamedPipe::kOpened);
        ASSERT_EQ(client.write(bytes.data(), int(bytes.size())), int(bytes.size()));
    }

    Platform::FakeInstanceChannels channels;
    RecordingListener listener;
    // The name is built from a fixed path, so the fixture's pipe is the one oneInstance creates.
    const VString name = VSingleInstance::instanceName("Vorn Corvane", "/opt/corvane/corvane");
    const VString pipe = VSingleInstance::pipeName(name);
};

// A long message arrives in pieces and is handed over once, whole; a client that left halfway
// through its message leaves nothing behind for the next one.
TEST_F(VSingleInstanceServer, HandsOverWholeMessagesOnlyInTheirOrder) {
    // No pipe exists yet, so this start becomes the server and returns 0.
    ASSERT_EQ(VSingleInstance::oneInstance(listOf({"-verbose"}), name, &listener, "multiinstance",
                                           channels),
              0);
    ASSERT_NE(VSingleInstance::current(), nullptr);
    EXPECT_TRUE(VSingleInstance::current()->isServing());

    const std::string longPath = "/" + std::string(600, 'p') + ".crvp";
    send(VSingleInstance::encodeMessage(listOf({"-project", longPath})));
    // This message lacks its closing zeros and its client leaves. The listener receives three
    // lists, the empty one last, and nothing from the half message.
    send(bytes("-project\0/half"));
    send(VSingleInstance::encodeMessage(listOf({"-project", "/b.crvp"})));
    send(VSingleInstance::encodeMessage(listOf({})));
    // Delivery is asynchronous, hence the polling.
    ASSERT_TRUE(waitUntil([&] { return listener.received().size() >= 3; }));
    EXPECT_EQ(listener.received(),
              (std::vector<Strings>{{"-project", longPath}, {"-project", "/b.crvp"}, {}}));
}

TEST_F(VSingleInstanceServer, ALaterStartHandsItsArgumentsOverAndShouldStop) {
    // A pipe created first makes oneInstance act as a client.
    Vorn::VNamedPipe server(pipe, channels);
    ASSERT_TRUE(server.create());
    VSingleInstance::HandOver handOver = VSingleInstance::HandOver::kNone;
    EXPECT_EQ(VSingleInstance::oneInstance(listOf({"-project", "/b.crvp"}), name, &listener,
                                           "multiinstance", channels, &handOver),
              1);
    EXPECT_EQ(handOver, VSingleInstance::HandOver::kSent);
    EXPECT_TRUE(VSingleInstance::current()->isClient());
    char buffer[Vorn::VNamedPipe::kReadSize];
    // The server reads exactly the encoded arguments, closing zeros included.
    const int n = server.read(buffer);
    EXPECT_EQ(std::string(buffer, size_t(n)), bytes("-project\0/b.crvp\0\0"));
}

TEST_F(VSingleInstanceServer, OverriddenTwiceCalledAndDisabledStarts) {
    // Switched off: no object, no pipe.
    EXPECT_EQ(VSingleInstance::oneInstance(listOf({"x", "-MultiInstance"}), name, &listener,
                                           "multiinstance", channels),
              0);
    EXPECT_EQ(VSingleInstance::current(), nullptr);
    EXPECT_FALSE(channels.exists(std::string(Vorn::VNamedPipe::safeName(pipe).view())));

    // A second call while an instance exists posts one internal error, keeps the first instance
    // and still returns 0.
    ASSERT_EQ(VSingleInstance::oneInstance(listOf({}), name, &listener, "multiinstance", channels),
              0);
    VSingleInstance* first = VSingleInstance::current();
    Vorn::ErrorMessageCollector errors;
    Vorn::addErrorCallback(&errors);
    EXPECT_EQ(VSingleInstance::oneInstance(listOf({}), name, &listener, "multiinstance", channels),
              0);
    Vorn::removeErrorCallback(&errors);
    ASSERT_EQ(errors.messages().count(), 1);
    EXPECT_STREQ(errors.messages().get(0).c_str(),
                 "ERROR: Internal Error: OneInstance called twice.");
    EXPECT_EQ(VSingleInstance::current(), first);

    // Disabled: the pipe goes, and a later check serves afresh.
    VSingleInstance::disable();
    EXPECT_EQ(VSingleInstance::current(), nullptr);
    EXPECT_FALSE(channels.exists(std::string(Vorn::VNamedPipe::safeName(pipe).view())));
    // After disable, a new call creates the pipe again and serves, and a message sent to it
    // reaches the listener.
    ASSERT_EQ(VSingleInstance::oneInstance(listOf({}), name, &listener, "multiinstance", channels),
              0);
    EXPECT_TRUE(VSingleInstance::current()->isServing());
    send(VSingleInstance::encodeMessage(listOf({"again"})));
    EXPECT_TRUE(waitUntil([&] { return listener.received() == std::vector<Strings>{{"again"}}; }));
}

} // namespace
