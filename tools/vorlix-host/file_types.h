// Audio file types by name: the extensions and --format names libsndfile's
// writable types go by, and the format word for an output file.
#pragma once

#include <cstdint>
#include <string>

namespace vorlix_tool {

// The format word (libsndfile's major type | sample type) an output is
// written in. Its type is --format's TYPE (`formatText`, empty when not
// given), else the one OUT's extension names; "-" (standard output) has no
// extension and takes the type of `preferredFormat`. Its sample type is
// --format's SAMPLE, else `preferredFormat`'s where the type can hold it,
// else the closest one it can. Throws UsageError for an unknown name or
// extension (naming the known ones), for a combination libsndfile cannot
// write, and, for a `stream` (standard output, a pipe, a device), for a type
// that cannot be written front to back.
int outputFormat(const std::string& path, const std::string& formatText, int preferredFormat, int channels, int rate,
                 bool stream);

// libsndfile's name of the file type ("WAV (Microsoft)", "FLAC (Free
// Lossless Audio Codec)") and words for the sample type ("24-bit PCM",
// "32-bit float", "Vorbis").
std::string typeName(int format);
std::string sampleTypeName(int format);

// Bytes one sample takes in the file, at most (2 for the compressed types).
int bytesPerSample(int format);
// Whether the type's header can count more than 4 GiB of audio.
bool holdsMoreThan4GiB(int format);
// The most audio data written into a type that cannot, leaving room for
// its header within 32 bits.
constexpr uint64_t kDataLimitOf32BitTypes = 0xFFFFFFFFull - 0x10000ull;
// Whether the sample type is a lossy codec, whose decoded peak may differ
// from the samples given to it.
bool isLossy(int format);

}  // namespace vorlix_tool
