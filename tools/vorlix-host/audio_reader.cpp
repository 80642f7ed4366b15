#include "audio_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "file_types.h"

namespace vorlix_tool {

namespace {

// libsndfile sizes the audio of a WAV, AIFF, AU or W64 file by what the
// file holds; only its log keeps the size the header gave the data chunk,
// which is how a cut-short file shows. -1 when the log has none.
int64_t claimedDataBytes(SNDFILE* file, int format) {
    struct Chunk {
        int type;
        const char* label;  // as the log writes it, first on its line
        int64_t overhead;   // bytes the size counts besides the samples
        int64_t padding;    // bytes it may count past them, to align the next chunk
    };
    const Chunk chunks[] = {{SF_FORMAT_WAV, "data", 0, 0},       {SF_FORMAT_WAVEX, "data", 0, 0},
                            {SF_FORMAT_RF64, "Data size", 0, 0}, {SF_FORMAT_AIFF, "SSND", 8, 0},
                            {SF_FORMAT_AU, "Data Size", 0, 0},   {SF_FORMAT_W64, "data", 24, 7}};
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    for (const Chunk& chunk : chunks) {
        if (chunk.type != (format & SF_FORMAT_TYPEMASK)) continue;
        for (const char* line = log; line != nullptr && *line != '\0';) {
            const char* next = std::strchr(line, '\n');
            while (*line == ' ') ++line;
            if (std::strncmp(line, chunk.label, std::strlen(chunk.label)) == 0) {
                const char* at = line + std::strlen(chunk.label);
                while (*at == ' ') ++at;
                if (*at != ':') return -1;
                const long long claim = std::strtoll(at + 1, nullptr, 10);
                // Streams written front to back put a placeholder here, not a length.
                if (claim <= chunk.overhead + chunk.padding || claim >= 0x7FFFF000LL) return -1;
                return claim - chunk.overhead - chunk.padding;
            }
            line = next != nullptr ? next + 1 : nullptr;
        }
    }
    return -1;
}

bool estimatesLength(int format) { return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG; }

// For a stream whose header leaves the length open (an AU from a pipe),
// libsndfile gives a count near the largest it can hold, not a length.
bool knownLength(sf_count_t frames) { return frames > 0 && frames < SF_COUNT_MAX / 16; }

// The types libsndfile reads from a pipe only in part or not at all: its
// FLAC decoder goes back to the start and loses sync, its CAF reader skips
// the audio, its RF64 reader drops the last frames. Each reads whole from a
// file.
const char kNotFromAPipe[] =
    " from a pipe (it must seek in the file); give the file's name, or pipe WAV, AIFF, AU, W64, Ogg or MP3";

bool readsOnlyFromFiles(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_CAF:
        case SF_FORMAT_RF64: return true;
        default: return false;
    }
}

// Why a path cannot be read as audio before libsndfile tries, in words that
// name the cause (libsndfile says "Format not recognised" for both); empty
// when it may be.
std::string unreadable(const std::string& path) {
    struct stat info {};
    const bool found = path == "-" ? fstat(STDIN_FILENO, &info) == 0 : stat(path.c_str(), &info) == 0;
    if (!found) return "";
    if (S_ISDIR(info.st_mode)) return "it is a directory";
    if (S_ISREG(info.st_mode) && info.st_size == 0) return "the file is empty";
    return "";
}

// Whether the input can only be read front to back: a pipe, a FIFO, a
// terminal or a socket.
bool isStream(const std::string& path) {
    struct stat info {};
    const bool found = path == "-" ? fstat(STDIN_FILENO, &info) == 0 : stat(path.c_str(), &info) == 0;
    return found && !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode);
}

}  // namespace

AudioReader::AudioReader(const std::string& path) : path_(path) {
    const std::string name = path == "-" ? "standard input" : path;
    const std::string cause = unreadable(path);
    if (!cause.empty()) throw ToolError("cannot read " + name + ": " + cause);
    const bool stream = isStream(path);
    file_ = path == "-" ? sf_open_fd(STDIN_FILENO, SFM_READ, &info_, SF_FALSE)
                        : sf_open(path.c_str(), SFM_READ, &info_);
    if (file_ == nullptr) {
        const std::string said = sf_strerror(nullptr);
        if (stream && said.find("flac decoder") != std::string::npos)
            throw ToolError("cannot read " + name + ": libsndfile cannot read FLAC" + kNotFromAPipe);
        throw ToolError("cannot read " + name + ": " + said);
    }
    std::string refused;
    if (stream && readsOnlyFromFiles(info_.format))
        refused = "libsndfile cannot read " + typeName(info_.format) + kNotFromAPipe;
    else if (info_.channels < 1) refused = "no audio channels";
    if (!refused.empty()) {
        sf_close(file_);
        file_ = nullptr;
        throw ToolError("cannot read " + name + ": " + refused);
    }
    const int64_t bytes = claimedDataBytes(file_, info_.format);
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
           " frames its header claims" + why;
}

bool AudioReader::rewind() {
    if (sf_seek(file_, 0, SEEK_SET) != 0) return false;
    framesRead_ = 0;
    return true;
}

}  // namespace vorlix_tool
