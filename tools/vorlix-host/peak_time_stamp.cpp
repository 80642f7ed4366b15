#include "peak_time_stamp.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace vorlix_tool {

namespace {

uint32_t sizeField(const unsigned char* bytes, bool bigEndian) {
    uint32_t value = 0;
    for (int k = 0; k < 4; ++k) value |= uint32_t{bytes[bigEndian ? 3 - k : k]} << (8 * k);
    return value;
}

bool readAt(int fd, unsigned char* bytes, size_t count, off_t at) {
    return pread(fd, bytes, count, at) == static_cast<ssize_t>(count);
}

}  // namespace

bool clearPeakTimeStamp(int fd) {
    unsigned char head[12];
    if (!readAt(fd, head, sizeof head, 0)) return true;
    const bool wave = (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0) &&
                      std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0 &&
                      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!wave && !aiff) return true;
    const char* audio = wave ? "data" : "SSND";
    off_t at = 12;
    // The chunks before the audio, where libsndfile puts PEAK; a bound on
    // their number, should a header make no sense.
    for (int chunk = 0; chunk < 64; ++chunk) {
        unsigned char header[8];
        if (!readAt(fd, header, sizeof header, at) || std::memcmp(header, audio, 4) == 0) return true;
        const uint32_t size = sizeField(header + 4, aiff);
        if (std::memcmp(header, "PEAK", 4) == 0) {
            // The chunk's version, then its time stamp.
            if (size < 8) return true;
            const unsigned char zero[4] = {0, 0, 0, 0};
            return pwrite(fd, zero, sizeof zero, at + 12) == static_cast<ssize_t>(sizeof zero);
        }
        at += 8 + static_cast<off_t>(size) + static_cast<off_t>(size & 1);  // chunks take an even number of bytes
    }
    return true;
}

}  // namespace vorlix_tool
