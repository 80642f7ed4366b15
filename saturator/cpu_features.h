// What the processor and the operating system let the kernel use.
#pragma once

namespace vorlix {

// SSE2: always on x86-64; asked of the processor on 32-bit x86.
bool cpuHasSse2();

// AVX2 on the processor, and YMM state saved by the operating system on a
// thread switch (XGETBV). False on every processor that is not x86.
bool cpuHasAvx2();

}  // namespace vorlix
