// Running an EVENT_RUN_ROUTINE target: a parameterless operation of the
// module's class, which the host may have compiled as a plain function or
// as a member operation.
#pragma once

namespace vorlix {

class SEModule_base;

// A parameterless operation run on the module by EVENT_RUN_ROUTINE; the
// event's target carries its entry.
using ModuleRoutine = void (*)(SEModule_base* module);

void runModuleRoutine(ModuleRoutine routine, SEModule_base* module);

}  // namespace vorlix
