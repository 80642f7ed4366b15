// Broken: EVENT_RUN_ROUTINE runs the routine on the instance record instead
// of the module object, whichever way it passes it.
#include "broken_entry_points.h"
#include "module.h"

namespace {

class RecordRoutineModule : public vorlix::Module {
public:
    using Module::Module;

    void onEvent(vorlix::HostEvent* event) override {
        if (event->type != vorlix::EVENT_RUN_ROUTINE || event->target == 0) {
            Module::onEvent(event);
            return;
        }
        void* record = instanceRecord();
#if defined(__i386__)
        // The record both in ECX and as the stack argument, so neither way
        // of receiving the object finds it by chance.
        asm volatile(
            "pushl %1\n\t"
            "movl  %1, %%ecx\n\t"
            "call  *%0\n\t"
            "addl  $4, %%esp"
            :
            : "r"(event->target), "r"(record)
            : "eax", "ecx", "edx", "memory", "cc");
#else
        reinterpret_cast<void (*)(void*)>(event->target)(record);
#endif
    }
};

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(RecordRoutineModule)
