/*
 * Tests TIniFile, a section-and-key text file that loads through a file-system interface and saves
 * a plain file through a temporary beside it that is then renamed. Fake file systems drive
 * parsing, line-ending handling, NUL-byte lines, typed values and injected save failures. A
 * fixture on the real disk checks links, modes, devices, pipes and the cleanup of leftover
 * temporaries. Reported errors reach the tests through an ErrorMessageCollector that
 * ReportedErrors registers for its lifetime.
 */
#include "foundation/TIniFile.h"
#include "foundation/ErrorMessageCollector.h"
#include "foundation/ErrorMessages.h"
#include "foundation/VException.h"
#include "platform/fake/FakeFileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

using Tr::TIniFile;
using Vorn::VString;

// Collects the error texts reported while it lives, and keeps diagnostic lines off stderr.
class ReportedErrors {
public:
    // Swaps in a line output that drops every line, then registers the collector; the destructor
    // undoes both in reverse order, passing an empty function to setLineOutput.
    ReportedErrors() {
        Vorn::setLineOutput([](std::string_view) {});
        Vorn::addErrorCallback(&collector_);
    }
    ~ReportedErrors() {
        Vorn::removeErrorCallback(&collector_);
        Vorn::setLineOutput({});
    }
    // Ends each collected message with a line feed, so tests can compare a prefix of the first
    // message.
    std::string text() const {
        std::string all;
        for (const VString& line : collector_.messages())
            all += std::string(line.view()) + "\n";
        return all;
    }

private:
    Vorn::ErrorMessageCollector collector_;
};

// Loads the given text from a one-file fake file system and returns what toText writes back;
// loaded, when given, receives load's result.
std::string loadAndWrite(const std::string& fileText, bool* loaded = nullptr) {
    Platform::FakeFileSystem files;
    files.setFile("/p/a.crvp", fileText);
    TIniFile ini("/p/a.crvp", files);
    bool ok = ini.load();
    if (loaded)
        *loaded = ok;
    return ini.toText();
}

TEST(TIniFile, LoadParsesHeadersAndWritesWithLineFeeds) {
    struct Case {
        const char* name;
        std::string input;
        std::string written;
    };
    // Every written section ends with an empty line and only line feeds are written, whatever
    // ending the input used; the binary and zero-byte inputs are built with explicit lengths
    // because a literal would stop at the NUL.
    const Case cases[] = {
        {"crlf input, lf output", "[Se]\r\nk=v\r\n", "[Se]\nk=v\n\n"},
        {"cr input", "[Se]\rk=v\r", "[Se]\nk=v\n\n"},
        {"lines before the first header are lost", "x=1\n[Se]\nk=v\n", "[Se]\nk=v\n\n"},
        {"[a] is an ordinary line", "[ab]\n[a]\n", "[ab]\n[a]\n\n"},
        {"leading space makes an ordinary line", "[ab]\n [cd]\n", "[ab]\n [cd]\n\n"},
        {"a one-byte name is no header", "[ab]\n[a]\nk=v\n", "[ab]\n[a]\nk=v\n\n"},
        {"repeated header continues the section", "[Se]\na=1\n[Tw]\nb=2\n[Se]\nc=3\n",
         "[Se]\na=1\nc=3\n\n[Tw]\nb=2\n\n"},
        {"sections in byte order", "[Preset.2]\na=1\n[Preset.10]\nb=2\n",
         "[Preset.10]\nb=2\n\n[Preset.2]\na=1\n\n"},
        {"empty sections vanish, comments survive", "[Em]\n\n\n[Se]\n;note\n\nk=v\n",
         "[Se]\n;note\nk=v\n\n"},
        {"utf-8 byte-order mark skipped", "\xEF\xBB\xBF[Se]\nk=v\n", "[Se]\nk=v\n\n"},
        {"binary bytes stay in their line", std::string("[Se]\nk=\x01\x02\xFF\n", 11),
         std::string("[Se]\nk=\x01\x02\xFF\n\n", 12)},
        {"a line holding a zero byte is left out", std::string("[Se]\na=1\0junk\nb=2\n", 18),
         "[Se]\nb=2\n\n"},
    };
    for (const Case& c : cases) {
        bool loaded = false;
        EXPECT_EQ(loadAndWrite(c.input, &loaded), c.written) << c.name;
        EXPECT_TRUE(loaded) << c.name;
    }
}

