// The binary of the bundle vorlix-cv.lv2, apart from vorlix.lv2 so that a
// host that cannot connect CV ports never meets the plug-in unless the user
// installed it: lv2_descriptor lists the CV plug-in alone. It has the mono
// plug-in's ports; only its .ttl differs.
#include "lv2_callbacks.h"

namespace vorlix_lv2 {
namespace {

const LV2_Descriptor kDescriptors[] = {
    descriptor<1>(VORLIX_LV2_URI_CV),
};

}  // namespace
}  // namespace vorlix_lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return vorlix_lv2::listed(vorlix_lv2::kDescriptors, index);
}
