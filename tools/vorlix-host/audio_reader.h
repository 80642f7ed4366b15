// Reads an audio file with libsndfile block by block, to its real end: the
// frame count a header gives is never used to size anything, since a
// damaged or hostile header can claim any length and an MP3's is only an
// estimate.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace vorlix_tool {

class AudioReader {
public:
    // "-" reads standard input. Throws ToolError naming the file and the reason.
    explicit AudioReader(const std::string& path);
    ~AudioReader();

    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    int channels() const { return info_.channels; }
    int rate() const { return info_.samplerate; }
    int format() const { return info_.format; }
    const std::string& path() const { return path_; }
    // What the header says, for a progress estimate only; <= 0 when unknown.
    int64_t claimedFrames() const;

    // Reads up to `frames` frames into `samples` (channels() per frame);
    // fewer only at the end. Throws ToolError on a read error.
    int64_t read(float* samples, int64_t frames);
    int64_t framesRead() const { return framesRead_; }

    // After the end, when the file held less audio than its header claimed
    // (cut short): how much it held ("in.wav ends after 10 of the 20 frames
    // its header claims"), else empty.
    std::string shortfall() const;

    // Back to the first frame, for a second pass; false when the file
    // cannot seek (a pipe).
    bool rewind();

private:
    std::string path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    int64_t framesRead_ = 0;
    int64_t headerFrames_ = -1;  // from the data chunk's size, where the log tells it
};

}  // namespace vorlix_tool
