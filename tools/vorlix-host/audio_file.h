// Audio files through libsndfile: whole files read as interleaved floats,
// and written to a temporary file beside the target that is renamed into
// place only once it is complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlix_tool {

struct Audio {
    int64_t frames = 0;
    int channels = 0;
    int rate = 0;
    int format = 0;              // libsndfile's format word: major type | sample type
    std::vector<float> samples;  // interleaved, frames * channels
};

// Throws ToolError naming the file and libsndfile's reason.
Audio readAudio(const std::string& path);

// The format word for --format TYPE[:SAMPLE] (e.g. "flac", "wav:float",
// ":pcm24"), starting from `inputFormat`: a missing part keeps the input's.
// Throws UsageError for unknown names or a combination libsndfile cannot
// write for `channels` channels.
int parseFormat(const std::string& text, int inputFormat, int channels, int rate);

// Writes `audio` to `path` in audio.format. Nothing appears under `path`
// unless the whole file was written; an earlier file there stays until the
// new one replaces it. Throws ToolError.
void writeAudio(const std::string& path, const Audio& audio);

}  // namespace vorlix_tool
