#pragma once
// Where the viewer finds and keeps its files: the program folder (the running executable's),
// the options file, the scratch folder for rebuilt card recordings, the user's folders.

#include <string>
#include <vector>

namespace kx {

// The folder of the running executable, without a trailing slash; empty when unknown.
std::string ProgramFolder();

// Where an installed program keeps its data (language tables, map page): the data folder
// beside the executable's bin folder (<prefix>/share/kx480-viewer, so that a program installed
// or unpacked under any prefix finds its own), else the folder the build was configured for.
std::string InstalledDataFolder();

// The folder that holds `entry` ("lang/English.lng", "map/map.htm"): the program folder when
// the entry is there (portable use and the build tree), else the installed data folder when it
// is there; empty when neither holds it.
std::string DataFolderWith(const std::string& entry);

// The folders the tool's modules are looked for in, in order: the program folder, then the
// installed module folder (<prefix>/lib/.../kx480-viewer beside the bin folder, then the one the
// build was configured for).
std::vector<std::string> ModuleFolders();

// <program folder>/config/option.ini when that "config" folder exists (portable use and the
// build tree); otherwise option.ini in the user's configuration folder, which is created.
// Empty when neither can be had.
std::string OptionsPath();

// <program folder>/temp when it can be written there, else the user's cache folder + /temp.
// The folder is not created here: it is made when a card recording is first copied.
std::string TempFolder();

// The user's documents folder followed by "/CAM_CAPTURE", created each time this runs.
// Empty when no documents folder is known.
std::string DefaultCaptureFolder();

// $XDG_CONFIG_HOME/kx480-viewer and $XDG_CACHE_HOME/kx480-viewer (with the usual fallbacks
// under the home folder); empty when there is no home folder.
std::string UserConfigFolder();
std::string UserCacheFolder();

// The user's documents folder as the desktop names it (xdg user-dirs), else ~/Documents.
std::string DocumentsFolder();

}  // namespace kx
