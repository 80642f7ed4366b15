// The static texts the host reads from getModuleProperties.
#pragma once

namespace vorlix {

extern const char kModuleId[];     // both the display name and the identifier
extern const char kAboutText[];    // seven lines, no final line feed

}  // namespace vorlix
