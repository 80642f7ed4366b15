/*
 * Settles which libsndfile format an output file gets, and answers questions about a format's
 * name, size and limits. A format is one int with the file type and the sample type in separate
 * bits, joined with | and parted with the TYPEMASK and SUBMASK constants. outputFormat fixes the
 * type first, then a sample type that fits it, and then has libsndfile confirm the pair, by a real
 * trial on a pipe when the output cannot seek. Failures are thrown as UsageError, with the names
 * that would have worked where a list helps.
 */
#include "file_types.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "errors.h"

namespace vorlix_tool {

namespace {

struct Name {
    std::string name;
    int format;  // a major type, with a sample type where the name implies one
};

// The names libsndfile gives its types (their usual extensions; "wav" is
// Microsoft's, not the other types that use it), first come first served,
// then the other names they go by.
std::vector<Name> typeNames() {
    std::vector<Name> names = {{"wav", SF_FORMAT_WAV}};
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int k = 0; k < count; ++k) {
        SF_FORMAT_INFO info{};
        // The command reads format as an index into its list and overwrites it with the type found
        // there, so it is set afresh on each turn.
        info.format = k;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0 || info.extension == nullptr) continue;
        const std::string extension = info.extension;
        const bool taken = std::any_of(names.begin(), names.end(), [&](const Name& n) { return n.name == extension; });
        if (!taken) names.push_back({extension, info.format});
    }
    // Added without a check for duplicates: find returns the first match, so a name libsndfile
    // already gave keeps its meaning. "opus" and "mp3" carry a sample type, since their file types
    // can hold other codecs too.
    const Name others[] = {{"ogg", SF_FORMAT_OGG},
                           {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
                           {"aif", SF_FORMAT_AIFF},
                           {"snd", SF_FORMAT_AU},
                           {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}};
    for (const Name& other : others) names.push_back(other);
    return names;
}

// Sample types alone, without file type bits, so that each can be joined to whichever type was
// chosen.
const Name kSampleTypes[] = {{"pcm8", SF_FORMAT_PCM_S8},   {"pcmu8", SF_FORMAT_PCM_U8}, {"pcm16", SF_FORMAT_PCM_16},
                             {"pcm24", SF_FORMAT_PCM_24},  {"pcm32", SF_FORMAT_PCM_32}, {"float", SF_FORMAT_FLOAT},
                             {"double", SF_FORMAT_DOUBLE}, {"ulaw", SF_FORMAT_ULAW},    {"alaw", SF_FORMAT_ALAW},
                             {"vorbis", SF_FORMAT_VORBIS}, {"opus", SF_FORMAT_OPUS},    {"mp3", SF_FORMAT_MPEG_LAYER_III}};

// A template, as the names come both as a vector and as a plain array.
template <typename Names>
std::string listOf(const Names& names) {
    std::string known;
    for (const Name& n : names) known += (known.empty() ? "" : ", ") + n.name;
    return known;
}

// The pointer goes into `names`, so the list must outlive it; outputFormat keeps its list in a
// local for that reason. Case matters here, and callers lower the text first.
template <typename Names>
const Name* find(const Names& names, const std::string& text) {
    for (const Name& n : names)
        if (n.name == text) return &n;
    return nullptr;
}

// Asks libsndfile about the combination only; no file is opened.
bool writable(int format, int channels, int rate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    return sf_format_check(&info) != 0;
}

std::string lowered(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can have in non-ASCII names.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The extension after the last dot of the file's name, lowered; empty when
// there is none.
std::string extensionOf(const std::string& path) {
    // The directory is cut off first, so that a dot in it does not count: "a.b/take" has no
    // extension, and "take.WAV" gives "wav". A name that only begins with a dot, such as ".wav",
    // has none either.
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? "" : lowered(base.substr(dot + 1));
}

// The sample type for `major` when none was named: the preferred one if the
// type can hold it, else the most precise one it can.
int sampleTypeFor(int major, int preferred, int channels, int rate) {
    // The order decides. FLAC with float preferred cannot hold float and gets 24-bit PCM; Ogg with
    // 16-bit PCM preferred refuses the PCM types and float and gets Vorbis.
    const int candidates[] = {preferred,         SF_FORMAT_FLOAT,  SF_FORMAT_PCM_24,
                              SF_FORMAT_PCM_16,  SF_FORMAT_VORBIS, SF_FORMAT_MPEG_LAYER_III,
                              SF_FORMAT_PCM_S8,  SF_FORMAT_ULAW,   SF_FORMAT_GSM610};
    for (int subtype : candidates)
        if (writable(major | subtype, channels, rate)) return subtype;
    return preferred;  // refused by the caller's final check
}

// Whether libsndfile can write `format` to a pipe, without seeking back.
bool canStream(int format, int channels, int rate) {
    int ends[2];
    // A pipe that cannot be made counts as "cannot stream".
    if (pipe(ends) != 0) return false;
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    // SF_FALSE leaves the descriptor to this function, which closes both ends itself. The read end
    // stays open until after sf_close, since writing to a pipe without a reader would raise
    // SIGPIPE.
    SNDFILE* file = sf_open_fd(ends[1], SFM_WRITE, &info, SF_FALSE);
    if (file != nullptr) sf_close(file);
    close(ends[0]);
    close(ends[1]);
    return file != nullptr;
}

std::string streamingTypes(int channels, int rate) {
    std::vector<Name> streaming;
    for (const Name& n : typeNames()) {
        const int major = n.format & SF_FORMAT_TYPEMASK;
        // Each type is tried with the sample type it would get if named alone, so a listed name
        // does not promise that all its sample types stream.
        if (canStream(major | sampleTypeFor(major, n.format & SF_FORMAT_SUBMASK, channels, rate), channels, rate))
            streaming.push_back(n);
    }
    return listOf(streaming);
}

}  // namespace

std::string typeName(int format) {
    SF_FORMAT_INFO info{};
    // The lookup wants the file type alone, so the sample type bits are masked off. The fallback
    // is worded to fit into the error messages of outputFormat.
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr) return info.name;
    return "this type";
}

