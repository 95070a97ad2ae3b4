/*
 * Reads and writes MIDI files for the commands through the platform file system, reporting
 * failures on standard error. Parsing and encoding are left to the MIDI file functions.
 */
#include "cli/MidiFiles.h"

#include "foundation/VString.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <string>

namespace Cli {

bool readMidiFileReporting(const char* path, std::vector<Tr::MidiFileEvent>& events) {
    Platform::FileSystem& files = Platform::systemFileSystem();
    std::string bytes;
    if (!files.isFile(path) || !files.readAll(path, bytes)) {
        // The reason is worked out after the failure: a directory, a file that exists but could
        // not be read, or nothing at the path.
        const char* why = files.isDirectory(path) ? "it is a directory"
                          : files.isFile(path)    ? "reading failed"
                                                  : "no such file";
        std::fprintf(stderr, "corvane: cannot read MIDI file '%s': %s\n", path, why);
        return false;
    }
    std::string error;
    if (!Tr::readMidiFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), events,
                          error)) {
        std::fprintf(stderr, "corvane: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

bool writeMidiFileReporting(const char* path, const std::vector<Tr::MidiFileEvent>& events) {
    Platform::FileSystem& files = Platform::systemFileSystem();
    const std::vector<uint8_t> bytes = Tr::writeMidiFile(events);
    // The temporary file sits beside the target, named as the path plus six random characters and
    // ".tmp".
    const std::string temp =
        std::string(path) + "." + Vorn::VString::randomString(6, true).c_str() + ".tmp";
    std::unique_ptr<Platform::WritableFile> file = files.createNew(temp);
    bool written = file != nullptr;
    if (file) {
        written = file->write(bytes.data(), bytes.size());
        // close runs even after a failed write, and replace runs only when both succeeded. On any
        // failure the temporary file is removed.
        written = file->close() && written;
        written = written && files.replace(temp, path);
        if (!written)
            files.remove(temp);
    }
    if (!written)
        std::fprintf(stderr, "corvane: cannot write MIDI file '%s'\n", path);
    return written;
}

} // namespace Cli
