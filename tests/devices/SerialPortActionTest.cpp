/*
 * Tests the serial port action of translators over fake serial lines. It covers the stored XML
 * form and the errors reported while reading it, incoming frames matched across chunks with
 * captured variables, an overflowing receive buffer, and sends with variables that log why nothing
 * went out. It also covers offline reporting and how aliases that are mapped later, deleted,
 * renamed or shared open and close the port. SerialKind builds one process-wide serial manager
 * that every test reuses. Each test attaches actions to the fixture's translator, and resetting
 * that translator releases its ports.
 */
#include "devices/SerialPortAction.h"
#include "devices/DeviceTypes.h"
#include "devices/SerialPort.h"
#include "devices/SerialPortManager.h"
#include "engine/ActionTypes.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "engine/TTransMsg.h"
#include "engine/Variables.h"
#include "foundation/VException.h"
#include "platform/fake/FakeSerialLines.h"

#include "../support/ReportedMessages.h"
#include "../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tr::SerialPortAction;
using Vorn::VString;

// The process's serial port kind, over fake lines: "COMA" is there, "COMB" is configured but
// absent; the alias "Board" maps to COMA, "Loose" to nothing.
class SerialKind {
public:
    // A function-local static, so the factory is added to the shared DeviceTypes registry only
    // once per process, however many tests run.
    static SerialKind& get() {
        static SerialKind kind;
        return kind;
    }
    Platform::FakeSerialLines lines;
    Tr::SerialPortManager* manager = nullptr;
    Tr::SerialPort* comA = nullptr;

private:
    SerialKind() {
        lines.addPort("COMA");
        manager = static_cast<Tr::SerialPortManager*>(Tr::DeviceTypes::instance()->addFactory(
            std::make_unique<Tr::SerialPortFactory>(lines)));
        manager->refresh();
        comA = static_cast<Tr::SerialPort*>(manager->find("COMA"));
        manager->assignAlias(manager->createAlias("Board", false), comA);
        manager->createAlias("Loose", false);
        // COMB is added by hand and is not among the fake lines, so Gone has a target that is
        // never open; sending through it logs "port closed".
        manager->assignAlias(
            manager->createAlias("Gone", false),
            manager->add(std::make_unique<Tr::SerialPort>(manager, "COMB", false)));
    }
};

class Log : public Tr::TLogListener {
public:
    void logMessage(const VString&) override {}
    // Incoming and outgoing log lines go into one list in the order they are logged. Rule lines
    // and plain messages are dropped.
    void logIncoming(const VString& text, int, int, int) override { lines.push_back(text.c_str()); }
    void logOutgoing(const VString& text, int, int, int) override { lines.push_back(text.c_str()); }
    void logRule(const VString&, int, int, int) override {}
    std::vector<std::string> lines;
};

class Errors : public Vorn::ErrorMessageCallback {
public:
    // Keeps each reported message text and ignores the number passed with it.
    void message(int, const VString& text) override { lines.push_back(text.c_str()); }
    std::vector<std::string> lines;
};

class SerialPortActionTest : public ::testing::Test {
protected:
    // Empties COMA's written bytes, because the fake lines are shared with earlier tests. Logging
    // of incoming and outgoing traffic is switched on for the log checks.
    void SetUp() override {
        Tr::registerSerialActions();
        kind.lines.takeWritten("COMA");
        globals.setLogListener(&log);
        globals.setLogSwitch(Tr::TGlobalTranslateParams::kLogIncoming, 1);
        globals.setLogSwitch(Tr::TGlobalTranslateParams::kLogOutgoing, 1);
    }
    // An action of a translator (so that it uses its port), read from its stored form.
    SerialPortAction* action(bool incoming, const char* type, const char* data, const char* port) {
        // The translator takes ownership of the action, and the action uses its port through the
        // translator. The raw pointer returned stays valid only until the translator is reset.
        auto created = std::make_unique<SerialPortAction>(incoming);
        SerialPortAction* raw = created.get();
        created->setData(Tr::SerialData::typeOf(type), data);
        created->setPortName(port);
        if (incoming)
            translator->setIncoming(std::move(created));
        else
            translator->setOutgoing(std::move(created));
        return raw;
    }
    // Offers a chunk from the port as the engine does, reruns included; the matches' locals.
    std::vector<std::vector<int>> offer(SerialPortAction* incoming, std::vector<uint8_t> bytes,
                                        int32_t portId = 0) {
        // After clear, the event is set up as serial data from COMA unless another port id is
        // given.
        Tr::TTransEvent event;
        event.clear();
        event.type = Tr::kTypeSerialPort;
        event.globals = &globals;
        event.portId = portId ? portId : kind.comA->portId();
        event.data = bytes.data();
        event.dataLength = int(bytes.size());
        std::vector<std::vector<int>> matches;
        // matches() may set rerunRequest to see the same chunk again, for example when it holds
        // more than one frame. Each rerun is marked with rerun = 1, and the captured locals oo and
        // pp are collected for every match. The seven-byte chunk below gives two matches in two
        // passes.
        bool again = true;
        while (again) {
            event.rerunRequest = 0;
            if (incoming->matches(event))
                matches.push_back({event.locals[0], event.locals[1]});
            again = event.rerunRequest != 0;
            event.rerun = 1;
        }
        return matches;
    }
    bool execute(SerialPortAction* outgoing, int32_t oo = 0) {
        // oo is the first local, set from the argument; the rest are zero.
        int32_t locals[Tr::kLocalVariableCount] = {oo};
        Tr::TTransContext context{&globals, 0, translator.get(), 0, nullptr, locals};
        return outgoing->execute(context);
    }

