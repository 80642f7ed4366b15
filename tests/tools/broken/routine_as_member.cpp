// Not broken: EVENT_RUN_ROUTINE runs the routine as a member operation of the
// module's class. On 32-bit x86 the object travels in ECX and nothing is
// pushed; elsewhere a member operation receives it as its first argument,
// as a plain function does.
#include "broken_entry_points.h"
#include "module.h"

namespace {

#if defined(__i386__)
using MemberRoutine = void(__attribute__((thiscall)) *)(void* self);
#else
using MemberRoutine = void (*)(void* self);
#endif

class MemberRoutineModule : public vorlix::Module {
public:
    using Module::Module;

    void onEvent(vorlix::HostEvent* event) override {
        if (event->type != vorlix::EVENT_RUN_ROUTINE || event->target == 0) {
            Module::onEvent(event);
            return;
        }
        reinterpret_cast<MemberRoutine>(event->target)(this);
    }
};

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(MemberRoutineModule)
