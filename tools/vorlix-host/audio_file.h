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

// "-" reads standard input. Throws ToolError naming the file and
// libsndfile's reason.
Audio readAudio(const std::string& path);

// Writes `audio` to `path` in audio.format, "-" meaning standard output.
// Nothing appears under `path` unless the whole file was written; an earlier
// file there stays until the new one replaces it. Throws ToolError.
void writeAudio(const std::string& path, const Audio& audio);

}  // namespace vorlix_tool
