#include "audio_reader.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "file_types.h"

namespace vorlix_tool {

namespace {

// libsndfile sizes a WAV, AIFF or AU file's audio by what the file holds,
// and notes a data chunk that claims more as "data : CLAIM (should be
// HELD)" in its log; that note is the only trace of a cut-short file.
int64_t claimedDataBytes(SNDFILE* file) {
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    for (const char* chunk : {"data : ", "SSND : ", "Data Size : "}) {
        const char* at = std::strstr(log, chunk);
        if (at == nullptr) continue;
        char* end = nullptr;
        const long long claim = std::strtoll(at + std::strlen(chunk), &end, 10);
        if (std::strncmp(end, " (should be", 11) != 0) return -1;
        // Streams written front to back put a placeholder here, not a length.
        if (claim <= 0 || claim >= 0x7FFFF000LL) return -1;
        return claim;
    }
    return -1;
}

bool estimatesLength(int format) { return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG; }

// For a stream whose header leaves the length open (an AU from a pipe),
// libsndfile gives a count near the largest it can hold, not a length.
bool knownLength(sf_count_t frames) { return frames > 0 && frames < SF_COUNT_MAX / 16; }

}  // namespace

AudioReader::AudioReader(const std::string& path) : path_(path) {
    file_ = path == "-" ? sf_open_fd(STDIN_FILENO, SFM_READ, &info_, SF_FALSE)
                        : sf_open(path.c_str(), SFM_READ, &info_);
    const std::string name = path == "-" ? "standard input" : path;
    if (file_ == nullptr) throw ToolError("cannot read " + name + ": " + sf_strerror(nullptr));
    if (info_.channels < 1) throw ToolError("cannot read " + name + ": no audio channels");
    const int64_t bytes = claimedDataBytes(file_);
    if (bytes > 0) headerFrames_ = bytes / (static_cast<int64_t>(bytesPerSample(info_.format)) * info_.channels);
    else if (!estimatesLength(info_.format) && knownLength(info_.frames))
        headerFrames_ = info_.frames;
}

AudioReader::~AudioReader() {
    if (file_ != nullptr) sf_close(file_);
}

int64_t AudioReader::claimedFrames() const {
    if (!knownLength(info_.frames)) return -1;
    return headerFrames_ > info_.frames ? headerFrames_ : info_.frames;
}

int64_t AudioReader::read(float* samples, int64_t frames) {
    int64_t got = 0;
    while (got < frames) {
        const sf_count_t n = sf_readf_float(file_, samples + got * info_.channels, frames - got);
        if (n <= 0) break;
        got += n;
    }
    framesRead_ += got;
    return got;
}

std::string AudioReader::shortfall() const {
    if (headerFrames_ <= framesRead_) return "";
    const std::string name = path_ == "-" ? "standard input" : path_;
    std::string why = sf_error(file_) != SF_ERR_NO_ERROR ? std::string(" (") + sf_strerror(file_) + ")" : "";
    return name + " ends after " + std::to_string(framesRead_) + " of the " + std::to_string(headerFrames_) +
           " frames its header claims: the file looks cut short" + why;
}

bool AudioReader::rewind() {
    if (sf_seek(file_, 0, SEEK_SET) != 0) return false;
    framesRead_ = 0;
    return true;
}

}  // namespace vorlix_tool
