#include "oversampler.h"

#include <cstring>
#include <new>

#include "halfband_bodies.h"

namespace vorlix_oversampling {

namespace {

// The base-rate frames of one pass through the cascade: a long block goes
// through in such pieces, so that every stage's lines stay in the first
// level cache and their size does not grow with the host's block.
constexpr uint32_t kPieceFrames = 256;
constexpr uint32_t kLongestLine = kLongestHistory + (kPieceFrames << (kStages - 1));

constexpr uint32_t kHistory[kStages] = {Stage1::kHistory, Stage2::kHistory, Stage3::kHistory};
constexpr uint32_t kSideTaps[kStages] = {Stage1::K, Stage2::K, Stage3::K};

constexpr int stagesOf(int factor) { return factor == 8 ? 3 : factor == 4 ? 2 : factor == 2 ? 1 : 0; }

// Where a stage's down pass takes its output from, one sample of the high
// rate later than the plain halfband's phase: the side taps then meet the
// second sample of each input pair, the centre tap the first. That takes
// one high-rate sample off the stage's delay, which makes each factor's
// whole delay a whole number of base-rate samples: with K taps a side, a
// stage's way up and down is 2(2K-1) samples of its high rate (minus one
// where it is late), and stage s's high rate is 2^s fs.
//   factor 2: 70/2                    = 35
//   factor 4: 69/2 (late) + 22/4       = 40
//   factor 8: 70/2 + 21/4 (late) + 14/8 = 42
constexpr bool lateStage(int factor, int stage) { return (factor == 4 && stage == 0) || (factor == 8 && stage == 1); }

// The delay of `factor` in samples of its highest rate, from the design.
constexpr uint32_t highRateDelay(int factor) {
    uint32_t delay = 0;
    const int stages = stagesOf(factor);
    for (int s = 0; s < stages; ++s) {
        const uint32_t stageDelay = 2 * kHistory[s] - (lateStage(factor, s) ? 1 : 0);  // in samples of 2^(s+1) fs
        delay += stageDelay << (stages - 1 - s);
    }
    return delay;
}

static_assert(highRateDelay(2) % 2 == 0 && highRateDelay(4) % 4 == 0 && highRateDelay(8) % 8 == 0,
              "each factor's delay is a whole number of base-rate samples");
static_assert(highRateDelay(4) / 4 <= 48, "factor 4 keeps within 48 samples of latency");

// After a pass the line's last kHistory samples become the history.
void keepHistory(float* line, uint32_t history, uint32_t consumed) {
    std::memmove(line, line + consumed, history * sizeof(float));
}

}  // namespace

// Each stage's delay lines: the up pass's input, and the down pass's two
// phases. `between` holds a down pass's output on its way to the next
// stage down.
struct Oversampler::Cascade {
    float up[kStages][kLongestLine];
    float side[kStages][kLongestLine];
    float centre[kStages][kLongestLine];
    float between[kPieceFrames << (kStages - 1)];

    void clear() {
        for (int s = 0; s < kStages; ++s) {
            std::memset(up[s], 0, kHistory[s] * sizeof(float));
            std::memset(side[s], 0, kHistory[s] * sizeof(float));
            std::memset(centre[s], 0, kHistory[s] * sizeof(float));
        }
    }
};

Oversampler::~Oversampler() { release(); }

void Oversampler::release() noexcept {
    delete cascade_;
    cascade_ = nullptr;
    factor_ = 0;
    maxFrames_ = 0;
}

bool Oversampler::prepare(int factor, uint32_t maxFrames) noexcept {
    release();
    const bool offered = factor == 1 || stagesOf(factor) != 0;
    if (!offered || maxFrames == 0) return false;
    if (factor != 1) {
        cascade_ = new (std::nothrow) Cascade;
        if (cascade_ == nullptr) return false;
        cascade_->clear();
    }
    factor_ = factor;
    maxFrames_ = maxFrames;
    return true;
}

int Oversampler::factor() const noexcept { return factor_; }

uint32_t Oversampler::maxFrames() const noexcept { return maxFrames_; }

uint32_t Oversampler::latency() const noexcept { return latencyOf(factor_); }

uint32_t Oversampler::latencyOf(int factor) noexcept {
    const int stages = stagesOf(factor);
    return stages == 0 ? 0 : highRateDelay(factor) >> stages;
}

void Oversampler::reset() noexcept {
    if (cascade_ != nullptr) cascade_->clear();
}

void Oversampler::up(const float* in, float* high, uint32_t frames) noexcept {
    if (factor_ == 0 || frames > maxFrames_) return;
    if (cascade_ == nullptr) {
        std::memcpy(high, in, frames * sizeof(float));
        return;
    }
    const HalfbandRuns& runs = chosenHalfbandRuns();
    const int stages = stagesOf(factor_);
    for (uint32_t done = 0; done < frames; done += kPieceFrames) {
        const uint32_t piece = frames - done < kPieceFrames ? frames - done : kPieceFrames;
        runs.take(cascade_->up[0] + kHistory[0], in + done, piece);
        for (int s = 0; s < stages; ++s) {
            const uint32_t inputs = piece << s;
            float* to = s + 1 == stages ? high + done * static_cast<uint32_t>(factor_)
                                        : cascade_->up[s + 1] + kHistory[s + 1];
            runs.up[s](cascade_->up[s], to, inputs);
            keepHistory(cascade_->up[s], kHistory[s], inputs);
        }
    }
}

void Oversampler::down(const float* high, float* out, uint32_t frames) noexcept {
    if (factor_ == 0 || frames > maxFrames_) return;
    if (cascade_ == nullptr) {
        std::memcpy(out, high, frames * sizeof(float));
        return;
    }
    const HalfbandRuns& runs = chosenHalfbandRuns();
    const int stages = stagesOf(factor_);
    for (uint32_t done = 0; done < frames; done += kPieceFrames) {
        const uint32_t piece = frames - done < kPieceFrames ? frames - done : kPieceFrames;
        const float* from = high + done * static_cast<uint32_t>(factor_);
        for (int s = stages - 1; s >= 0; --s) {
            const uint32_t outputs = piece << s;
            const bool late = lateStage(factor_, s);
            // Pairs of the input to the two lines: the second of each to
            // the side taps where the stage is late, else the first.
            float* side = cascade_->side[s] + kHistory[s];
            float* centreLine = cascade_->centre[s] + kHistory[s];
            runs.split(late ? centreLine : side, late ? side : centreLine, from, outputs);
            // The centre tap meets the other phase K samples before the
            // newest pair (K - 1 where late).
            const float* centre = cascade_->centre[s] + kHistory[s] - kSideTaps[s] + (late ? 1 : 0);
            float* to = s == 0 ? out + done : cascade_->between;
            runs.down[s](cascade_->side[s], centre, to, outputs);
            keepHistory(cascade_->side[s], kHistory[s], outputs);
            keepHistory(cascade_->centre[s], kHistory[s], outputs);
            from = cascade_->between;
        }
    }
}

}  // namespace vorlix_oversampling
