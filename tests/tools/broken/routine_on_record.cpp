// Broken: EVENT_RUN_ROUTINE runs the routine on the instance record instead
// of the module object, whichever way it passes it.
#include "broken_entry_points.h"
#include "routine_running_module.h"

namespace {

void runOnRecord(intptr_t target, vorlix::Module& module) {
    void* record = module.instanceRecord();
#if defined(__i386__)
    // The record both in ECX and as the stack argument, so neither way of
    // receiving the object finds it by chance.
    asm volatile(
        "pushl %1\n\t"
        "movl  %1, %%ecx\n\t"
        "call  *%0\n\t"
        "addl  $4, %%esp"
        :
        : "r"(target), "r"(record)
        : "eax", "ecx", "edx", "memory", "cc");
#else
    reinterpret_cast<void (*)(void*)>(target)(record);
#endif
}

using RecordRoutineModule = broken::RoutineRunningModule<runOnRecord>;

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(RecordRoutineModule)
