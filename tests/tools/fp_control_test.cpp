// The validator's reading, writing and naming of the floating-point control
// state: what a failure line says must be what changed.
#include <gtest/gtest.h>

#include "fp_control.h"

namespace vorlix_tool {
namespace {

struct Change {
    FpControl before, after;
    const char* text;
};

TEST(FpControl, NamesEveryChangedBitAndField) {
    const Change changes[] = {
        {{0x1F80, 0x037F}, {0x9FC0, 0x037F}, "MXCSR 0x1F80 -> 0x9FC0 (FZ set, DAZ set)"},
        {{0x9FC0, 0x037F}, {0x1F80, 0x037F}, "MXCSR 0x9FC0 -> 0x1F80 (FZ cleared, DAZ cleared)"},
        {{0x1F80, 0x037F}, {0x7F80, 0x037F}, "MXCSR 0x1F80 -> 0x7F80 (rounding nearest -> toward zero)"},
        {{0x1F80, 0x037F}, {0x1F00, 0x037F}, "MXCSR 0x1F80 -> 0x1F00 (IM cleared)"},
        {{0x1F80, 0x037F}, {0x1F80, 0x027F}, "x87 control word 0x037F -> 0x027F (precision 64-bit -> 53-bit)"},
        {{0x1F80, 0x037F}, {0x1F80, 0x077F}, "x87 control word 0x037F -> 0x077F (rounding nearest -> down)"},
        {{0x1F80, 0x037F},
         {0x1FC0, 0x035F},
         "MXCSR 0x1F80 -> 0x1FC0 (DAZ set) and x87 control word 0x037F -> 0x035F (PM cleared)"},
        {{0x1F80, 0x037F}, {0x1F80, 0x037F}, ""},
    };
    for (const Change& c : changes) EXPECT_EQ(describeFpChange(c.before, c.after), c.text) << c.text;
}

#if defined(__i386__) || defined(__x86_64__)
// Setting the control bits leaves the sticky flags alone, and reading
// ignores them: arithmetic that raises a flag is no change.
TEST(FpControl, WritesControlBitsAndIgnoresStickyFlags) {
    const FpControl normal = readFpControl();
    FpControl changed = normal;
    changed.mxcsr |= kMxcsrFlushToZero;
    changed.x87 ^= kX87PrecisionLow;
    writeFpControl(changed);
    EXPECT_EQ(readFpControl(), changed);
    volatile float zero = 0.0f;
    volatile float quotient = 1.0f / zero;  // raises divide-by-zero
    (void)quotient;
    EXPECT_EQ(readFpControl(), changed);
    writeFpControl(normal);
    EXPECT_EQ(readFpControl(), normal);
}
#endif

}  // namespace
}  // namespace vorlix_tool
