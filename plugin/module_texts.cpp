/*
 * Defines the texts as static arrays, so pointers to them outlive every module instance.
 */
#include "module_texts.h"

namespace vorlix {

const char kModuleId[] = "qz:Vorlix";

const char kAboutText[] =
    "qz:Vorlix\n"
    "\n"
    "Parabolic saturation.\n"
    "Based on the prefab Vorlix.se1.\n"
    "\n"
    "https://vorlix.example\n"
    "vorlix@example.org";

}  // namespace vorlix