TEST(TIniFile, LinesHoldingANulByteAreLeftOutAndNamed) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string file;
        std::string loaded;
        std::vector<std::string> problems;
    } cases[] = {
        {"a value",
         "[Se]\r\nk=MID190\0003C40\r\nj=1\n"s,
         "[Se]\nj=1\n\n",
         {"line 2 holds a NUL byte and was not loaded"}},
        {"a header: its lines join no other section",
         "[Ab]\na=1\r[Bc\0]\nb=1\n[Cd]\nc=1\n"s,
         "[Ab]\na=1\n\n[Cd]\nc=1\n\n",
         {"line 3 holds a NUL byte; it and the section it opens were not loaded"}},
        {"a line of NUL bytes only, and the last line",
         "[Se]\n\0\0\n\nk=v\n\0"s,
         "[Se]\nk=v\n\n",
         {"line 2 holds a NUL byte and was not loaded",
          "line 5 holds a NUL byte and was not loaded"}},
        {"none", "[Se]\nk=v\n"s, "[Se]\nk=v\n\n", {}},
    };
    for (const auto& c : cases) {
        Platform::FakeFileSystem files;
        files.setFile("/p/a.crvp", c.file);
        TIniFile ini("/p/a.crvp", files);
        // Load still succeeds; the rejected lines are only reported through loadProblems.
        EXPECT_TRUE(ini.load()) << c.name;
        EXPECT_EQ(ini.toText(), c.loaded) << c.name;
        std::vector<std::string> problems;
        for (const VString& problem : ini.loadProblems())
            problems.emplace_back(problem.view());
        EXPECT_EQ(problems, c.problems) << c.name;
    }
}

TEST(TIniFile, RefusesXmlAndJsonWhateverComesFirst) {
    struct Case {
        std::string input;
        bool xml;
        bool json;
    };
    // XML is recognised after leading blank lines and in any letter case; JSON needs only a
    // leading brace, even an unclosed one.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<a/>", true, false},
        {"\n\r\n<?XmL version=\"1.0\"?>", true, false},
        {"\n{\"presets\": []}", false, true},
        {"{", false, true},
    };
    for (const Case& c : cases) {
        Platform::FakeFileSystem files;
        files.setFile("/a.crvp", c.input);
        TIniFile ini("/a.crvp", files);
        // A section set before load must be gone after the refused load, so a failed load clears
        // earlier content.
        ini.setValue("Old", "k", "v");
        EXPECT_FALSE(ini.load()) << c.input;
        EXPECT_EQ(ini.isXml(), c.xml) << c.input;
        EXPECT_EQ(ini.isJson(), c.json) << c.input;
        EXPECT_FALSE(ini.hasSection("Old"));
    }
}

TEST(TIniFile, MissingFileLoadsNothing) {
    Platform::FakeFileSystem files;
    TIniFile ini("/nowhere.crvp", files);
    // Setting a value first shows that a missing file also leaves the object empty.
    ini.setValue("Se", "k", "v");
    EXPECT_FALSE(ini.load());
    EXPECT_FALSE(ini.hasSection("Se"));
    EXPECT_FALSE(ini.isXml());
    EXPECT_FALSE(ini.isJson());
}

