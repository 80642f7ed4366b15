// What the processor and the operating system let the kernel and the
// oversampler use.
#pragma once

namespace vorlix {

// AVX2 on the processor, and YMM state saved by the operating system on a
// thread switch (XGETBV). False on every processor that is not x86.
bool cpuHasAvx2();

}  // namespace vorlix