    // A reference to the shared kind, so ports and written bytes carry over between tests.
    SerialKind& kind = SerialKind::get();
    Log log;
    Tr::TGlobalTranslateParams globals;
    Tr::TTransMsgPtr translator = Tr::makeTranslator();
};

TEST_F(SerialPortActionTest, StoredFormReadsBackAndReportsCorruptParts) {
    SerialPortAction* out = action(false, "Hexdump", "F0 %oo% F7", "Board");
    out->setDescription("to the <board> & back");
    const VString stored = out->toString();
    EXPECT_STREQ(stored.c_str(),
                 "SerP<Outgoing Action=\"Serial Port\"><Message Type=\"Hexdump\" data=\"F0 %oo% "
                 "F7\"/><Description>to the &lt;board&gt; &amp; back</Description><PortAlias>"
                 "Board</PortAlias></Outgoing>");
    SerialPortAction copy(false);
    // fromString returns the number of characters consumed, here the whole stored text, and
    // writing the copy gives back the same text.
    EXPECT_EQ(copy.fromString(stored), stored.length());
    EXPECT_EQ(copy.toString(), stored);
    EXPECT_STREQ(copy.getDescription().c_str(), "Serial: F0 %oo% F7 to Board");

    struct Case {
        const char* stored;
        int consumed; // 0: not read (the loader keeps the text)
        const char* message;
    };
    // A missing or unknown type is not read at all (0). An ignored tag or an invalid data text
    // still consumes the whole input; -1 in the table stands for its full length. Each case
    // reports exactly one message.
    const Case cases[] = {
        {R"(SerP<Incoming Action="Serial Port"><Message data="1"/></Incoming>)", 0,
         "Serial Port Action: type missing"},
        {R"(SerP<Incoming Action="Serial Port"><Message Type="Binary" data="1"/></Incoming>)", 0,
         "serial Port Action: unknown type: Binary"},
        {R"(SerP<Incoming Action="Serial Port"><Message Type="ASCII" data="a"/><Speed/></Incoming>)",
         -1, "Serial Port Action: ignored tag: Speed"},
        // An invalid text is kept as written, its message told.
        {R"(SerP<Incoming Action="Serial Port"><Message Type="Numbers" data="1 2x"/></Incoming>)",
         -1, "unexpected number or variable: x"},
        {R"(SerP<Incoming Action="MIDI"/>)", 0, nullptr},
    };
    for (const Case& c : cases) {
        Errors errors;
        SerialPortAction read(true);
        const int consumed = read.fromStringReporting(c.stored, &errors);
        EXPECT_EQ(consumed, c.consumed < 0 ? VString(c.stored).length() : 0) << c.stored;
        if (c.message) {
            EXPECT_EQ(errors.lines, std::vector<std::string>{c.message}) << c.stored;
        }
    }
    // An invalid data text is kept as written.
    SerialPortAction invalid(true);
    invalid.fromString(cases[3].stored);
    EXPECT_STREQ(invalid.dataText().c_str(), "1 2x");
    // A text that does not start with the SerP tag throws instead of returning 0.
    EXPECT_THROW(SerialPortAction(true).fromString("MID1"), Vorn::VException);
    // XML that cannot be read names its reason and position.
    try {
        SerialPortAction(true).fromString("SerP<Incoming");
        ADD_FAILURE() << "cut XML was read";
    } catch (const Vorn::VException& e) {
        EXPECT_STREQ(e.message().c_str(),
                     "The XML after SerP cannot be read: not enough input, at position 14 of "
                     "the value.");
    }
}