TEST(TIniFile, KeysFollowTheLines) {
    TIniFile ini;
    // Lines added directly are found as keys; after setValue on the existing key the order is x=5
    // then k=2, so the changed key ends last.
    ini.section("Se").lines().add("k=1");
    ini.section("Se").lines().add("x=5");
    ini.setValue("Se", "k", "2");
    EXPECT_EQ(ini.toText(), "[Se]\nx=5\nk=2\n\n");

    TIniFile twice;
    twice.section("Se").lines().add("k=1");
    twice.section("Se").lines().add("k=2");
    // With a key present twice, getValue answers the later line while removeKey deletes the
    // earlier one.
    EXPECT_EQ(twice.getValue("Se", "k"), "2");
    EXPECT_TRUE(twice.removeKey("Se", "k"));
    EXPECT_EQ(twice.toText(), "[Se]\nk=2\n\n");
    EXPECT_FALSE(twice.removeKey("Se", "absent"));
    EXPECT_FALSE(twice.removeKey("Absent", "k"));

    EXPECT_EQ(ini.getValue("Absent", "k", "dflt"), "dflt");
    EXPECT_EQ(ini.getValue("Se", "K", "dflt"), "dflt"); // keys are case-sensitive
    bool found = true;
    // For an absent section getSection returns an empty one and clears found.
    EXPECT_EQ(ini.getSection("Absent", &found).lines().count(), 0);
    EXPECT_FALSE(found);
}

TEST(TIniFile, TypedValues) {
    TIniFile ini;
    struct BoolCase {
        const char* value;
        bool expected;
    };
    // True is recognised in any letter case here; an empty value reads as true, the same as the
    // default passed.
    const BoolCase bools[] = {{"yes", true}, {"True", true},   {"1", true}, {"no", false},
                              {"0", false},  {"false", false}, {"", true}};
    for (const BoolCase& c : bools) {
        ini.setValue("Se", "b", c.value);
        EXPECT_EQ(ini.getBool("Se", "b", true), c.expected) << c.value;
    }
    EXPECT_FALSE(ini.getBool("Se", "missing", false));
    ini.setBool("Se", "b", false);
    EXPECT_EQ(ini.getValue("Se", "b"), "0");

    ini.setInt("Se", "i", -42);
    EXPECT_EQ(ini.getValue("Se", "i"), "-42");
    EXPECT_EQ(ini.getInt("Se", "i", 7), -42);
    ini.setValue("Se", "i", "12abc");
    // A number with trailing bytes is not parsed and the default 7 comes back.
    EXPECT_EQ(ini.getInt("Se", "i", 7), 7);
    EXPECT_EQ(ini.getInt("Se", "missing", 7), 7);
}

TEST(TIniFile, ToLinesTakesSectionsByPrefix) {
    TIniFile ini;
    ini.setValue("Preset.1", "a", "1");
    ini.section("Preset.1").lines().add("");
    ini.setValue("preset.2", "b", "2");
    ini.setValue("Project", "c", "3");
    Vorn::VStringList lines;
    // The prefix matches case-insensitively, taking Preset.1 and preset.2 but not Project; no
    // empty line is put between sections, so the '||' is the empty line added to Preset.1.
    ini.toLines(lines, "PRESET.");
    EXPECT_EQ(lines.getText("|"), "[Preset.1]|a=1||[preset.2]|b=2");
    Vorn::VStringList all;
    ini.toLines(all, "");
    // Seven lines: three headers plus a=1, the added empty line, b=2 and c=3.
    EXPECT_EQ(all.count(), 7);
}

