// Broken: a forwarded event never returns.
#include "broken_entry_points.h"
#include "module.h"

namespace {

class StuckModule : public vorlix::Module {
public:
    using Module::Module;

    void onEventType2(intptr_t, int32_t, uint16_t) override {
        for (volatile bool stuck = true; stuck;) {
        }
    }
};

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(StuckModule)
