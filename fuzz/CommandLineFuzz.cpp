// Arbitrary argument vectors (words separated by zero bytes) through the command line of a
// running master: every parameter must be handled or left in the list, never crash or hang.
#include "FuzzMaster.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::FuzzMaster fuzz;
    fuzz.files.setFile("/music/song.crvp",
                       "[Project]\nVersion=2\nDefaultInPorts=MIDA00010004Keys\n[MIDI.routes]\n"
                       "In0=Keys\nOut0=Synth\n");
    fuzz.master->advanceTo(6);
    fuzz.master->openProjectFile("/music/song.crvp", false, true);

    Vorn::VStringList arguments;
    arguments.add("corvane");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string_view::npos)
            end = text.size();
        arguments.add(Vorn::VString(text.substr(start, end - start)));
        start = end + 1;
    }
    const int before = arguments.count();
    fuzz.master->parseCommandLine(arguments);
    if (arguments.count() > before || !fuzz.master->isCommandLineProcessed())
        std::abort();
    return 0;
}