TEST(TIniFile, LengthPrefixedItems) {
    VString text;
    // Each item is a four-hex-digit length followed by its bytes; an empty item is just 0000.
    TIniFile::appendItem(text, "abc");
    TIniFile::appendItem(text, "");
    EXPECT_EQ(text, "0003abc0000");

    VString item;
    // readItem returns the position after the item: 4 header bytes plus 3 give 7.
    EXPECT_EQ(TIniFile::readItem("0003abcrest", 0, item), 7);
    EXPECT_EQ(item, "abc");
    EXPECT_EQ(TIniFile::readItem(" 003abc", 0, item), 7) << "leading blanks in the header";
    // An unreadable length counts as 0, so only the header is consumed and the item is empty.
    EXPECT_EQ(TIniFile::readItem("00zzabc", 0, item), 4) << "a bad header means length 0";
    EXPECT_EQ(item, "");
    // Each throws: a length beyond the text, a header cut short, no text at all, and FFFF with
    // only two bytes after it.
    for (const char* bad : {"0009abc", "000", "", "FFFFab"}) {
        try {
            TIniFile::readItem(bad, 0, item);
            ADD_FAILURE() << bad;
        } catch (const Vorn::VException& e) {
            EXPECT_EQ(e.message(), "illegal ini format") << bad;
        }
    }
    EXPECT_THROW(TIniFile::readItem("0001a", -1, item), Vorn::VException);

    VString longItem;
    TIniFile::appendItem(longItem, VString(std::string(70000, 'x')));
    // 70000 bytes are cut to 65535, the largest length FFFF can state.
    EXPECT_EQ(longItem.length(), 4 + 65535);
    EXPECT_EQ(longItem.substring(0, 4), "FFFF");
}

TEST(TIniFile, SaveFailuresKeepTheOldFileAndLeaveNoTemporary) {
    struct Case {
        const char* name;
        Platform::FakeFileSystem::Failures failures;
        const char* message;
        bool saved;
    };
    // A failure count of 4 still ends in a save and a count of 5 does not, both for creating the
    // temporary and for the rename.
    const Case cases[] = {
        {"no temporary file can be created",
         {.createNew = 5},
         "ERROR: inifile: cannot create a temp file beside: /d/p.crvp\n",
         false},
        {"four creation failures are retried", {.createNew = 4}, "", true},
        {"write fails", {.write = true}, "ERROR: inifile: cannot write to temp file: /d/", false},
        {"close fails", {.close = true}, "ERROR: inifile: cannot close temp file: /d/", false},
        {"rename fails",
         {.replace = 5},
         "ERROR: inifile: could not rename temp file to: /d/p.crvp\n",
         false},
        {"rename retried", {.replace = 4}, "", true},
    };
    for (const Case& c : cases) {
        Platform::FakeFileSystem files;
        files.createDirectories("/d");
        files.setFile("/d/p.crvp", "[Old]\nk=v\n\n");
        TIniFile ini("/d/p.crvp", files);
        ini.setValue("New", "k", "v");
        // Failures are set after the fake files are laid out, so only the save meets them.
        files.failures() = c.failures;
        ReportedErrors errors;
        EXPECT_EQ(ini.save(), c.saved) << c.name;
        EXPECT_EQ(errors.text().substr(0, std::string(c.message).size()), c.message) << c.name;
        // A failed save leaves the old text, and the file-name set shows that no temporary remains
        // in any case.
        EXPECT_EQ(files.file("/d/p.crvp"), c.saved ? "[New]\nk=v\n\n" : "[Old]\nk=v\n\n") << c.name;
        EXPECT_EQ(files.fileNames(), std::set<std::string>{"/d/p.crvp"}) << c.name;
    }
}

class TIniFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh, randomly named directory per test under the system temporary directory;
        // TearDown removes it with everything inside.
        dir_ = std::filesystem::temp_directory_path() /
               ("corvane-ini-" + std::string(VString::randomString(8, true).c_str()));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path dir_;
};

TEST_F(TIniFileOnDisk, SaveCreatesDirectoriesReplacesTheFileAndLoadsBack) {
    // Save must create both missing parent directories.
    std::filesystem::path target = dir_ / "nested" / "deeper" / "p.crvp";
    TIniFile ini(target.c_str());
    ini.setValue("Se", "k", "v");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(read(target), "[Se]\nk=v\n\n");

    ini.setValue("Se", "k", "w");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(read(target), "[Se]\nk=w\n\n");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1) << "no temporary file is left behind";

    TIniFile back(target.c_str());
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back.getValue("Se", "k"), "w");
}

