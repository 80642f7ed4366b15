/*
 * Moves whole audio files between disk or a standard stream and one interleaved float buffer.
 * Reading sizes the buffer from the header's frame count and insists that as many frames arrive.
 * Writing fills a partial file beside the target and renames it into place as the last step, so a
 * failure before that leaves an earlier file as it was. Standard output is written directly,
 * without that protection.
 */
#include "audio_file.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "errors.h"

namespace vorlix_tool {

namespace {

struct Closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using File = std::unique_ptr<SNDFILE, Closer>;

// Stays in the target's directory because rename() cannot cross file systems. With process id 42,
// "a/b.wav" becomes "a/.b.wav.part-42", and "b.wav" becomes ".b.wav.part-42".
std::string temporaryBeside(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return directory + "." + base + ".part-" + std::to_string(getpid());
}

}  // namespace

Audio readAudio(const std::string& path) {
    SF_INFO info{};
    File file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) throw ToolError("cannot read " + path + ": " + sf_strerror(nullptr));
    Audio audio;
    audio.frames = info.frames;
    audio.channels = info.channels;
    audio.rate = info.samplerate;
    audio.format = info.format;
    if (audio.channels < 1 || audio.frames < 0) throw ToolError("cannot read " + path + ": no audio channels");
    audio.samples.resize(static_cast<size_t>(audio.frames) * static_cast<size_t>(audio.channels));
    const sf_count_t got = sf_readf_float(file.get(), audio.samples.data(), audio.frames);
    // A short read is an error rather than a shorter result, so a returned Audio holds samples for
    // its full frame count.
    if (got != audio.frames) {
        throw ToolError("cannot read " + path + ": " + std::to_string(got) + " of " + std::to_string(audio.frames) +
                        " frames read (" + sf_strerror(file.get()) + ")");
    }
    return audio;
}

namespace {

// Writes every frame into `file` (opened for writing, or null when that
// failed) and closes it; false, with `reason`, on any failure.
bool writeAll(SNDFILE* opened, const Audio& audio, std::string& reason) {
    File file(opened);
    if (!file) {
        reason = sf_strerror(nullptr);
        return false;
    }
    // Integer formats clip rather than wrap samples beyond full scale.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const sf_count_t put = sf_writef_float(file.get(), audio.samples.data(), audio.frames);
    if (put != audio.frames) {
        reason = sf_strerror(file.get());
        return false;
    }
    // Closing completes the header, so its result decides success too. release() gives up
    // ownership first, or Closer would close the handle a second time.
    if (sf_close(file.release()) != 0) {
        reason = "closing failed";
        return false;
    }
    return true;
}

}  // namespace

void writeAudio(const std::string& path, const Audio& audio) {
    SF_INFO info{};
    info.format = audio.format;
    info.channels = audio.channels;
    info.samplerate = audio.rate;
    std::string reason;
    if (path == "-") {
        // libsndfile writes to the descriptor beneath stdio, so text still buffered in stdout
        // would otherwise land after or inside the audio.
        std::fflush(stdout);
        if (!writeAll(sf_open_fd(STDOUT_FILENO, SFM_WRITE, &info, SF_FALSE), audio, reason))
            throw ToolError("cannot write to standard output: " + reason);
        return;
    }
    const std::string partial = temporaryBeside(path);
    // writeAll has closed the file whichever way it returns, so the partial can be removed or
    // renamed at once.
    if (!writeAll(sf_open(partial.c_str(), SFM_WRITE, &info), audio, reason)) {
        std::remove(partial.c_str());
        throw ToolError("cannot write " + path + ": " + reason);
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        throw ToolError("cannot write " + path + ": renaming the finished file into place failed");
    }
}

}  // namespace vorlix_tool