std::string sampleTypeName(int format) {
    const struct {
        int subtype;
        const char* words;
    } names[] = {{SF_FORMAT_PCM_S8, "8-bit PCM"},      {SF_FORMAT_PCM_U8, "unsigned 8-bit PCM"},
                 {SF_FORMAT_PCM_16, "16-bit PCM"},     {SF_FORMAT_PCM_24, "24-bit PCM"},
                 {SF_FORMAT_PCM_32, "32-bit PCM"},     {SF_FORMAT_FLOAT, "32-bit float"},
                 {SF_FORMAT_DOUBLE, "64-bit float"},   {SF_FORMAT_ULAW, "u-law"},
                 {SF_FORMAT_ALAW, "A-law"},            {SF_FORMAT_VORBIS, "Vorbis"},
                 {SF_FORMAT_OPUS, "Opus"},             {SF_FORMAT_MPEG_LAYER_III, "MPEG layer III"}};
    const int subtype = format & SF_FORMAT_SUBMASK;
    for (const auto& name : names)
        if (name.subtype == subtype) return name.words;
    // For sample types outside the table, libsndfile's own name, and failing that the bare number.
    SF_FORMAT_INFO info{};
    info.format = subtype;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr) return info.name;
    return "sample type " + std::to_string(subtype);
}

