// Writes interleaved float frames with libsndfile into an OutputTarget.
// - Integer sample types (8, 16, 24 and 32-bit PCM, also inside FLAC) are
//   rounded to the nearest step and clipped to the type's range here, since
//   libsndfile's own conversion with clipping on rounds toward minus
//   infinity; a NaN becomes 0.
// - A WAV file expected to outgrow 4 GiB is written as RF64 (which
//   libsndfile turns back into a WAV when it is closed, should the data fit
//   after all).
// - A PEAK chunk's time stamp is cleared, so that identical renders give
//   identical files.
// - A plain WAV and the other types whose headers count bytes in 32 bits
//   (AIFF, AU, ...) are refused before a frame would take them past 4 GiB,
//   so no file is ever left with wrapped size fields.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output_target.h"

namespace vorlix_tool {

class AudioWriter {
public:
    // Opens the target; `expectedFrames` is how long the file will likely be
    // (a header's claim), <= 0 when unknown. Throws ToolError.
    AudioWriter(OutputTarget& target, int format, int channels, int rate, int64_t expectedFrames);
    ~AudioWriter();

    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // Writes `frames` frames of `channels` interleaved samples. Throws ToolError.
    void write(const float* samples, int64_t frames);
    // Closes the file and lets it take the target's place. Throws ToolError.
    void finish();

    // The file type and sample type written: the one asked for, or RF64 for
    // a WAV that was to outgrow 4 GiB (known for sure after finish()).
    int format() const { return written_; }
    // Whether a WAV was written as RF64 for its length.
    bool becameRf64() const { return asRf64_ && (written_ & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64; }

private:
    [[noreturn]] void fail(const std::string& what);
    std::string reason() const;  // of the last failure, in words that fit it

    OutputTarget& target_;
    SNDFILE* file_ = nullptr;
    int fd_ = -1;          // owned by the target
    bool asRf64_ = false;
    int written_ = 0;
    int channels_;
    int format_;           // the major type
    int integerBits_;      // 0: written as floats
    uint64_t byteLimit_;   // 0: none
    uint64_t bytesPerFrame_;
    uint64_t bytesWritten_ = 0;
    std::vector<int32_t> integers_;
};

}  // namespace vorlix_tool
