// The binary of the bundle vorlix.lv2: lv2_descriptor, its one exported
// symbol, lists the mono and the stereo plug-in. The URIs come from
// lv2/CMakeLists.txt, which writes the same ones into the .ttl files.
#include "lv2_callbacks.h"

namespace vorlix_lv2 {
namespace {

const LV2_Descriptor kDescriptors[] = {
    descriptor<1>(VORLIX_LV2_URI_MONO),
    descriptor<2>(VORLIX_LV2_URI_STEREO),
};

}  // namespace
}  // namespace vorlix_lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return vorlix_lv2::listed(vorlix_lv2::kDescriptors, index);
}
