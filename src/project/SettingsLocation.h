#pragma once

#include "foundation/VString.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

namespace Tr {

// Where the settings file lies: in the "corvane" folder of the user's configuration folder,
// named after the executable, with the build suffix (a short word fixed at build time, empty
// in the default build) appended unless the name already holds it, and the extension ".crvs".
Vorn::VString settingsFilePath(const Platform::UserFolders& folders,
                               const Vorn::VString& buildSuffix);

// The file that earlier versions used: next to the executable, named exactly like it, with
// ".crvs". Empty when the executable is unknown.
Vorn::VString legacySettingsFilePath(const Platform::UserFolders& folders);

// The settings file name to use. When the file does not exist yet but the legacy one does, the
// legacy one is copied to it ("importing settings from older version of " + productName as
// information), or used directly when copying fails ("cannot import legacy settings file." as
// an error).
Vorn::VString locateSettingsFile(Platform::FileSystem& files, const Platform::UserFolders& folders,
                                 const Vorn::VString& buildSuffix,
                                 const Vorn::VString& productName);

} // namespace Tr
