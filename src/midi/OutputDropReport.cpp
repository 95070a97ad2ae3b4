/*
 * A rise in the polled drop count opens a burst, and only the first rise of a burst yields a line;
 * later rises just move seen_ and lastChange_. A burst closes with its total once no rise has come
 * for kQuietMillis, and a count below seen_ resets everything first.
 */
#include "midi/OutputDropReport.h"

namespace Tr {

using Vorn::VString;

OutputDropReport::Line OutputDropReport::check(uint64_t dropped, int64_t now,
                                               const VString& portName, VString& line) {
    if (dropped < seen_) // counted again from zero since we last looked
        reset();
    if (dropped > seen_) {
        const bool begins = !inBurst_;
        if (begins) {
            inBurst_ = true;
            // This is the count before the burst: if seen_ was 5 and the drops reach 20 before the
            // quiet period, the closing line says 15.
            burstStart_ = seen_;
            line =
                VString::format("MIDI OUT \"%s\" cannot take messages as fast as they are "
                                "sent: %llu dropped (its buffer for one cycle is full)",
                                portName.c_str(), static_cast<unsigned long long>(dropped - seen_));
        }
        seen_ = dropped;
        lastChange_ = now;
        return begins ? Line::kDropping : Line::kNone;
    }
    if (inBurst_ && now - lastChange_ >= kQuietMillis) {
        inBurst_ = false;
        line =
            VString::format("MIDI OUT \"%s\" sends again; %llu messages were dropped",
                            portName.c_str(), static_cast<unsigned long long>(seen_ - burstStart_));
        return Line::kRecovered;
    }
    return Line::kNone;
}

void OutputDropReport::reset() {
    seen_ = 0;
    burstStart_ = 0;
    lastChange_ = 0;
    inBurst_ = false;
}

} // namespace Tr