// Whatever stands at the name, a save through the real file system keeps what it is: a link
// stays a link to the new text, a file keeps its mode and owner, a device or a pipe is written in
// place, and a directory or a loop of links is refused with a message and left alone.
TEST_F(TIniFileOnDisk, SaveKeepsWhatStandsAtTheName) {
    namespace fs = std::filesystem;
    const std::string oldText = "[Old]\nk=v\n\n";
    const std::string newText = "[New]\nk=v\n\n";
    struct Case {
        const char* name;
        // Makes what stands at dir/name (dir exists) and returns the path the test saves to.
        std::function<std::string(const fs::path& dir)> make;
        bool saved;
        const char* message; // start of the error reported, when not saved
        std::function<void(const fs::path& dir)> check;
    };
    auto writeOld = [&](const fs::path& path) { std::ofstream(path, std::ios::binary) << oldText; };
    const Case cases[] = {
        {"a link is followed and stays a link",
         [&](const fs::path& dir) {
             fs::create_directory(dir / "real");
             writeOld(dir / "real" / "p.crvp");
             // A chain of two links, the inner one relative to its own directory: save must follow
             // both to real/p.crvp and write there.
             fs::create_symlink("real/p.crvp", dir / "link1.crvp");
             fs::create_symlink(dir / "link1.crvp", dir / "p.crvp");
             return (dir / "p.crvp").string();
         },
         true, "",
         [&](const fs::path& dir) {
             EXPECT_TRUE(fs::is_symlink(dir / "p.crvp"));
             EXPECT_TRUE(fs::is_symlink(dir / "link1.crvp"));
             EXPECT_EQ(read(dir / "real" / "p.crvp"), newText);
             // real holds exactly one file, so nothing is left beside the target.
             EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), {}), 1);
         }},
        {"a dangling link gets its file",
         [&](const fs::path& dir) {
             // The link names a file that does not exist yet; save creates it under the link's
             // target name.
             fs::create_symlink("later.crvp", dir / "p.crvp");
             return (dir / "p.crvp").string();
         },
         true, "",
         [&](const fs::path& dir) {
             EXPECT_TRUE(fs::is_symlink(dir / "p.crvp"));
             EXPECT_EQ(read(dir / "later.crvp"), newText);
         }},
        {"mode and owner are kept",
         [&](const fs::path& dir) {
             writeOld(dir / "p.crvp");
             ::chmod((dir / "p.crvp").c_str(), 0640);
             // Only root may give a file another owner, so the owner part runs only as root.
             if (::geteuid() == 0) {
                 EXPECT_EQ(::chown((dir / "p.crvp").c_str(), 4321, 4322), 0);
             }
             return (dir / "p.crvp").string();
         },
         true, "",
         [&](const fs::path& dir) {
             struct stat info {};
             ASSERT_EQ(::stat((dir / "p.crvp").c_str(), &info), 0);
             EXPECT_EQ(info.st_mode & 07777, 0640u);
             if (::geteuid() == 0) {
                 EXPECT_EQ(info.st_uid, 4321u);
                 EXPECT_EQ(info.st_gid, 4322u);
             }
             EXPECT_EQ(read(dir / "p.crvp"), newText);
         }},
        // a null device of its own where the test may make one (as root, where a replacing
        // save would also replace /dev/null)
        {"a device is written, never replaced",
         [&](const fs::path& dir) {
             // Where mknod is refused, the test saves to /dev/null itself.
             if (::mknod((dir / "p.crvp").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
                 return (dir / "p.crvp").string();
             return std::string("/dev/null");
         },
         true, "",
         [&](const fs::path& dir) {
             // Whichever device was used must still be a character device after the save.
             EXPECT_TRUE(
                 fs::is_character_file(fs::exists(dir / "p.crvp") ? dir / "p.crvp" : "/dev/null"));
         }},
        {"a pipe nobody reads fails at once and stays a pipe",
         [&](const fs::path& dir) {
             // With no reader, the open for writing must fail at once rather than block the test.
             EXPECT_EQ(::mkfifo((dir / "p.crvp").c_str(), 0600), 0);
             return (dir / "p.crvp").string();
         },
         false, "ERROR: inifile: cannot open for writing: ",
         [&](const fs::path& dir) { EXPECT_TRUE(fs::is_fifo(dir / "p.crvp")); }},
        {"a directory is refused",
         [&](const fs::path& dir) {
             fs::create_directory(dir / "p.crvp");
             writeOld(dir / "p.crvp" / "inside");
             return (dir / "p.crvp").string();
         },
         false, "ERROR: inifile: cannot save, the name is a directory: ",
         [&](const fs::path& dir) { EXPECT_EQ(read(dir / "p.crvp" / "inside"), oldText); }},
        {"a loop of links is refused",
         [&](const fs::path& dir) {
             // Two links naming each other.
             fs::create_symlink("q.crvp", dir / "p.crvp");
             fs::create_symlink("p.crvp", dir / "q.crvp");
             return (dir / "p.crvp").string();
         },
         false, "ERROR: inifile: too many levels of symbolic links: ",
         [&](const fs::path& dir) {
             EXPECT_TRUE(fs::is_symlink(dir / "p.crvp"));
             EXPECT_TRUE(fs::is_symlink(dir / "q.crvp"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty directory, and errors are collected only around save.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string path = c.make(dir_);
        TIniFile ini(path.c_str());
        ini.setValue("New", "k", "v");
        ReportedErrors errors;
        EXPECT_EQ(ini.save(), c.saved);
        EXPECT_EQ(errors.text().substr(0, std::string(c.message).size()), c.message);
        c.check(dir_);
    }
}

TEST_F(TIniFileOnDisk, APipeWithAReaderReceivesTheText) {
    std::filesystem::create_directories(dir_);
    const std::string pipe = (dir_ / "p.crvp").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reader is opened first and non-blocking, so the save's open for writing finds a reader
    // and the read afterwards does not wait.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TIniFile ini(pipe.c_str());
    ini.setValue("Se", "k", "v");
    EXPECT_TRUE(ini.save());
    char buffer[64] = {};
    // A failed read returns -1; clamping it to 0 turns that into an empty string and a plain
    // mismatch.
    EXPECT_EQ(std::string(buffer, size_t(std::max<ssize_t>(0, ::read(reader, buffer, 64)))),
              "[Se]\nk=v\n\n");
    ::close(reader);
}

// Temporaries of saves of the same file that were killed go with the next save; a temporary that
// a live save still writes, and the files of other names, stay.
TEST_F(TIniFileOnDisk, ASaveRemovesTheTemporariesOfInterruptedSaves) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_);
    // Leftovers share the stem p, the _tmp marker, a run of six or more capitals and digits, and
    // the .crvp extension; each of the others breaks one of these with lowercase, five characters,
    // stem q, extension .crvs or a trailing lowercase letter.
    const char* const leftovers[] = {"p_tmpA1B2C3.crvp", "p_tmpZZZZZZ12.crvp"};
    const char* const others[] = {"p_tmpabcdef.crvp", "p_tmpA1B2C.crvp", "q_tmpA1B2C3.crvp",
                                  "p_tmpA1B2C3.crvs", "p_tmpA1B2C3x.crvp"};
    for (const char* name : leftovers)
        std::ofstream(dir_ / name) << "[Cut";
    for (const char* name : others)
        std::ofstream(dir_ / name) << "keep";
    std::unique_ptr<Platform::WritableFile> live =
        Platform::systemFileSystem().createNew((dir_ / "p_tmpLIVE00.crvp").string());
    ASSERT_TRUE(live);

    TIniFile ini((dir_ / "p.crvp").c_str());
    ini.setValue("Se", "k", "v");
    ASSERT_TRUE(ini.save());
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.insert(entry.path().filename().string());
    std::set<std::string> expected(std::begin(others), std::end(others));
    expected.insert({"p.crvp", "p_tmpLIVE00.crvp"});
    EXPECT_EQ(names, expected);
    // Closed only after the listing, so it was open while the save ran.
    live->close();
}

} // namespace
