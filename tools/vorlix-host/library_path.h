// Which module library a subcommand loads: --lib PATH, or else the one built
// beside the tool.
#pragma once

#include <string>

#include "module_library.h"
#include "options.h"

namespace vorlix_tool {

// The directory holding the running executable, without a trailing slash.
std::string executableDirectory();

// The library next to the executable, else in ../plugin/ from it (the
// build tree's layout), else where it is installed; the first candidate
// when none exists.
std::string defaultLibraryPath();

// The library a command loads: --lib, where a name with no slash is the file
// of that name in the current folder when there is one (the system's loader
// would look only in its search path), or else the default. An empty --lib
// is a UsageError.
std::string libraryPath(const Options& options);

// Loads libraryPath(); throws ToolError with the loader's reason.
void loadLibrary(const Options& options, vorlix_host::ModuleLibrary& library);

}  // namespace vorlix_tool
