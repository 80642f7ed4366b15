// The floor under any exact body on x86: each sample widened to double and
// narrowed back, four at a time in AVX2 registers, with nothing in between.
// Not a kernel (it copies), only a measure of what the conversions cost.
#pragma once

#include <cstdint>

namespace bench {

void conversionFloorAvx2(const float* signal, float* output, int32_t count, float threshold);

}  // namespace bench
