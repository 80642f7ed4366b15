#include "module_routine.h"

namespace vorlix {

#if defined(__i386__)

// The object goes both on the stack and in ECX: a routine compiled as a
// plain function reads its argument from the stack, one compiled as a
// member operation reads its object from ECX and, having no arguments,
// removes nothing from the stack. Either way this caller restores its own
// stack, and the call clobbers what a C call may.
void runModuleRoutine(ModuleRoutine routine, SEModule_base* module) {
    asm volatile(
        "pushl %%ecx\n\t"
        "call *%[routine]\n\t"
        "addl $4, %%esp"
        : "+c"(module)
        : [routine] "r"(routine)
        : "eax", "edx", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
          "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

#else

// Elsewhere a member operation receives its object as a plain function
// receives its first argument.
void runModuleRoutine(ModuleRoutine routine, SEModule_base* module) { routine(module); }

#endif

}  // namespace vorlix
