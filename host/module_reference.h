// What the module qz:Vorlix says about itself, as a host expects it: written
// here independently of the library, for the validator and the tests.
#pragma once

namespace vorlix_host {

// Its name and id, one text.
constexpr char kVorlixModuleName[] = "qz:Vorlix";

// The first five lines of its about text; the last two, the author's web
// and e-mail addresses, follow.
constexpr char kVorlixAboutStart[] = "qz:Vorlix\n\nParabolic saturation.\nBased on the prefab Vorlix.se1.\n\n";

}  // namespace vorlix_host
