#include "oversampler.h"

#include <cstring>

namespace vorlix_oversampling {

// The stages of factors 2, 4 and 8 (not yet built).
struct Oversampler::Cascade {};

namespace {

bool isOffered(int factor) { return factor == 1 || factor == 2 || factor == 4 || factor == 8; }

}  // namespace

Oversampler::~Oversampler() { release(); }

void Oversampler::release() noexcept {
    delete cascade_;
    cascade_ = nullptr;
    factor_ = 0;
    maxFrames_ = 0;
}

bool Oversampler::prepare(int factor, uint32_t maxFrames) noexcept {
    release();
    if (!isOffered(factor) || maxFrames == 0 || factor != 1) return false;
    factor_ = factor;
    maxFrames_ = maxFrames;
    return true;
}

int Oversampler::factor() const noexcept { return factor_; }

uint32_t Oversampler::maxFrames() const noexcept { return maxFrames_; }

uint32_t Oversampler::latency() const noexcept { return latencyOf(factor_); }

uint32_t Oversampler::latencyOf(int factor) noexcept {
    switch (factor) {
        case 2: return 39;
        case 4: return 45;
        case 8: return 47;
        default: return 0;
    }
}

void Oversampler::reset() noexcept {}

void Oversampler::up(const float* in, float* high, uint32_t frames) noexcept {
    if (factor_ == 0 || frames == 0 || frames > maxFrames_) return;
    std::memcpy(high, in, frames * sizeof(float));
}

void Oversampler::down(const float* high, float* out, uint32_t frames) noexcept {
    if (factor_ == 0 || frames == 0 || frames > maxFrames_) return;
    std::memcpy(out, high, frames * sizeof(float));
}

}  // namespace vorlix_oversampling
