// Broken: the library chatters on standard output while it is loaded.
#include <cstdio>

#include "broken_entry_points.h"
#include "module.h"

namespace {

struct ChatterWhileLoading {
    ChatterWhileLoading() {
        for (int line = 1; line <= 33; ++line) std::printf("loading, step %d\n", line);
        std::fflush(stdout);
    }
} chatterWhileLoading;

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(vorlix::Module)
