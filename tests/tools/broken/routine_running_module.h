// The saturator with EVENT_RUN_ROUTINE served by `runRoutine(target, module)`
// and every other event as usual.
#pragma once

#include <cstdint>

#include "module.h"

namespace broken {

template <void (*runRoutine)(intptr_t target, vorlix::Module& module)>
class RoutineRunningModule : public vorlix::Module {
public:
    using Module::Module;

    void onEvent(vorlix::HostEvent* event) override {
        if (event->type != vorlix::EVENT_RUN_ROUTINE || event->target == 0) {
            Module::onEvent(event);
            return;
        }
        runRoutine(event->target, *this);
    }
};

}  // namespace broken
