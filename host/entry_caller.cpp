/*
 * Gives EntryCaller its destructor and the one shared default caller.
 */
#include "entry_caller.h"

namespace vorlix_host {

EntryCaller::~EntryCaller() = default;

EntryCaller& EntryCaller::plain() {
    // Built on the first call, then reused.
    static EntryCaller caller;
    return caller;
}

}  // namespace vorlix_host
