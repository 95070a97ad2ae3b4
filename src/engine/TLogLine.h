#pragma once

#include "foundation/VString.h"

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace Tr {

class TTransAction;
class TTransMsg;
class TTransStepMathEntry;
struct TTransContext;
struct TTransEvent;

// What a log line is made from: a formatter and the parts it turns into the text. A thread that
// may wait formats the line at once; a real-time thread leaves the record in the log ring
// (TLogRing), and the text is made later on the log thread. The parts are plain data copied at
// the time of the event (bytes, values, indexes), plus the translator whose action or rules the
// formatter reads: the ring holds a reference to it while the line waits.
struct TLogLine {
    // Which part of the translator the formatter reads: nothing, an action, or the rule whose
    // index is numbers[0].
    enum Source : int32_t { kNothing = 0, kIncomingAction, kOutgoingAction, kRule };
    // What the formatter sees of the translator; null where the part is missing.
    struct Parts {
        const TTransAction* action = nullptr;
        const TTransStepMathEntry* rule = nullptr;
    };
    // Writes the line into text; false when the parts no longer fit the record (an edit
    // replaced the action or rule meanwhile): the line is left out.
    using Format = bool (*)(const TLogLine& line, const Parts& parts, Vorn::VString& text);
    static constexpr int kMaxBytes = 256;

    Format format = nullptr;
    TTransMsg* translator = nullptr;
    Source source = kNothing;
    int32_t kind = 0;        // TGlobalTranslateParams::LogKind
    int32_t values[3] = {};  // the listener's three integers of the kind
    int32_t numbers[4] = {}; // the formatter's own
    int32_t byteCount = 0;   // bytes used
    uint8_t bytes[kMaxBytes] = {};

    // An incoming line (the event's type, preset and translator index) or a rule line (values[0]
    // -1, numbers[0] the rule's index) of the event's translator.
    static TLogLine ofEvent(int kind, const TTransEvent& event, Source source);
    // An outgoing line of the context's translator: value, preset and translator index.
    static TLogLine ofContext(const TTransContext& context, int value);

    // A line of fixed text (up to kMaxBytes bytes, longer text is cut).
    void setText(std::string_view text);
    // Copies the bytes; false (nothing copied) when they exceed kMaxBytes.
    bool setBytes(const uint8_t* data, int length);
    // The formatter of setText lines.
    static bool fixedText(const TLogLine& line, const Parts& parts, Vorn::VString& text);
    // The action's description with its delay.
    static bool actionDescription(const TLogLine& line, const Parts& parts, Vorn::VString& text);
};

static_assert(std::is_trivially_copyable_v<TLogLine>);

} // namespace Tr
