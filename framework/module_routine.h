// Running an EVENT_RUN_ROUTINE target: a parameterless operation of the
// module's class, which the host may have compiled as a plain function or
// as a member operation.
#pragma once

#include "se_module_base.h"

namespace vorlix {

void runModuleRoutine(ModuleRoutine routine, SEModule_base* module);

}  // namespace vorlix
