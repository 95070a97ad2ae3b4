/*
 * Keeps an INI file as named sections of lines, each a TStringList that handles its own keys. load
 * reads the file through the FileSystem interface, drops lines it cannot keep and records why in
 * loadProblems_; XML or JSON text is refused. save writes toText into a fresh temporary beside the
 * target and renames it over the target, writing directly only into devices and pipes. The static
 * item helpers store text as a four-hex-digit length followed by the bytes.
 */
#include "foundation/TIniFile.h"

#include "foundation/ErrorMessages.h"
#include "foundation/HexDigit.h"
#include "foundation/SystemClock.h"
#include "foundation/VException.h"

namespace Tr {
namespace {

using Vorn::VString;

// Both creating the temporary and renaming it over the target are tried this many times.
constexpr int kAttempts = 5;

const Vorn::TStringList& emptySection() {
    // A function-local static, so the reference getSection returns for a missing section stays
    // valid.
    static const Vorn::TStringList empty;
    return empty;
}

// A header is "[" name "]" with a name of at least two bytes, nothing around it.
bool isSectionHeader(const VString& line) {
    int length = line.length();
    // Four bytes is the shortest header: "[ab]" counts, "[a]" does not, and a space after "]"
    // keeps a line from being a header.
    return length >= 4 && line.charAt(0) == '[' && line.charAt(length - 1) == ']';
}

VString directoryOf(const VString& path) {
    int slash = path.lastIndexOf('/');
    // "a/b/x.ini" gives "a/b", "/x.ini" keeps the root "/", and a bare name gives the empty text.
    return slash < 0 ? VString() : path.substring(0, slash == 0 ? 1 : slash);
}

// The temporary of a save sits beside its target: the target's base name, "_tmp", six random
// characters, maybe a counter, and the target's extension.
struct TempPattern {
    VString prefix; // folder and base name up to "_tmp"
    VString extension;
};

// The folder part of a path with its last '/', empty for a bare name.
VString folderPrefixOf(const VString& path) {
    // "a/b/x.ini" gives "a/b/"; with no slash, lastIndexOf gives -1, so the prefix is empty.
    return path.substring(0, path.lastIndexOf('/') + 1);
}

TempPattern tempPatternOf(const VString& target) {
    const VString folder = folderPrefixOf(target);
    const VString name = target.substring(folder.length());
    const VString stripped = name.stripExtension();
    // When stripExtension turns "x.ini" into "x", "a/x.ini" gives the prefix "a/x_tmp" and the
    // extension ".ini".
    return {folder + stripped + "_tmp", name.substring(stripped.length())};
}

// Six capital letters or digits, then digits only for the counter chooseTempName may add: "AB12CD"
// and "AB12CD3" pass, "ab12cd" does not.
bool isRandomPart(std::string_view text) {
    if (text.size() < 6)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool upperOrDigit = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!(i < 6 ? upperOrDigit : (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

TIniFile::TIniFile() : files_(&Platform::systemFileSystem()) {}

TIniFile::TIniFile(const VString& fileName, Platform::FileSystem& files)
    : fileName_(fileName), files_(&files) {}

TIniFile::~TIniFile() = default;

bool TIniFile::load() {
    // All flags and problems are reset first, so they never carry over from an earlier load.
    isXml_ = false;
    isJson_ = false;
    wasEmpty_ = false;
    loadProblems_.clear();
    std::string bytes;
    if (!files_->readAll(fileName_.c_str(), bytes)) {
        // An unreadable file leaves no sections behind, not those of an earlier load.
        clear();
        return false;
    }
    std::string_view text(bytes);
    // A byte-order mark from a text editor would otherwise hide the first section header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Set even though loading goes on, so callers can tell a blank file from a missing one.
    wasEmpty_ = text.find_first_not_of(" \t\r\n") == std::string_view::npos;

    VStringList lines;
    lines.setText(text);
    // A VString ends at a NUL byte, so the raw text tells which lines hold one (split as setText
    // splits: LF, CR or CR LF).
    std::vector<bool> holdsNul(size_t(lines.count()), false);
    if (text.find('\0') != std::string_view::npos) {
        size_t line = 0;
        // The counter advances on LF and on a CR not followed by LF, so CR LF advances it once, as
        // setText splits.
        for (size_t i = 0; i < text.size() && line < holdsNul.size(); ++i) {
            if (text[i] == '\0')
                holdsNul[line] = true;
            else if (text[i] == '\n' ||
                     (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
                ++line;
        }
    }
    // Only the first non-empty line is tested for XML or JSON.
    for (const VString& line : lines) {
        if (line.isEmpty())
            continue;
        if (line.startsWith("<?xml", true))
            isXml_ = true;
        else if (line.charAt(0) == '{')
            isJson_ = true;
        break;
    }
    if (isXml_ || isJson_) {
        clear();
        return false;
    }

    TStringList* current = nullptr;
    int number = 0;
    for (const VString& line : lines) {
        ++number;
        // Everything after a NUL byte would be lost: "MID190<NUL>3C40" would read as "MID190", a
        // pattern that matches every Note On.
        if (holdsNul[size_t(number - 1)]) {
            const bool header = !line.isEmpty() && line.charAt(0) == '[';
            loadProblems_.add(VString::format(
                header ? "line %d holds a NUL byte; it and the section it opens were not loaded"
                       : "line %d holds a NUL byte and was not loaded",
                number));
            // The lines of a section whose header is lost would otherwise join the one before.
            if (header)
                current = nullptr;
            continue;
        }
        if (isSectionHeader(line)) {
            // operator[] returns an existing section, so a repeated header appends its lines to
            // the first one.
            current = &sections_[line.substring(1, line.length() - 2)];
            continue;
        }
        // Lines before the first header, or after a header lost to a NUL, are dropped without a
        // note.
        if (!current)
            continue;
        // Kept as it stands, but no reader sees it: a value continued on a second line loses
        // that line, which must not go by without a word.
        const std::string_view text = line.view();
        const size_t start = text.find_first_not_of(" \t");
        // Blank lines and comments starting with ';' are stored without a report.
        if (start != std::string_view::npos && text[start] != ';' &&
            text.find('=') == std::string_view::npos)
            loadProblems_.add(VString::format("line %d has no \"=\" and was not loaded: %s", number,
                                              line.c_str()));
        current->lines().add(line);
    }
    return true;
}

std::string TIniFile::toText() const {
    std::string text;
    // Sections with only empty lines are left out, empty lines are dropped, and each section ends
    // with a blank line.
    for (const auto& [name, section] : sections_) {
        const VStringList& lines = section.lines();
        bool hasContent = false;
        for (const VString& line : lines)
            hasContent = hasContent || !line.isEmpty();
        if (!hasContent)
            continue;
        text.append("[").append(name.view()).append("]\n");
        for (const VString& line : lines) {
            if (!line.isEmpty())
                text.append(line.view()).append("\n");
        }
        text.append("\n");
    }
    return text;
}

VString TIniFile::chooseTempName(const VString& target) const {
    const TempPattern pattern = tempPatternOf(target);
    VString candidate;
    // Up to 100 random names are tried. If all of them exist, digits are appended to the last
    // until the name is free and differs from the target, e.g. "x_tmpQ3ZK8P.ini" becomes
    // "x_tmpQ3ZK8P1.ini".
    for (int tries = 0; tries < 100; ++tries) {
        candidate = pattern.prefix + VString::randomString(6, true) + pattern.extension;
        if (!files_->isFile(candidate.c_str()))
            break;
    }
    VString stem = candidate.substring(0, candidate.length() - pattern.extension.length());
    for (int counter = 1; candidate == target || files_->isFile(candidate.c_str()); ++counter)
        candidate = stem + VString::fromInt(counter) + pattern.extension;
    return candidate;
}

void TIniFile::removeLeftoverTemps(const VString& target) {
    const TempPattern pattern = tempPatternOf(target);
    const VString directory = directoryOf(target);
    const VString folderPrefix = folderPrefixOf(target);
    // Directory entries come without their folder, so the prefix is compared without it too.
    const std::string_view namePrefix = pattern.prefix.view().substr(folderPrefix.length());
    const std::string_view extension = pattern.extension.view();
    std::vector<std::string> names;
    files_->listDirectory(directory.isEmpty() ? "." : directory.c_str(), names);
    for (const std::string& name : names) {
        std::string_view rest(name);
        if (rest.size() < namePrefix.size() + extension.size() ||
            rest.substr(0, namePrefix.size()) != namePrefix ||
            rest.substr(rest.size() - extension.size()) != extension)
            continue;
        // Whatever lies between the prefix and the extension must have the shape chooseTempName
        // produces, so other files sharing the prefix stay.
        rest = rest.substr(namePrefix.size(), rest.size() - namePrefix.size() - extension.size());
        if (isRandomPart(rest))
            files_->removeUnlessBeingWritten(std::string(folderPrefix.view()) + name);
    }
}

// A device or a pipe cannot be replaced by a file without losing what it is: it gets the text.
bool TIniFile::writeInPlace(const VString& target) {
    std::unique_ptr<Platform::WritableFile> file = files_->openExisting(target.c_str());
    if (!file) {
        reportSaveFailure("cannot open for writing", target);
        return false;
    }
    std::string text = toText();
    bool written = file->write(text.data(), text.size());
    // close runs even after a failed write, and its failure counts as a failed save.
    written = file->close() && written;
    if (!written)
        reportSaveFailure("cannot write to", target);
    return written;
}

// Save failures go to the error callbacks only, with the system's reason: the diagnostic line
// of report() would put a time and thread prefix before them on the user's terminal.
void TIniFile::reportSaveFailure(const char* what, const VString& path) const {
    // The system's reason is added only when the file system reports one.
    const std::string reason = files_->lastError();
    if (reason.empty())
        Vorn::reportError("inifile: %s: %s", what, path.c_str());
    else
        Vorn::reportError("inifile: %s: %s (%s)", what, path.c_str(), reason.c_str());
}

bool TIniFile::save() {
    std::string resolved;
    // The resolved path is replaced, so a symbolic link keeps pointing at the saved file instead
    // of being overwritten by a regular one.
    if (!files_->resolveLinks(fileName_.c_str(), resolved)) {
        Vorn::reportError("inifile: too many levels of symbolic links: %s", fileName_.c_str());
        return false;
    }
    const VString target(resolved);
    switch (files_->kindOf(resolved)) {
    case Platform::EntryKind::Directory:
        Vorn::reportError("inifile: cannot save, the name is a directory: %s", target.c_str());
        return false;
    case Platform::EntryKind::Other:
        return writeInPlace(target);
    case Platform::EntryKind::File:
    case Platform::EntryKind::Missing:
        break;
    }

    VString directory = directoryOf(target);
    // The result is not checked here; a folder that cannot be made shows up when the temporary
    // cannot be created.
    if (!directory.isEmpty() && !files_->isDirectory(directory.c_str()))
        files_->createDirectories(directory.c_str());
    // Leftovers are removed before a name is chosen, so they neither pile up nor block a name.
    removeLeftoverTemps(target);

    VString tempName;
    std::unique_ptr<Platform::WritableFile> file;
    for (int attempt = 1; attempt <= kAttempts && !file; ++attempt) {
        tempName = chooseTempName(target);
        file = files_->createNew(tempName.c_str());
        // The waits grow with each try: 5, 10, 15, 20 and 25 ms.
        if (!file)
            Vorn::sleepMillis(5 * attempt);
    }
    if (!file) {
        reportSaveFailure("cannot create a temp file beside", target);
        return false;
    }

    std::string text = toText();
    bool written = file->write(text.data(), text.size());
    if (!written)
        reportSaveFailure("cannot write to temp file", tempName);
    // A close failure after a good write is reported once; after a failed write it only marks the
    // save as failed.
    if (!file->close()) {
        if (written)
            reportSaveFailure("cannot close temp file", tempName);
        written = false;
    }
    if (!written) {
        // The temporary is removed so that a failed save leaves no file beside the target.
        files_->remove(tempName.c_str());
        return false;
    }

    // rename() replaces the target in one step: a reader sees the old file or the new one.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (files_->replace(tempName.c_str(), target.c_str()))
            return true;
        Vorn::sleepMillis(1);
    }
    reportSaveFailure("could not rename temp file to", target);
    files_->remove(tempName.c_str());
    return false;
}

const Vorn::TStringList* TIniFile::findSection(const VString& name) const {
    auto found = sections_.find(name);
    return found == sections_.end() ? nullptr : &found->second;
}

const Vorn::TStringList& TIniFile::getSection(const VString& name, bool* found) const {
    const TStringList* section = findSection(name);
    if (found)
        *found = section != nullptr;
    return section ? *section : emptySection();
}

// The list is cleared first, so false leaves it empty.
bool TIniFile::getSectionLines(const VString& name, VStringList& list) const {
    list.clear();
    const TStringList* section = findSection(name);
    if (!section)
        return false;
    list.addAll(section->lines());
    return true;
}

bool TIniFile::hasKey(const VString& section, const VString& key) const {
    const TStringList* found = findSection(section);
    return found && found->contains(key);
}

VString TIniFile::getValue(const VString& section, const VString& key,
                           const VString& defaultValue) const {
    const TStringList* found = findSection(section);
    return found ? found->get(key, defaultValue) : defaultValue;
}

void TIniFile::setValue(const VString& section, const VString& key, const VString& value) {
    // A missing section is created by operator[].
    sections_[section].set(key, value);
}

bool TIniFile::removeKey(const VString& section, const VString& key) {
    auto found = sections_.find(section);
    return found != sections_.end() && found->second.removeKey(key);
}

bool TIniFile::getBool(const VString& section, const VString& key, bool defaultValue) const {
    VString value = getValue(section, key);
    if (value.isEmpty())
        return defaultValue;
    char first = value.charAt(0);
    // Only the first character counts: "1", "True" and "yes" are true, while "0", "false" and "on"
    // are false.
    return first == '1' || first == 'T' || first == 't' || first == 'Y' || first == 'y';
}

void TIniFile::setBool(const VString& section, const VString& key, bool value) {
    setValue(section, key, value ? "1" : "0");
}

int TIniFile::getInt(const VString& section, const VString& key, int defaultValue) const {
    const TStringList* found = findSection(section);
    // A missing key gives the default without parsing; a present one passes the default to toInt.
    if (!found || !found->contains(key))
        return defaultValue;
    return found->get(key).toInt(defaultValue);
}

void TIniFile::setInt(const VString& section, const VString& key, int value) {
    setValue(section, key, VString::fromInt(value));
}

Vorn::VStringList TIniFile::sectionNames() const {
    VStringList names;
    for (const auto& entry : sections_)
        names.add(entry.first);
    return names;
}

void TIniFile::toLines(VStringList& list, const VString& prefix) const {
    for (const auto& [name, section] : sections_) {
        // An empty prefix takes each section; unlike toText, empty sections and lines are kept.
        if (!prefix.isEmpty() && !name.startsWith(prefix, true))
            continue;
        list.add("[" + name + "]");
        list.addAll(section.lines());
    }
}

VString TIniFile::fittingItem(const VString& item) {
    if (item.length() <= kMaxItemLength)
        return item;
    // Back to the first byte of the character the limit falls in (continuation bytes are
    // 10xxxxxx), so no half character is kept.
    int length = kMaxItemLength;
    // The byte at length is the first one cut off; when it is no continuation byte, the cut
    // already falls between characters.
    while (length > 0 && (static_cast<unsigned char>(item.charAt(length)) & 0xC0) == 0x80)
        --length;
    return item.substring(0, length);
}

void TIniFile::appendItem(VString& text, const VString& item) {
    const VString fitting = fittingItem(item);
    if (fitting.length() < item.length())
        Vorn::report(Vorn::kReportError, "text of %d bytes stored cut to its first %d bytes",
                     item.length(), fitting.length());
    // Four capital hexadecimal digits give the length, so "abc" is stored as "0003abc".
    text += VString::format("%04X", fitting.length());
    text += fitting;
}

void TIniFile::checkItemLength(const VString& item, const char* what, int reserved) {
    // Reserved bytes lower the limit for items that callers store with extra text.
    const int limit = kMaxItemLength - reserved;
    if (item.length() > limit)
        throw Vorn::VException(VString::format(
            "%s is too long: %d bytes, at most %d can be stored.", what, item.length(), limit));
}

// The length header is four characters: "0003abc" reads "abc" and returns 7. Leading characters 1
// to 32 are skipped, and the digits end at the next one, so "  1F" gives 31. A non-hexadecimal
// character gives length 0, and the item still starts after the four header characters.
int TIniFile::readItem(const VString& text, int position, VString& item) {
    if (position < 0 || text.length() - position < 4)
        throw Vorn::VException("illegal ini format");
    int length = 0;
    int index = position;
    const int headerEnd = position + 4;
    while (index < headerEnd && text.charAt(index) >= 1 && text.charAt(index) <= 32)
        ++index;
    for (; index<headerEnd&& static_cast<unsigned char>(text.charAt(index))> 32; ++index) {
        if (Vorn::hexDigitValue(text.charAt(index)) < 0) {
            length = 0;
            break;
        }
        length = length * 16 + Vorn::hexDigitValue(text.charAt(index));
    }
    // Text too short for the length read throws rather than returning a shorter item.
    if (text.length() - position - 4 < length)
        throw Vorn::VException("illegal ini format");
    item = text.substring(position + 4, length);
    return 4 + length;
}

} // namespace Tr
