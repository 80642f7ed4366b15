// Broken: the library never finishes loading: a static constructor waits
// for ever.
#include "broken_entry_points.h"
#include "module.h"

namespace {

struct StuckWhileLoading {
    StuckWhileLoading() {
        for (volatile bool stuck = true; stuck;) {
        }
    }
} stuckWhileLoading;

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(vorlix::Module)
