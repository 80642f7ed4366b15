/*
 * Puts every kernel behind one plain function signature, so that tests can loop over a list of
 * them and call each the same way.
 */
#include "kernel_bodies.h"

#include "module.h"

namespace vorlix::test {

namespace {

// The module's processing routine over one block, as a host calls it: the
// shipped kernel, with its choice by count.
void runShipped(const float* signal, float* output, int32_t count, float threshold) {
    // Built anew for each call, so worker threads calling this at once share no instance.
    Module module(nullptr, 0);
    module.signalBuffer = const_cast<float*>(signal);
    module.outputBuffer = output;
    // Points at this call's own parameter, which outlives the local module.
    module.threshBuffer = &threshold;
    processSaturate(module.instanceRecord()->object, 0, count);
}

// The body is a template argument because a plain function pointer has no room to carry it.
template <KernelBody body>
void runBody(const float* signal, float* output, int32_t count, float threshold) {
    saturateSpanWith(body, signal, output, count, threshold);
}

}  // namespace

std::vector<KernelUnderTest> kernelsUnderTest() {
    std::vector<KernelUnderTest> kernels;
    // Listed unconditionally, and with a minimum of 1, so it also gets the shortest calls.
    kernels.push_back({std::string("shipped (") + kernelBodyName(shippedKernelBody()) + ")", runShipped, 1});
    const struct {
        KernelBody body;
        void (*run)(const float*, float*, int32_t, float);
    } bodies[] = {{KernelBody::Scalar, runBody<KernelBody::Scalar>},
                  {KernelBody::Sse2, runBody<KernelBody::Sse2>},
                  {KernelBody::Avx2, runBody<KernelBody::Avx2>}};
    for (const auto& b : bodies) {
        if (kernelBodyAvailable(b.body)) kernels.push_back({kernelBodyName(b.body), b.run, fewestSamplesOf(b.body)});
    }
    return kernels;
}

}  // namespace vorlix::test
