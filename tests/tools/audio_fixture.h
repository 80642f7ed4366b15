// Small audio files for the render tests, written and read with libsndfile.
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace tool_test {

struct AudioData {
    int channels = 1;
    int rate = 44100;
    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> samples;  // interleaved
    // Whole frames only: the integer division drops an incomplete last one, so 7 samples in 2
    // channels count as 3 frames. The channel count must not be 0.
    size_t frames() const { return samples.size() / static_cast<size_t>(channels); }
};

inline bool writeAudioFile(const std::string& path, const AudioData& audio) {
    SF_INFO info{};
    info.channels = audio.channels;
    info.samplerate = audio.rate;
    info.format = audio.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    const auto frames = static_cast<sf_count_t>(audio.frames());
    const bool ok = sf_writef_float(file, audio.samples.data(), frames) == frames;
    // The file is closed whether or not the write was complete, because sf_close stands first in
    // the expression.
    return sf_close(file) == 0 && ok;
}

inline bool readAudioFile(const std::string& path, AudioData& audio) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return false;
    audio.channels = info.channels;
    audio.rate = info.samplerate;
    audio.format = info.format;
    // Sized before the read because libsndfile stores one float per channel for each frame: 100
    // stereo frames need room for 200. A failed open returns earlier and leaves the caller's data
    // as it was.
    audio.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const bool ok = sf_readf_float(file, audio.samples.data(), info.frames) == info.frames;
    sf_close(file);
    return ok;
}

}  // namespace tool_test
