/*
 * Works out where the settings file lives. On the first run of a version that keeps it in the
 * user's configuration folder, it brings over the file an older version left beside the
 * executable. settingsFilePath and legacySettingsFilePath only build names; locateSettingsFile
 * checks the file system, creates the folder and copies.
 */
#include "project/SettingsLocation.h"

#include "foundation/ErrorMessages.h"
#include "project/TSettingsFile.h"

namespace Tr {
namespace {

using Vorn::VString;

const char* const kExtension = ".crvs";

VString executableName(const Platform::UserFolders& folders) {
    VString path(folders.executablePath);
    return path.substring(path.lastIndexOf('/') + 1);
}

VString folderOf(const VString& path) {
    return path.substring(0, path.lastIndexOf('/') + 1);
}

} // namespace

VString settingsFilePath(const Platform::UserFolders& folders, const VString& buildSuffix) {
    VString base = executableName(folders).stripExtension();
    // A fixed default name stands in when the executable name is unknown or has no stem.
    if (base.isEmpty())
        base = "corvane";
    // The suffix is added only when the base does not already hold it, ignoring case. A base
    // containing a space gets a space first: "My Tool" with "Beta" gives "My Tool Beta", while
    // "tool" gives "toolBeta".
    if (!buildSuffix.isEmpty() && base.indexOf(buildSuffix, 0, true) < 0) {
        if (base.indexOf(' ') >= 0)
            base += ' ';
        base += buildSuffix;
    }
    VString folder(folders.configHome);
    if (folder.isEmpty()) // no home at all: beside the program, as earlier versions kept it
        return folderOf(VString(folders.executablePath)) + base + kExtension;
    // Ensures exactly one '/' before the subfolder when the configuration folder lacks a trailing
    // one.
    if (folder.charAt(folder.length() - 1) != '/')
        folder += '/';
    return folder + "corvane/" + base + kExtension;
}

VString legacySettingsFilePath(const Platform::UserFolders& folders) {
    VString name = executableName(folders);
    if (name.isEmpty())
        return VString();
    return folderOf(VString(folders.executablePath)) + name.stripExtension() + kExtension;
}

VString locateSettingsFile(Platform::FileSystem& files, const Platform::UserFolders& folders,
                           const VString& buildSuffix, const VString& productName) {
    const VString current = settingsFilePath(folders, buildSuffix);
    const VString legacy = legacySettingsFilePath(folders);
    // An existing current file always wins. The legacy file is used only when the current file is
    // missing and the legacy one exists.
    if (files.isFile(current.c_str()) || legacy.isEmpty() || !files.isFile(legacy.c_str()))
        return current;
    files.createDirectories(folderOf(current).c_str());
    if (TSettingsFile(files).copyFile(legacy, current)) {
        Vorn::reportInfo("importing settings from older version of %s", productName.c_str());
        return current;
    }
    Vorn::reportError("cannot import legacy settings file.");
    // The copy failed, so the old file beside the executable is used where it is.
    return legacy;
}

} // namespace Tr
