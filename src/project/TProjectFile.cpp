/*
 * Converts between the preset handler's project and an INI container. Saving writes the project
 * section, each preset, the router's routes and the sections kept from the last load. Loading
 * reads those parts back in a fixed order and removes each preset section once it has been read,
 * so later steps see only what is left. It also moves old device sections into the device managers
 * and records in notLoaded_ whatever it leaves out. A load holds the preset lock exclusively and
 * suspends change marking through LoadGuard, while a save holds the lock shared.
 */
#include "project/TProjectFile.h"

#include "devices/DeviceManager.h"
#include "devices/DeviceTypes.h"
#include "devices/SerialMIDIFactory.h"
#include "engine/TErrorMessageHandler.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransList.h"
#include "foundation/ErrorMessages.h"
#include "foundation/VException.h"
#include "foundation/VRWLock.h"
#include "midi/MIDIRouter.h"
#include "project/ProjectTextCoding.h"

#include <cctype>

namespace Tr {

using Vorn::VString;

namespace {

// The prefix followed by the index, so 3 gives "Preset.3".
VString presetSection(int index) {
    return VString(TProjectFile::kPresetSectionPrefix) + VString::fromInt(index);
}

// True only for the exact prefix followed by one or more digits and nothing else: "Preset.12"
// matches, while "Preset.", "Preset.1a" and "preset.1" do not.
bool isPresetSection(const VString& name) {
    const std::string_view text = name.view();
    const std::string_view prefix = TProjectFile::kPresetSectionPrefix;
    if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix)
        return false;
    for (const char c : text.substr(prefix.size()))
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A section a reader may have meant as a preset: its name starts like one, in any letter case.
bool looksLikePresetSection(const VString& name) {
    const std::string_view text = name.view();
    const std::string_view prefix = TProjectFile::kPresetSectionPrefix;
    // Only the prefix is compared, case-folded, so "PRESET.x" and even a bare "Preset." match;
    // callers test isPresetSection first.
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The keys readProjectSection reads; any other key in the project section that has a value is
// reported as not loaded.
constexpr const char* kProjectKeys[] = {"Version",        "Author",          "AuthorContact",
                                        "Comments",       "AuthorWWW",       "AuthorCopyright",
                                        "DefaultInPorts", "DefaultOutPorts", "AppleScript"};

// Sends the text at level 1, the level used for load warnings in this file; a null callback drops
// it.
void warn(Vorn::ErrorMessageCallback* errors, const VString& text) {
    if (errors)
        errors->message(1, text);
}

// The change mark and the exclusive preset lock of a load, released on every way out.
class LoadGuard {
public:
    // Suspends first and then takes the write lock; the destructor releases them in reverse order,
    // so a throw from readVersion still releases both.
    explicit LoadGuard(TPresetHandler& project) : project_(project) {
        project_.beginSuspend();
        project_.presetLock().lockWrite();
    }
    ~LoadGuard() {
        project_.presetLock().unlockWrite();
        project_.endSuspend();
    }
    LoadGuard(const LoadGuard&) = delete;
    LoadGuard& operator=(const LoadGuard&) = delete;

private:
    TPresetHandler& project_;
};

} // namespace

TProjectFile::TProjectFile(TPresetHandler& project, MIDIRouter* router, Platform::FileSystem& files)
    : project_(project), router_(router), files_(files) {}

void TProjectFile::saveToIni(TIniFile& ini) {
    // No device sections are written (they belong to the settings file), so devices carry no
    // mark of having been saved with the project and there is none to clear first.
    ini.clear();
    // The shared lock keeps presets from changing while they are written; kept sections are
    // written last and replace any lines already under the same name.
    Vorn::ReadLockGuard guard(project_.presetLock());
    writeProjectSection(ini);
    for (int i = 0; i < project_.presetCount(); ++i)
        project_.preset(i)->save(ini, presetSection(i));
    if (router_)
        router_->save(ini);
    for (const auto& [name, lines] : keptSections_)
        ini.section(name).lines() = lines;
}

void TProjectFile::writeProjectSection(TIniFile& ini) {
    // Records the written version in the properties as well, so properties_.version matches the
    // saved file.
    ini.setInt(kProjectSection, "Version", kVersion);
    properties_.version = kVersion;
    ini.setValue(kProjectSection, "Author", singleLineText(properties_.author));
    ini.setValue(kProjectSection, "AuthorContact", singleLineText(properties_.authorContact));
    // Comments and AppleScript are escaped, so they can hold line breaks; the other text fields go
    // through singleLineText.
    ini.setValue(kProjectSection, "Comments", escapeProjectText(properties_.comments));
    ini.setValue(kProjectSection, "AuthorWWW", singleLineText(properties_.authorWWW));
    ini.setValue(kProjectSection, "AuthorCopyright", singleLineText(properties_.authorCopyright));
    ini.setValue(kProjectSection, "DefaultInPorts", project_.defaultInPorts());
    ini.setValue(kProjectSection, "DefaultOutPorts", project_.defaultOutPorts());
    // An empty script removes the key instead of writing an empty value.
    if (properties_.appleScript.isEmpty())
        ini.removeKey(kProjectSection, "AppleScript");
    else
        ini.setValue(kProjectSection, "AppleScript", escapeProjectText(properties_.appleScript));
}

int TProjectFile::loadFromIni(TIniFile& ini, const VString& fileName,
                              Vorn::ErrorMessageCallback* errors, bool append) {
    // Held until the function returns, including when readVersion throws.
    LoadGuard guard(project_);
    if (!append) {
        project_.clearPresets();
        // A replacing load resets everything but the file name. The name is set from the argument
        // only after readVersion succeeds, so a rejected file leaves the earlier name.
        const VString keptFileName = properties_.fileName;
        properties_ = TProjectProperties();
        properties_.fileName = keptFileName;
        project_.setDefaultInPorts(VString());
        project_.setDefaultOutPorts(VString());
        keptSections_.clear();
    }
    readProjectSection(ini, errors, append);
    properties_.fileName = fileName;

    // Reset on every load, appending ones included, so it describes only the last file.
    notLoaded_.clear();
    reportUnloadedProjectKeys(ini, errors);
    TCascadedErrorMessageHandler handler(nullptr, errors);
    int index = 0;
    // Presets are read from "Preset.0" upward and stop at the first missing index. With sections
    // 0, 1 and 3, only 0 and 1 are loaded, index ends at 2, and "Preset.3" is reported by
    // reportUnloadedSections.
    for (;; ++index) {
        const VString section = presetSection(index);
        if (!ini.hasSection(section))
            break;
        // Each preset is added at the end, so when appending, the file's presets follow the
        // existing ones.
        TTransList* preset = project_.addPreset(project_.presetCount());
        preset->load(ini, section, properties_.version, true, &handler);
        for (const VString& key : preset->unloadedKeys())
            notLoaded_.add(section + ": " + key);
        // Removing each section once it is read leaves in ini only what no reader took, which the
        // report and keep steps below rely on.
        ini.removeSection(section);
    }
    reportUnloadedSections(ini, index, errors);
    // Without a router the route section is not read here, and keepUnreadSections keeps it
    // instead.
    if (router_ && ini.hasSection(MIDIRouter::kSection))
        router_->load(ini, errors);
    readDeviceSections(ini, errors);
    keepUnreadSections(ini, append);
    // A project just loaded counts as unchanged.
    project_.setModified(false);
    return project_.presetCount();
}

void TProjectFile::readDeviceSections(TIniFile& ini, Vorn::ErrorMessageCallback* errors) {
    // Removes a section that was read and warns only when it was present, so it is neither kept
    // nor saved back with the project.
    const auto moved = [&](const VString& section) {
        if (ini.removeSection(section))
            warn(errors, VString::format("Section %s was read into the settings: device aliases "
                                         "and configuration belong to the settings file now, "
                                         "and the project is saved without it.",
                                         section.c_str()));
    };
    // The managers are asked to read only when some section name ends in the aliases or
    // configuration suffix.
    bool any = false;
    for (const VString& name : ini.sectionNames())
        any = any || name.view().ends_with(DeviceManager::kAliasesSuffix) ||
              name.view().ends_with(DeviceManager::kConfigSuffix);
    if (any) {
        DeviceTypes* types = DeviceTypes::instance();
        for (int i = 0; i < types->managerCount(); ++i) {
            DeviceManager* manager = types->managerAt(i);
            manager->loadConfig(ini);
            manager->loadAliases(ini);
            // Both section names are removed for every manager, whether or not the file had them.
            moved(manager->kindName() + DeviceManager::kConfigSuffix);
            moved(manager->kindName() + DeviceManager::kAliasesSuffix);
        }
    }
    // After the aliases, which its ports may name.
    if (SerialMIDIFactory* serialMidi = SerialMIDIFactory::current();
        serialMidi && ini.hasSection(SerialMIDIFactory::kSection)) {
        serialMidi->load(ini);
        moved(SerialMIDIFactory::kSection);
    }
}

VString TProjectFile::notCompatible(const char* reason) {
    return VString::format("This project file is not compatible with this version of Corvane: "
                           "%s. \nPlease try to get an updated project file.",
                           reason);
}

// An integer version is returned as is. Every other case throws, with the most specific reason: no
// sections at all (empty or not a project file), no Project section, no Version key, or a Version
// that is not a number.
int TProjectFile::readVersion(const TIniFile& ini) {
    const int version = ini.getInt(kProjectSection, "Version", TProjectProperties::kUnknownVersion);
    if (version != TProjectProperties::kUnknownVersion)
        return version;
    if (ini.sectionNames().isEmpty())
        throw Vorn::VException(
            notCompatible(ini.wasEmpty() ? "the file is empty" : "it is not a project file"));
    if (!ini.hasSection(kProjectSection))
        throw Vorn::VException(notCompatible("it has no \"Project\" section"));
    if (!ini.hasKey(kProjectSection, "Version"))
        throw Vorn::VException(notCompatible("its \"Project\" section has no \"Version\""));
    const VString reason = VString::format("its \"Version\", \"%s\", is not a version number",
                                           ini.getValue(kProjectSection, "Version").c_str());
    throw Vorn::VException(notCompatible(reason.c_str()));
}

void TProjectFile::readProjectSection(const TIniFile& ini, Vorn::ErrorMessageCallback* errors,
                                      bool append) {
    // Set to unknown first, so that a throw from readVersion leaves no version from the earlier
    // project.
    properties_.version = TProjectProperties::kUnknownVersion;
    const int version = readVersion(ini);
    properties_.version = version;
    // A later version still loads, with a level 0 message.
    if (version > kVersion && errors)
        errors->message(0, kLaterVersion);
    // Appending keeps the project's own properties.
    if (!append) {
        properties_.author = ini.getValue(kProjectSection, "Author");
        properties_.authorContact = ini.getValue(kProjectSection, "AuthorContact");
        properties_.comments = unescapeProjectText(ini.getValue(kProjectSection, "Comments"));
        properties_.authorWWW = ini.getValue(kProjectSection, "AuthorWWW");
        properties_.authorCopyright = ini.getValue(kProjectSection, "AuthorCopyright");
        properties_.appleScript = unescapeProjectText(ini.getValue(kProjectSection, "AppleScript"));
    }
    // Default ports are read even when appending, but only when non-empty, so an empty value keeps
    // the current ones.
    const VString in = ini.getValue(kProjectSection, "DefaultInPorts");
    if (!in.isEmpty())
        project_.setDefaultInPorts(in);
    const VString out = ini.getValue(kProjectSection, "DefaultOutPorts");
    if (!out.isEmpty())
        project_.setDefaultOutPorts(out);
}

void TProjectFile::reportUnloadedProjectKeys(const TIniFile& ini,
                                             Vorn::ErrorMessageCallback* errors) {
    for (const VString& line : ini.getSection(kProjectSection).lines()) {
        VString key;
        VString value;
        // Lines that do not parse as key and value, and keys without a value, are not reported.
        if (!Vorn::TStringList::parseLine(line, key, value) || value.isEmpty())
            continue;
        bool known = false;
        for (const char* projectKey : kProjectKeys)
            known = known || key == projectKey;
        if (known)
            continue;
        notLoaded_.add(VString(kProjectSection) + ": " + key);
        warn(errors, VString::format("Section %s: key %s was not loaded: it is not a key of the "
                                     "project.",
                                     kProjectSection, key.c_str()));
    }
}

void TProjectFile::reportUnloadedSections(const TIniFile& ini, int presetsEnd,
                                          Vorn::ErrorMessageCallback* errors) {
    // The loaded preset sections are gone from ini by now.
    for (const VString& name : ini.sectionNames()) {
        // Exact preset names still present here lie past the first gap in the numbering; names
        // that only start like one get a warning and are kept by keepUnreadSections.
        if (isPresetSection(name)) {
            notLoaded_.add("section " + name);
            warn(errors, VString::format("Section %s was not loaded: presets end at the first "
                                         "missing section, %s%d.",
                                         name.c_str(), kPresetSectionPrefix, presetsEnd));
        } else if (looksLikePresetSection(name)) {
            warn(errors, VString::format("Section %s was not loaded as a preset: preset sections "
                                         "are named %s and a number, in this letter case; it is "
                                         "kept as it is.",
                                         name.c_str(), kPresetSectionPrefix));
        }
    }
}

Vorn::VStringList TProjectFile::translatorsSaveSkips() const {
    Vorn::VStringList skipped;
    Vorn::ReadLockGuard guard(project_.presetLock());
    // n is the translator's index within its preset, counted from 0.
    for (int i = 0; i < project_.presetCount(); ++i) {
        const TTransList* preset = project_.preset(i);
        for (int n = 0; n < preset->count(); ++n) {
            const TTransMsg* translator = preset->get(n);
            if (!TTransList::savesTranslator(*translator))
                skipped.add(VString::format("translator # %d: %s of preset '%s'", n,
                                            translator->name().c_str(),
                                            preset->displayName().c_str()));
        }
    }
    return skipped;
}

void TProjectFile::keepUnreadSections(const TIniFile& ini, bool append) {
    for (const VString& name : ini.sectionNames()) {
        // Leftover preset sections are reported as not loaded and left out here, so the next save
        // drops them; the route section is skipped only when a router read it.
        if (name == kProjectSection || isPresetSection(name) ||
            (router_ && name == MIDIRouter::kSection))
            continue;
        // When appending, a section already kept from the current project wins over a section of
        // the same name in the appended file.
        if (append && keptSections_.count(name))
            continue;
        Vorn::VStringList lines;
        ini.getSectionLines(name, lines);
        keptSections_[name] = lines;
    }
}

int TProjectFile::loadFromFile(const VString& fileName, Vorn::ErrorMessageCallback* errors,
                               bool append) {
    TIniFile ini(fileName, files_);
    if (!ini.load()) {
        // A file that fails to load but looks like XML or JSON gets the incompatible-format
        // message instead of the read error.
        if (ini.isXml() || ini.isJson())
            throw Vorn::VException(kIncompatibleFormat);
        throw Vorn::VException(VString(kReadFailed) + fileName);
    }
    if (errors) {
        for (const VString& problem : ini.loadProblems())
            errors->message(1, "Project file " + problem + ".");
    }
    return loadFromIni(ini, fileName, errors, append);
}

bool TProjectFile::saveToFile(const VString& fileName, Vorn::ErrorMessageCallback* errors) {
    // Any VException, from saveToIni or from a failed write, becomes a false return with its
    // message sent at level 0.
    try {
        TIniFile ini(fileName, files_);
        saveToIni(ini);
        if (!ini.save())
            throw Vorn::VException(kSaveFailed);
        // The file name and the modified flag change only after the write has succeeded.
        properties_.fileName = fileName;
        project_.setModified(false);
        return true;
    } catch (const Vorn::VException& e) {
        if (errors)
            errors->message(0, e.what());
        return false;
    }
}

} // namespace Tr
