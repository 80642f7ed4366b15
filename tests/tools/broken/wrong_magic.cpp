// Broken: the record's magic word is off by one bit.
#include "broken_entry_points.h"
#include "module.h"

namespace {

class WrongMagicModule : public vorlix::Module {
public:
    WrongMagicModule(vorlix::HostCallback callback, intptr_t hostValue) : Module(callback, hostValue) {
        instanceRecord()->magic ^= 1u;
    }
};

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(WrongMagicModule)