TEST_F(SerialPortActionTest, MatchesAFrameSplitAcrossChunksAndCapturesVariables) {
    SerialPortAction* in = action(true, "Hexdump", "F0 %oo% %pp% F7", "Board");
    // The leading 0x00 belongs to no frame. The F0 is held by the action until later chunks
    // complete the frame.
    EXPECT_TRUE(offer(in, {0x00, 0xF0}).empty());
    EXPECT_TRUE(offer(in, {0x12}).empty());
    // The rest of the frame, a whole second one and the start of a third.
    EXPECT_EQ(offer(in, {0x34, 0xF7, 0xF0, 0x01, 0x02, 0xF7, 0xF0}),
              (std::vector<std::vector<int>>{{0x12, 0x34}, {0x01, 0x02}}));
    // The F0 left over from the previous chunk starts this frame.
    EXPECT_EQ(offer(in, {0x05, 0x06, 0xF7}), (std::vector<std::vector<int>>{{0x05, 0x06}}));
    // Bytes of another port are not this action's.
    EXPECT_TRUE(offer(in, {0xF0, 1, 2, 0xF7}, kind.comA->portId() + 1000).empty());
    // The log line comes from the last match and names the pattern, the alias and each captured
    // local in hex.
    EXPECT_EQ(log.lines.back(), "Serial: F0 %oo% %pp% F7 from Board, oo=0x05 pp=0x06");

    // Global variables are the engine's.
    SerialPortAction* global = action(true, "Numbers", "0x55 ga", "Board");
    // ga is a global variable, so its captured value ends up in the engine's globals rather than
    // in the locals.
    EXPECT_EQ(offer(global, {0x55, 0x7F}).size(), 1u);
    EXPECT_EQ(globals.getVariable(Tr::variableIndex('g', 'a'), nullptr), 0x7F);
}

TEST_F(SerialPortActionTest, AFloodBeyondTheReceiveBufferIsCutWithOneMessage) {
    TestSupport::ReportedMessages messages;
    SerialPortAction* in = action(true, "Hexdump", "AA BB CC", "Board");
    // Each flood is three buffer capacities of a byte that can start the pattern but never
    // completes it. After both floods the pattern still matches, and only one message is reported
    // in all.
    const std::vector<uint8_t> flood(3 * Tr::SerialReceiveBuffer::kCapacity, 0xAA);
    EXPECT_TRUE(offer(in, flood).empty());
    EXPECT_TRUE(offer(in, flood).empty());
    EXPECT_EQ(offer(in, {0xAA, 0xBB, 0xCC}).size(), 1u);
    const std::vector<std::string> reported = messages.lines();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("receive buffer full"), std::string::npos);
}

TEST_F(SerialPortActionTest, SendsWithVariablesAndSaysWhyNothingWasSent) {
    // oo = 0x3C fills the middle slot, and 127 is sent as 0x7F.
    ASSERT_TRUE(execute(action(false, "Numbers", "0x90 oo 127", "Board"), 0x3C));
    EXPECT_EQ(kind.lines.takeWritten("COMA"), (std::vector<uint8_t>{0x90, 0x3C, 0x7F}));
    ASSERT_TRUE(execute(action(false, "ASCII", "Hello", "COMA")));
    EXPECT_EQ(kind.lines.takeWritten("COMA"), (std::vector<uint8_t>{'H', 'e', 'l', 'l', 'o'}));
    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += "0x" + std::to_string(i) + " ";
    // A 30-byte send is logged with its first 20 bytes, then "..." and the last byte.
    ASSERT_TRUE(execute(action(false, "Numbers", thirty.c_str(), "Board")));
    EXPECT_EQ(kind.lines.takeWritten("COMA").size(), 30u);
    // An empty port name, an unmapped alias and a port that is not open each return false, log why
    // and write nothing. A text that does not compile logs the parse error.
    EXPECT_FALSE(execute(action(false, "ASCII", "x", "")));
    EXPECT_FALSE(execute(action(false, "ASCII", "x", "Loose")));
    EXPECT_FALSE(execute(action(false, "ASCII", "x", "Gone")));
    EXPECT_FALSE(execute(action(false, "Hexdump", "F", "Board")));
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "Serial: 90 3C 7F to COMA [Board]",
                  "Serial 5 bytes: 48 65 6C 6C 6F to COMA",
                  "Serial 30 bytes: 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 "
                  "... 29 to COMA [Board]",
                  "Serial: 78 NOT SENT: no port set",
                  "Serial: 78 NOT SENT: not assigned",
                  "Serial: 78 NOT SENT: port closed",
                  "Error parsing text 'F':not a valid hexadecimal number: F",
              }));
    EXPECT_TRUE(kind.lines.takeWritten("COMA").empty());
}

class Offline : public Tr::TOfflineActionListener {
public:
    void offlineAction(const VString& description) override {
        lines.push_back(description.c_str());
    }
    std::vector<std::string> lines;
};

