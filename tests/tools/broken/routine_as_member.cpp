// Not broken: EVENT_RUN_ROUTINE runs the routine as a member operation of the
// module's class. On 32-bit x86 the object travels in ECX and nothing is
// pushed; elsewhere a member operation receives it as its first argument,
// as a plain function does.
#include "broken_entry_points.h"
#include "routine_running_module.h"

namespace {

#if defined(__i386__)
using MemberRoutine = void(__attribute__((thiscall)) *)(void* self);
#else
using MemberRoutine = void (*)(void* self);
#endif

void runAsMember(intptr_t target, vorlix::Module& module) { reinterpret_cast<MemberRoutine>(target)(&module); }

using MemberRoutineModule = broken::RoutineRunningModule<runAsMember>;

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(MemberRoutineModule)