int outputFormat(const std::string& path, const std::string& formatText, int preferredFormat, int channels, int rate,
                 bool stream) {
    const std::vector<Name> types = typeNames();
    const bool toStdout = path == "-";
    // "wav:pcm16" names both parts, "flac" only the type, and ":pcm24" only the sample type, with
    // the file type then taken from the path or the preferred format.
    const size_t colon = formatText.find(':');
    const std::string typeText = formatText.substr(0, colon);
    const std::string sampleText = colon == std::string::npos ? "" : formatText.substr(colon + 1);

    int format = 0;
    if (!typeText.empty()) {
        const Name* type = find(types, lowered(typeText));
        if (type == nullptr) throw UsageError("unknown file type \"" + typeText + "\" (known: " + listOf(types) + ")");
        format = type->format;
    } else if (toStdout) {
        // Standard output has no extension to go by, so the preferred format's file type is used.
        format = preferredFormat & SF_FORMAT_TYPEMASK;
    } else {
        const std::string extension = extensionOf(path);
        const Name* type = find(types, extension);
        if (type == nullptr) {
            const std::string what = extension.empty() ? "no extension" : "the extension \"." + extension + "\"";
            throw UsageError("cannot tell the file type of " + path + " from " + what + "; give --format or one of: " +
                             listOf(types));
        }
        format = type->format;
    }
    // Drops a sample type that the name implied, so that an explicit one replaces it:
    // "opus:vorbis" becomes Ogg with Vorbis. Joining both with | would give a different number
    // altogether.
    const int major = format & SF_FORMAT_TYPEMASK;
    if (!sampleText.empty()) {
        const Name* sample = find(kSampleTypes, lowered(sampleText));
        if (sample == nullptr)
            throw UsageError("unknown sample type \"" + sampleText + "\" (known: " + listOf(kSampleTypes) + ")");
        format = major | sample->format;
    } else if ((format & SF_FORMAT_SUBMASK) == 0) {
        // A lossy codec is kept only in its own type of file: libsndfile
        // takes MP3 in a WAV, for one, but cannot read it back.
        int preferred = preferredFormat & SF_FORMAT_SUBMASK;
        // With an MP3 format preferred and a WAV to write, float is preferred instead, and WAV can
        // hold it. For an Ogg file float is refused in turn and the search ends at Vorbis.
        if (isLossy(preferredFormat) && (preferredFormat & SF_FORMAT_TYPEMASK) != major) preferred = SF_FORMAT_FLOAT;
        format = major | sampleTypeFor(major, preferred, channels, rate);
    }
    // Catches explicit pairs that do not go together, such as "flac:float", and the case where
    // sampleTypeFor found nothing. It comes before the pipe trial so that a bad pair is not
    // reported as a type that cannot stream.
    if (!writable(format, channels, rate))
        throw UsageError("libsndfile cannot write " + typeName(format) + " with that sample type for " +
                         std::to_string(channels) + " channel(s) at " + std::to_string(rate) + " Hz");
    if (stream && !canStream(format, channels, rate))
        throw UsageError(typeName(format) + " cannot be written to " + (toStdout ? "standard output" : path) +
                         " (libsndfile must seek back in it, and a pipe or device cannot); give --format with a type "
                         "that streams: " + streamingTypes(channels, rate));
    return format;
}

int bytesPerSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: return 1;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 4;
        case SF_FORMAT_DOUBLE: return 8;
        // 16-bit PCM, and also the compressed codecs, which have no fixed size per sample; for
        // those the result is no exact figure.
        default: return 2;
    }
}

// A type not listed counts as limited, as WAV is by its 32-bit size fields.
bool holdsMoreThan4GiB(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_RF64:
        case SF_FORMAT_W64:
        case SF_FORMAT_CAF:
        case SF_FORMAT_FLAC:
        case SF_FORMAT_OGG:
        case SF_FORMAT_MPEG:
        case SF_FORMAT_RAW: return true;
        default: return false;
    }
}

// Goes by the sample type alone, whatever file it is in. u-law and A-law do not count as lossy
// here, so outputFormat carries u-law from an AU format over to a WAV, which can hold it.
bool isLossy(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III: return true;
        default: return false;
    }
}

}  // namespace vorlix_tool