TEST_F(SerialPortActionTest, OfflineTheActionIsReportedAndNothingWritten) {
    Offline offline;
    globals.setOfflineActionListener(&offline);
    // With an offline listener set, execute returns true and reports the description instead of
    // writing, even with no data and no port.
    EXPECT_TRUE(execute(action(false, "ASCII", "ping", "Board")));
    EXPECT_TRUE(execute(action(false, "ASCII", "", "")));
    EXPECT_EQ(offline.lines,
              (std::vector<std::string>{"Serial: ping to Board", "Serial: (none) [no port]"}));
    EXPECT_TRUE(kind.lines.takeWritten("COMA").empty());
    // Cleared here because the fixture's globals outlive the local listener.
    globals.setOfflineActionListener(nullptr);
}

TEST_F(SerialPortActionTest, AnAliasMappedLaterOpensItsPortForTheActionsUsingIt) {
    // The new fake line COMC is found only after refresh.
    kind.lines.addPort("COMC");
    kind.manager->refresh();
    Tr::Device* later = kind.manager->createAlias("Later", false);
    SerialPortAction* out = action(false, "ASCII", "hi", "Later");
    // Using the unmapped alias already wants it open for output, so the alias is pending.
    EXPECT_EQ(later->state(), Tr::Device::kPendingOutput);
    EXPECT_FALSE(execute(out));
    kind.manager->assignAlias(later, kind.manager->find("COMC"));
    // Mapping the alias opens COMC for the action that is waiting on it.
    EXPECT_EQ(later->state(), Tr::Device::kOutputOpen);
    EXPECT_TRUE(execute(out));
    EXPECT_EQ(kind.lines.takeWritten("COMC"), (std::vector<uint8_t>{'h', 'i'}));
    // Releasing the translator drops its action, the only user of COMC, and the port closes.
    translator.reset();
    EXPECT_FALSE(kind.lines.isOpen("COMC"));
}

// A deleted alias stays a valid object for the action that names it; an alias of the same
// name made later takes its place.
TEST_F(SerialPortActionTest, ADeletedAliasIsLookedUpAgainByName) {
    kind.manager->assignAlias(kind.manager->createAlias("Temp", false), kind.comA);
    SerialPortAction* out = action(false, "ASCII", "t", "Temp");
    EXPECT_TRUE(execute(out));
    // The destroyed alias stays a valid object for the action, which now logs "not assigned" and
    // sends nothing.
    kind.manager->destroy(kind.manager->find("Temp"));
    EXPECT_FALSE(execute(out));
    EXPECT_EQ(log.lines.back(), "Serial: 74 NOT SENT: not assigned");
    // A new alias with the same name is found by name, so the same action sends through it again;
    // both sends reach COMA.
    kind.manager->assignAlias(kind.manager->createAlias("Temp", false), kind.comA);
    EXPECT_TRUE(execute(out));
    EXPECT_EQ(log.lines.back(), "Serial: 74 to COMA [Temp]");
    EXPECT_EQ(kind.lines.takeWritten("COMA"), (std::vector<uint8_t>{'t', 't'}));
    translator.reset();
    // With the action gone, nothing uses COMA any more and it closes.
    EXPECT_FALSE(kind.comA->isOpen());
}

// The action follows its alias through a rename: sends, shows and stores the new name.
TEST_F(SerialPortActionTest, ARenamedAliasKeepsItsActions) {
    Tr::Device* alias = kind.manager->createAlias("Desk", false);
    kind.manager->assignAlias(alias, kind.comA);
    // The lower-case "desk" still finds the alias Desk.
    SerialPortAction* out = action(false, "ASCII", "r", "desk");
    // After the rename, the port name, the log line, the description and the stored form all show
    // Stage.
    alias->setName("Stage");
    EXPECT_EQ(out->portName(), "Stage");
    EXPECT_TRUE(execute(out));
    EXPECT_EQ(log.lines.back(), "Serial: 72 to COMA [Stage]");
    EXPECT_EQ(out->getDescription(), "Serial: r to Stage");
    EXPECT_NE(out->toString().indexOf("<PortAlias>Stage</PortAlias>"), -1);
    EXPECT_EQ(kind.lines.takeWritten("COMA"), (std::vector<uint8_t>{'r'}));
    translator.reset();
}

TEST_F(SerialPortActionTest, TranslatorsShareAPortAndTheLastOneClosesIt) {
    Tr::TTransMsgPtr other = Tr::makeTranslator();
    auto first = std::make_unique<SerialPortAction>(true);
    first->setPortName("Board");
    // Giving the action to a translator opens the port at once, before anything is sent.
    translator->setIncoming(std::move(first));
    EXPECT_TRUE(kind.comA->isOpen());
    auto second = std::make_unique<SerialPortAction>(true);
    second->setPortName("Board");
    other->setIncoming(std::move(second));
    // Resetting one translator leaves COMA open while the other translator still uses it.
    translator.reset();
    EXPECT_TRUE(kind.comA->isOpen());
    other.reset();
    EXPECT_FALSE(kind.comA->isOpen());
}

} // namespace
