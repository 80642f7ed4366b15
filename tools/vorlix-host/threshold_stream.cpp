/*
 * Fills each block from a constant or from a file through the same next(). The file constructor
 * reads one sample ahead, and next() delivers it first. After that value_ holds the last sample
 * delivered, which pads blocks once the file has ended.
 */
#include "threshold_stream.h"

#include <cmath>
#include <cstdio>

#include "errors.h"

namespace vorlix_tool {

ThresholdStream::ThresholdStream(const std::string& path, int rate) : file_(std::make_unique<AudioReader>(path)) {
    if (file_->channels() != 1)
        throw ToolError("threshold file " + path + " has " + std::to_string(file_->channels()) +
                        " channels; it must be mono");
    if (file_->rate() != rate)
        throw ToolError("threshold file " + path + " runs at " + std::to_string(file_->rate()) + " Hz, the input at " +
                        std::to_string(rate) + " Hz");
    // Reading here makes an empty file fail at opening and gives value_ something to hold.
    if (file_->read(&value_, 1) != 1) throw ToolError("threshold file " + path + " holds no samples");
    check(&value_, 1);
    firstPending_ = true;
}

void ThresholdStream::check(const float* samples, int64_t count) {
    // position_ runs on across calls, so the error names the frame in the file, not in the block.
    for (int64_t k = 0; k < count; ++k, ++position_) {
        if (std::isfinite(samples[k])) continue;
        char value[16];
        std::snprintf(value, sizeof value, "%g", static_cast<double>(samples[k]));
        throw ToolError("threshold file " + file_->path() + " holds " + value + " at frame " +
                        std::to_string(position_) + "; every threshold must be a finite number");
    }
}

void ThresholdStream::next(int32_t count, std::vector<float>& block) {
    block.resize(static_cast<size_t>(count));
    int64_t got = 0;
    if (firstPending_ && count > 0) {  // read when the file was opened
        block[0] = value_;
        firstPending_ = false;
        got = 1;
    }
    if (file_ && !ended_ && got < count) {
        const int64_t more = file_->read(block.data() + got, count - got);
        check(block.data() + got, more);
        got += more;
        // A short read marks the end, and later blocks read no more.
        if (got < count) ended_ = true;
    }
    // With 3 samples in the file and a count of 4, one is pending and two are read, so block[3]
    // repeats block[2]. A constant stream has got at 0 and keeps its value_.
    if (got > 0) value_ = block[static_cast<size_t>(got - 1)];
    for (int64_t k = got; k < count; ++k) block[static_cast<size_t>(k)] = value_;
}

}  // namespace vorlix_tool
