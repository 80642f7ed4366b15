// Audio file types by name: the extensions and --format names libsndfile's
// writable types go by, and the format word for an output file.
#pragma once

#include <string>

namespace vorlix_tool {

// The format word (libsndfile's major type | sample type) an output is
// written in. Its type is --format's TYPE (`formatText`, empty when not
// given), else the one OUT's extension names; "-" (standard output) has no
// extension and takes the type of `preferredFormat`. Its sample type is
// --format's SAMPLE, else `preferredFormat`'s where the type can hold it,
// else the closest one it can. Throws UsageError for an unknown name or
// extension (naming the known ones), for a combination libsndfile cannot
// write, and, for "-", for a type that cannot be written as a stream.
int outputFormat(const std::string& path, const std::string& formatText, int preferredFormat, int channels, int rate);

}  // namespace vorlix_tool
