// The names a module library file exports, read from the file itself as a
// loader would see them, so a host can show or check a library's boundary
// without trusting the library's own answers.
#pragma once

#include <string>
#include <vector>

namespace vorlix_host {

// Defined, visible function and data names in the library's export table,
// sorted. False with `error` set when the file cannot be read or is not a
// shared library this host understands (ELF on Linux, PE on Windows).
bool readExportedNames(const std::string& path, std::vector<std::string>& names, std::string& error);

}  // namespace vorlix_host
