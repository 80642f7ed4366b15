// The kernels under test: the shipped one (the module's processing routine)
// and each body this machine runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sample_reference.h"
#include "saturate_kernel.h"

namespace vorlix::test {

struct KernelUnderTest {
    std::string name;
    void (*run)(const float* signal, float* output, int32_t count, float threshold);
    int32_t fewest;  // the fewest samples it takes
};

std::vector<KernelUnderTest> kernelsUnderTest();


using vorlix_host::bitsOf;
using vorlix_host::floatOf;
using vorlix_host::sameSample;
using vorlix_host::sameWrittenSample;

}  // namespace vorlix::test
