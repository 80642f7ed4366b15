/*
 * Streams blocks of float frames through libsndfile into the descriptor of an OutputTarget. The
 * constructor settles the container, the size limit and whether samples are converted here or by
 * libsndfile; write() then applies those choices to each block. finish() must come once, after the
 * last write(): it closes the file, tidies its header and commits the target. A writer destroyed
 * without finish() closes its file but commits nothing. A failed write() closes the file as well,
 * so the writer cannot be used after it.
 */
#include "audio_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "errors.h"
#include "file_types.h"
#include "peak_time_stamp.h"

namespace vorlix_tool {

namespace {

// Bits per sample of the integer types written through sf_writef_int, which
// takes each sample in the top bits of a 32-bit word.
int integerBitsOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_16: return 16;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32: return 32;
        // Zero sends the samples through sf_writef_float instead, with clipping left to
        // libsndfile.
        default: return 0;
    }
}

// The sample at `bits` bits (scale = 2^(bits - 1)), rounded to nearest
// (ties to even) and clipped, placed in the top bits of the word.
int32_t toInteger(float sample, double scale, int bits) {
    // NaN becomes silence, since converting it to an integer is undefined. At 16 bits, 1.0 scales
    // to 32768, is clipped to 32767 and is stored as 32767 * 65536 = 2147418112, while -1.0
    // reaches -32768 unclipped.
    double step = std::isnan(sample) ? 0.0 : std::nearbyint(static_cast<double>(sample) * scale);
    if (step > scale - 1.0) step = scale - 1.0;
    if (step < -scale) step = -scale;
    // Multiplies in 64 bits rather than shifting, because the step may be negative.
    return static_cast<int32_t>(static_cast<int64_t>(step) * (int64_t{1} << (32 - bits)));
}

}  // namespace

AudioWriter::AudioWriter(OutputTarget& target, int format, int channels, int rate, int64_t expectedFrames)
    : target_(target), channels_(channels), format_(format & SF_FORMAT_TYPEMASK), integerBits_(integerBitsOf(format)) {
    bytesPerFrame_ = static_cast<uint64_t>(channels) * static_cast<uint64_t>(bytesPerSample(format));
    const bool wav = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
    // Dividing the limit avoids the overflow that multiplying a huge expected frame count could
    // cause.
    const bool large = expectedFrames > 0 && static_cast<uint64_t>(expectedFrames) > kDataLimitOf32BitTypes / bytesPerFrame_;
    // A stream is left out because the header cannot be revisited there once the real length is
    // known.
    asRf64_ = wav && large && !target.isStream();
    // Zero means no limit; otherwise write() counts bytes against it.
    byteLimit_ = asRf64_ || holdsMoreThan4GiB(format) ? 0 : kDataLimitOf32BitTypes;
    SF_INFO info{};
    info.format = asRf64_ ? SF_FORMAT_RF64 | (format & SF_FORMAT_SUBMASK) : format;
    written_ = info.format;
    info.channels = channels;
    info.samplerate = rate;
    fd_ = target.open();
    file_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) fail(std::string("libsndfile cannot begin the file (") + sf_strerror(nullptr) + ")");
    // Lets libsndfile turn the file into a plain WAV at close if the audio turns out to fit;
    // finish() checks which it became.
    if (asRf64_) sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // For the types written as floats (companded, ADPCM, lossy): clip rather
    // than wrap beyond full scale.
    if (integerBits_ == 0) sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioWriter::~AudioWriter() {
    if (file_ != nullptr) sf_close(file_);
}

std::string AudioWriter::reason() const {
    // Saved before the calls below can change it.
    const int error = errno;
    const std::string system = error != 0 ? std::strerror(error) : "";
    if (sf_error(file_) == SF_ERR_NO_ERROR) return system.empty() ? "libsndfile gave no reason" : system;
    const std::string said = sf_strerror(file_);
    // libsndfile words every failure of its FLAC encoder as one of the
    // decoder's.
    if (format_ == SF_FORMAT_FLAC && said.find("flac decoder") != std::string::npos)
        return "the FLAC encoder failed" + (system.empty() ? "" : ": " + system);
    return said;
}

// Callers build `what`, often from reason(), before the handle is closed here. Clearing file_
// keeps the destructor from closing it again.
void AudioWriter::fail(const std::string& what) {
    if (file_ != nullptr) sf_close(file_);
    file_ = nullptr;
    throw ToolError("cannot write " + target_.name() + ": " + what);
}

void AudioWriter::write(const float* samples, int64_t frames) {
    if (frames <= 0) return;
    const uint64_t bytes = static_cast<uint64_t>(frames) * bytesPerFrame_;
    // Checked before anything is written, so a block that would pass the limit is refused whole.
    if (byteLimit_ != 0 && bytesWritten_ + bytes > byteLimit_)
        fail("this file type counts its size in 32 bits and cannot hold more than 4 GiB of audio (and the "
             "input's header did not say it was this long); write rf64, w64, caf or flac instead");
    bytesWritten_ += bytes;
    sf_count_t put = 0;
    if (integerBits_ != 0) {
        const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
        integers_.resize(count);
        const double scale = std::ldexp(1.0, integerBits_ - 1);
        for (size_t k = 0; k < count; ++k) integers_[k] = toInteger(samples[k], scale, integerBits_);
        // Cleared so that reason() cannot report an error left by an earlier call.
        errno = 0;
        put = sf_writef_int(file_, integers_.data(), frames);
    } else {
        errno = 0;
        put = sf_writef_float(file_, samples, frames);
    }
    if (put != frames) fail("the samples could not be written (" + reason() + ")");
}

void AudioWriter::finish() {
    // The handle is gone even when closing fails, so file_ is cleared before the throw and the
    // message comes from the returned code.
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) throw ToolError("cannot write " + target_.name() + ": finishing the file failed (" +
                                     sf_error_number(closed) + ")");
    if (!target_.isStream()) {
        // What libsndfile made of an RF64 whose audio fit a WAV after all.
        char magic[4] = {};
        // The descriptor is still open here, as sf_open_fd was told not to close it. A file that
        // stayed RF64 begins with "RF64" instead.
        if (asRf64_ && pread(fd_, magic, sizeof magic, 0) == 4 && std::memcmp(magic, "RIFF", 4) == 0)
            written_ = SF_FORMAT_WAV | (written_ & SF_FORMAT_SUBMASK);
        errno = 0;
        if (!clearPeakTimeStamp(fd_))
            throw ToolError("cannot write " + target_.name() + ": clearing the time stamp of its PEAK chunk failed (" +
                            std::strerror(errno) + ")");
    }
    // Comes last, so a failure in any step above leaves the target uncommitted.
    target_.commit();
}

}  // namespace vorlix_tool
