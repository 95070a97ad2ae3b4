// Reads arbitrary text as a stored serial port action of either role, and compiles it as data
// text of each syntax. Whatever reads must describe itself and write a stored form that reads
// back to the very same form; a compiled text gives one slot per byte or a message.
#include "devices/SerialData.h"
#include "devices/SerialPortAction.h"
#include "foundation/VException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Vorn::VString text(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int type = 0; type < Tr::SerialData::kTypeCount; ++type) {
        Tr::SerialData compiled;
        Vorn::VString error;
        const bool valid = Tr::SerialData::compile(type, text, compiled, error);
        if (valid != error.isEmpty() || (!valid && !compiled.slots.empty()) ||
            compiled.slots.size() > size)
            std::abort();
        for (const uint32_t slot : compiled.slots)
            if (Tr::SerialData::isVariable(slot) ? Tr::SerialData::variableOf(slot) >= 370
                                                 : slot > 0xFF)
                std::abort();
    }
    for (const bool incoming : {true, false}) {
        Tr::SerialPortAction action(incoming);
        try {
            if (action.fromString(text) == 0)
                continue;
        } catch (const Vorn::VException&) {
            continue;
        }
        action.getDescription();
        const Vorn::VString written = action.toString();
        Tr::SerialPortAction reread(incoming);
        try {
            if (reread.fromString(written) != written.length())
                std::abort();
        } catch (const Vorn::VException&) {
            std::abort();
        }
        if (reread.toString() != written)
            std::abort();
    }
    return 0;
}
