// Broken: the library crashes while it is being loaded, in a static
// constructor, before any entry point is called.
#include "broken_entry_points.h"
#include "module.h"

namespace {

struct CrashWhileLoading {
    CrashWhileLoading() { __builtin_trap(); }
} crashWhileLoading;

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(vorlix::Module)
