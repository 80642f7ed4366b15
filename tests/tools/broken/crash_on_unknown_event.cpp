// Broken: an event of a type outside the contract crashes the module.
#include "broken_entry_points.h"
#include "module.h"

namespace {

class FragileModule : public vorlix::Module {
public:
    using Module::Module;

    void onEvent(vorlix::HostEvent* event) override {
        const int32_t type = event->type;
        if (type != vorlix::EVENT_PIN_STATE && type != vorlix::EVENT_FORWARD && type != vorlix::EVENT_RUN_ROUTINE)
            __builtin_trap();
        Module::onEvent(event);
    }
};

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(FragileModule)
