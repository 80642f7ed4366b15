// The threshold samples of successive blocks: one value, or a mono file read
// along with the input, whose last sample holds past its end. Every sample
// from the file must be a finite number: a NaN or an infinity as threshold
// turns the output into full-scale DC or a square wave.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio_reader.h"

namespace vorlix_tool {

class ThresholdStream {
public:
    explicit ThresholdStream(float value) : value_(value) {}
    // Opens the file; throws ToolError when it is not mono at `rate`, holds
    // no sample or begins with one that is not finite.
    ThresholdStream(const std::string& path, int rate);

    // The next `count` threshold samples. Throws ToolError at a sample that
    // is not finite.
    void next(int32_t count, std::vector<float>& block);

private:
    void check(const float* samples, int64_t count);

    float value_ = 0.0f;
    std::unique_ptr<AudioReader> file_;
    bool ended_ = false;
    bool firstPending_ = false;
    int64_t position_ = 0;
};

}  // namespace vorlix_tool
