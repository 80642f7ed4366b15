// Broken: opening turns on flush-to-zero and denormals-are-zero and leaves
// them on, changing the host's own arithmetic from then on.
#include <xmmintrin.h>

#include "broken_entry_points.h"
#include "module.h"

namespace {

class FlushingModule : public vorlix::Module {
public:
    using Module::Module;

    void open() override {
        Module::open();
        _mm_setcsr(_mm_getcsr() | 0x8040u);
    }
};

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(FlushingModule)
