#include "kernel_bodies.h"

namespace vorlix::test {

namespace {

template <KernelBody body>
void runBody(const float* signal, float* output, int32_t count, float threshold) {
    saturateSpanWith(body, signal, output, count, threshold);
}

}  // namespace

std::vector<KernelUnderTest> kernelsUnderTest() {
    std::vector<KernelUnderTest> kernels;
    kernels.push_back({std::string("shipped (") + kernelBodyName(shippedKernelBody()) + ")",
                       [](const float* signal, float* output, int32_t count, float threshold) {
                           saturateSpan(signal, output, count, threshold);
                       }});
    const struct {
        KernelBody body;
        void (*run)(const float*, float*, int32_t, float);
    } bodies[] = {{KernelBody::Scalar, runBody<KernelBody::Scalar>},
                  {KernelBody::Sse2, runBody<KernelBody::Sse2>},
                  {KernelBody::Avx2, runBody<KernelBody::Avx2>}};
    for (const auto& b : bodies) {
        if (kernelBodyAvailable(b.body)) kernels.push_back({kernelBodyName(b.body), b.run});
    }
    return kernels;
}

}  // namespace vorlix::test
