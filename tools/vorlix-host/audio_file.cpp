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

struct Name {
    const char* name;
    int value;
};

const Name kMajors[] = {{"wav", SF_FORMAT_WAV},   {"aiff", SF_FORMAT_AIFF}, {"au", SF_FORMAT_AU},
                        {"flac", SF_FORMAT_FLAC}, {"ogg", SF_FORMAT_OGG},   {"caf", SF_FORMAT_CAF},
                        {"w64", SF_FORMAT_W64},   {"rf64", SF_FORMAT_RF64}};

const Name kSubtypes[] = {{"pcm8", SF_FORMAT_PCM_S8},   {"pcmu8", SF_FORMAT_PCM_U8}, {"pcm16", SF_FORMAT_PCM_16},
                          {"pcm24", SF_FORMAT_PCM_24},  {"pcm32", SF_FORMAT_PCM_32}, {"float", SF_FORMAT_FLOAT},
                          {"double", SF_FORMAT_DOUBLE}, {"ulaw", SF_FORMAT_ULAW},    {"alaw", SF_FORMAT_ALAW},
                          {"vorbis", SF_FORMAT_VORBIS}, {"opus", SF_FORMAT_OPUS}};

int lookup(const Name* names, size_t count, const std::string& text, const char* what) {
    for (size_t k = 0; k < count; ++k)
        if (text == names[k].name) return names[k].value;
    std::string known;
    for (size_t k = 0; k < count; ++k) known += std::string(k ? ", " : "") + names[k].name;
    throw UsageError("unknown " + std::string(what) + " \"" + text + "\" (known: " + known + ")");
}

bool writable(int format, int channels, int rate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    return sf_format_check(&info) != 0;
}

// The sample type a major type falls back to when the input's does not fit.
int fallbackSubtype(int major) {
    if (major == SF_FORMAT_OGG) return SF_FORMAT_VORBIS;
    if (major == SF_FORMAT_FLAC) return SF_FORMAT_PCM_24;
    return SF_FORMAT_FLOAT;
}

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
    if (got != audio.frames) {
        throw ToolError("cannot read " + path + ": " + std::to_string(got) + " of " + std::to_string(audio.frames) +
                        " frames read (" + sf_strerror(file.get()) + ")");
    }
    return audio;
}

int parseFormat(const std::string& text, int inputFormat, int channels, int rate) {
    const size_t colon = text.find(':');
    const std::string majorText = text.substr(0, colon);
    const std::string subtypeText = colon == std::string::npos ? "" : text.substr(colon + 1);
    const int major = majorText.empty() ? (inputFormat & SF_FORMAT_TYPEMASK)
                                        : lookup(kMajors, std::size(kMajors), majorText, "file type");
    int subtype = subtypeText.empty() ? (inputFormat & SF_FORMAT_SUBMASK)
                                      : lookup(kSubtypes, std::size(kSubtypes), subtypeText, "sample type");
    if (subtypeText.empty() && !writable(major | subtype, channels, rate)) subtype = fallbackSubtype(major);
    const int format = major | subtype;
    if (!writable(format, channels, rate))
        throw UsageError("libsndfile cannot write \"" + text + "\" for " + std::to_string(channels) + " channels at " +
                         std::to_string(rate) + " Hz");
    return format;
}

void writeAudio(const std::string& path, const Audio& audio) {
    const std::string partial = temporaryBeside(path);
    SF_INFO info{};
    info.format = audio.format;
    info.channels = audio.channels;
    info.samplerate = audio.rate;
    {
        File file(sf_open(partial.c_str(), SFM_WRITE, &info));
        if (!file) throw ToolError("cannot write " + path + ": " + sf_strerror(nullptr));
        // Integer formats clip rather than wrap samples beyond full scale.
        sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
        const sf_count_t put = sf_writef_float(file.get(), audio.samples.data(), audio.frames);
        if (put != audio.frames) {
            const std::string reason = sf_strerror(file.get());
            file.reset();
            std::remove(partial.c_str());
            throw ToolError("cannot write " + path + ": " + reason);
        }
        if (sf_close(file.release()) != 0) {
            std::remove(partial.c_str());
            throw ToolError("cannot write " + path + ": closing failed");
        }
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        throw ToolError("cannot write " + path + ": renaming the finished file into place failed");
    }
}

}  // namespace vorlix_tool
