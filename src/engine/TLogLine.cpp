/*
 * Builds the fixed-size log records and supplies two of their formatters. ofEvent and ofContext
 * fill the listener's three values and the translator pointer from an event or an outgoing
 * context; setText and setBytes copy payload into the record's inline buffer. fixedText and
 * actionDescription are Format functions that later turn a record and its resolved Parts into
 * text, on the logging thread or the log ring's thread.
 */
#include "engine/TLogLine.h"

#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransAction.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "engine/TTransList.h"

#include <algorithm>
#include <cstring>

namespace Tr {

TLogLine TLogLine::ofEvent(int kind, const TTransEvent& event, Source source) {
    TLogLine line;
    line.kind = kind;
    line.source = source;
    // Rule lines carry -1 in place of the event type.
    line.values[0] = kind == TGlobalTranslateParams::kLogRules ? -1 : event.type;
    line.values[1] = event.presetIndex;
    line.values[2] = event.translatorIndex;
    // The translator is looked up in the event's preset by translatorIndex; with no preset the
    // line names no translator.
    line.translator = event.preset ? event.preset->get(event.translatorIndex) : nullptr;
    return line;
}

TLogLine TLogLine::ofContext(const TTransContext& context, int value) {
    TLogLine line;
    line.kind = TGlobalTranslateParams::kLogOutgoing;
    line.source = kOutgoingAction;
    line.values[0] = value;
    line.values[1] = context.presetIndex;
    line.values[2] = context.translatorIndex;
    line.translator = context.translator;
    return line;
}

void TLogLine::setText(std::string_view text) {
    format = &fixedText;
    // Longer text is cut, not refused: a 300-byte string keeps its first 256 bytes and byteCount
    // 256.
    byteCount = static_cast<int32_t>(std::min<size_t>(text.size(), kMaxBytes));
    std::memcpy(bytes, text.data(), static_cast<size_t>(byteCount));
}

bool TLogLine::setBytes(const uint8_t* data, int length) {
    // Unlike setText, oversize or negative lengths are refused whole, leaving bytes and byteCount
    // as they were.
    if (length < 0 || length > kMaxBytes)
        return false;
    byteCount = length;
    if (length > 0)
        std::memcpy(bytes, data, static_cast<size_t>(length));
    return true;
}

bool TLogLine::fixedText(const TLogLine& line, const Parts& /*parts*/, Vorn::VString& text) {
    text = Vorn::VString(reinterpret_cast<const char*>(line.bytes), line.byteCount);
    return true;
}

bool TLogLine::actionDescription(const TLogLine& /*line*/, const Parts& parts,
                                 Vorn::VString& text) {
    // A null action means partsOf found none on the translator, so the line is left out.
    if (!parts.action)
        return false;
    text = parts.action->getDescriptionWithDelay();
    return true;
}

} // namespace Tr
