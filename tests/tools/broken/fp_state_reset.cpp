// Broken: opening puts the SSE control register back to its power-on
// default, so a host that computes with flush-to-zero and denormals-are-zero
// on loses them.
#include <xmmintrin.h>

#include "broken_entry_points.h"
#include "module.h"

namespace {

class ResettingModule : public vorlix::Module {
public:
    using Module::Module;

    void open() override {
        Module::open();
        _mm_setcsr(0x1F80u);
    }
};

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(ResettingModule)
