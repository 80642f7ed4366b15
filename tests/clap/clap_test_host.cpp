/*
 * Loads a plug-in file, creates a plug-in from it and drives it as a host would, with blocks of
 * audio, parameter events and state streams kept in memory. ClapFile opens the file and finds its
 * factory, Plugin makes one instance and calls it, and the event lists and streams find their data
 * through the ctx pointer of the C structs. A ClapFile has to outlive the Plugins made from it,
 * since closing it unloads the code they call. The rest makes input, the expected output and the
 * comparison of the two.
 */
#include "clap_test_host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "host_instance.h"
#include "sample_reference.h"
#include "module_library.h"

namespace clap_test {

namespace {

const void* noExtension(const clap_host_t*, const char*) { return nullptr; }
void noRequest(const clap_host_t*) {}

const clap_host_t kHost = {CLAP_VERSION_INIT, nullptr,  "vorlix CLAP tests", "The Vorlix authors", "", "0",
                           noExtension,       noRequest, noRequest,           noRequest};

// `bytes` is borrowed and must outlive the stream. `at` is the read position, which writing leaves
// alone; `chunk` caps the bytes moved per call, 0 for no cap.
struct MemoryStream {
    std::vector<uint8_t>* bytes;
    size_t at;
    size_t chunk;
    bool fail;
};

// Gives the smallest of what is left, what is asked for and the chunk. With 10 bytes and a chunk
// of 4, reads of 8 give 4, 4, 2 and then 0 for the end, so the plug-in has to loop.
int64_t readStream(const clap_istream_t* stream, void* buffer, uint64_t size) {
    auto* memory = static_cast<MemoryStream*>(stream->ctx);
    if (memory->fail) return -1;
    size_t n = memory->bytes->size() - memory->at;
    if (n > size) n = static_cast<size_t>(size);  // below a size_t already
    if (memory->chunk != 0 && n > memory->chunk) n = memory->chunk;
    if (n == 0) return 0;  // an empty vector may hold no memory at all
    std::memcpy(buffer, memory->bytes->data() + memory->at, n);
    memory->at += n;
    return static_cast<int64_t>(n);
}

// Appends at most a chunk and returns how much it took: 10 bytes at a chunk of 4 need three calls.
// The plug-in has to go on from the returned count.
int64_t writeStream(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    auto* memory = static_cast<MemoryStream*>(stream->ctx);
    if (memory->fail) return -1;
    uint64_t n = size;
    if (memory->chunk != 0 && n > memory->chunk) n = memory->chunk;
    const auto* from = static_cast<const uint8_t*>(buffer);
    memory->bytes->insert(memory->bytes->end(), from, from + n);
    return static_cast<int64_t>(n);
}

}  // namespace

namespace {

#if defined(_WIN32)
// A Windows host finds clap_entry as any export; its address is the data's.
void* openFile(const std::string& path) { return reinterpret_cast<void*>(LoadLibraryA(path.c_str())); }
const void* findEntry(void* handle) {
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(handle), "clap_entry");
    const void* entry = nullptr;
    static_assert(sizeof entry == sizeof address, "exports are address-sized");
    // The bits are copied because C++ supports a cast from function pointer to data pointer only
    // conditionally.
    std::memcpy(&entry, &address, sizeof entry);
    return entry;
}
void closeFile(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
// RTLD_NOW makes an unresolved symbol fail here rather than at a later call; RTLD_LOCAL keeps this
// file's symbols from serving libraries loaded afterwards.
void* openFile(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
const void* findEntry(void* handle) { return dlsym(handle, "clap_entry"); }
void closeFile(void* handle) { dlclose(handle); }
#endif

}  // namespace

ClapFile::ClapFile(const std::string& path) {
    handle_ = openFile(path);
    if (handle_ == nullptr) return;
    entry = static_cast<const clap_plugin_entry_t*>(findEntry(handle_));
    if (entry == nullptr || !entry->init(path.c_str())) {
        // Cleared so that the destructor does not call deinit after a failed init; the handle is
        // still closed there.
        entry = nullptr;
        return;
    }
    factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

ClapFile::~ClapFile() {
    // deinit is code inside the library, so it runs before the unload.
    if (entry != nullptr) entry->deinit();
    if (handle_ != nullptr) closeFile(handle_);
}

// The C list holds this object's address as its ctx, so it is good only while the object stays in
// place.
EventList::EventList() : list_{this, count, get} { events_.reserve(64); }

// `time` is the frame within the block. Nothing is sorted here, and CLAP wants events in order of
// time, so callers add them in that order.
void EventList::add(uint32_t time, double value, clap_id param, uint16_t type) {
    clap_event_param_value_t event{};
    event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    event.param_id = param;
    // -1 in these four fields is CLAP's wildcard: the value is for the whole parameter, not for
    // one note, port, channel or key.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    events_.push_back(event);
}

uint32_t EventList::count(const clap_input_events_t* list) {
    return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->events_.size());
}

// The pointer goes into `events_`, so it holds until an add makes the vector grow.
const clap_event_header_t* EventList::get(const clap_input_events_t* list, uint32_t index) {
    const auto& events = static_cast<const EventList*>(list->ctx)->events_;
    return index < events.size() ? &events[index].header : nullptr;
}

OutputEvents::OutputEvents() : list_{this, push} { values.reserve(64); }

bool OutputEvents::push(const clap_output_events_t* list, const clap_event_header_t* event) {
    auto* self = static_cast<OutputEvents*>(list->ctx);
    // Full means the capacity reserved at construction, so push_back never allocates while the
    // plug-in is processing.
    if (event->type != CLAP_EVENT_PARAM_VALUE || self->values.size() == self->values.capacity()) return false;
    self->values.push_back(reinterpret_cast<const clap_event_param_value_t*>(event)->value);
    return true;
}

Plugin::Plugin(const ClapFile& file, const PluginShape& shape) : channels_(static_cast<uint32_t>(shape.channels)) {
    if (!file.ok()) return;
    plugin_ = file.factory->create_plugin(file.factory, &kHost, shape.id);
    if (plugin_ == nullptr) return;
    if (!plugin_->init(plugin_)) {
        // CLAP wants destroy even after a failed init; the null then keeps the destructor from
        // destroying it twice.
        plugin_->destroy(plugin_);
        plugin_ = nullptr;
        return;
    }
    // Asked for only after init, as CLAP requires. A plug-in without the extension leaves the
    // pointer null.
    params = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
    audioPorts = static_cast<const clap_plugin_audio_ports_t*>(plugin_->get_extension(plugin_, CLAP_EXT_AUDIO_PORTS));
}

Plugin::~Plugin() {
    if (plugin_ == nullptr) return;
    deactivate();
    plugin_->destroy(plugin_);
}

// Promises blocks of 1 to 4096 frames, so process must stay within that. The plug-in must have
// been created.
bool Plugin::activate(double sampleRate) {
    active_ = plugin_->activate(plugin_, sampleRate, 1, 4096) && plugin_->start_processing(plugin_);
    return active_;
}

// Undoes activate in reverse order. Does nothing when not active, so the destructor can call it
// whatever went before.
void Plugin::deactivate() {
    if (!active_) return;
    plugin_->stop_processing(plugin_);
    plugin_->deactivate(plugin_);
    active_ = false;
}

clap_process_status Plugin::process(float* const* inputs, float* const* outputs, uint32_t frames,
                                    const EventList* events, OutputEvents* reported, bool withAudio) {
    static const EventList kNoEvents;
    static OutputEvents ignored;
    clap_audio_buffer_t in{};
    in.data32 = const_cast<float**>(inputs);
    in.channel_count = channels_;
    clap_audio_buffer_t out{};
    out.data32 = const_cast<float**>(outputs);
    out.channel_count = channels_;
    out.constant_mask = ~uint64_t{0};  // the plug-in must clear it
    clap_process_t process{};
    // -1 tells the plug-in that no steady time is available.
    process.steady_time = -1;
    process.frames_count = frames;
    // Without audio both the pointers and the counts say there are no ports, leaving a block of
    // events alone.
    process.audio_inputs = withAudio ? &in : nullptr;
    process.audio_outputs = withAudio ? &out : nullptr;
    process.audio_inputs_count = withAudio ? 1 : 0;
    process.audio_outputs_count = withAudio ? 1 : 0;
    process.in_events = (events != nullptr ? events : &kNoEvents)->list();
    process.out_events = (reported != nullptr ? reported : &ignored)->list();
    const clap_process_status status = plugin_->process(plugin_, &process);
    if (withAudio && out.constant_mask != 0) return CLAP_PROCESS_ERROR;  // a claim that the output is constant
    return status;
}

// Reads the parameter of id 0. A failure gives NaN, which equals nothing, so a test comparing it
// with an expected value fails.
double Plugin::threshold() const {
    double value = std::numeric_limits<double>::quiet_NaN();
    if (!params->get_value(plugin_, 0, &value)) return std::numeric_limits<double>::quiet_NaN();
    return value;
}

void Plugin::flush(const EventList& events) {
    static OutputEvents ignored;
    params->flush(plugin_, events.list(), ignored.list());
}

// Replaces what `bytes` held. A small `chunk` tests partial writes, `failWrites` a stream that
// refuses each one.
bool Plugin::save(std::vector<uint8_t>& bytes, size_t chunk, bool failWrites) const {
    bytes.clear();
    MemoryStream memory{&bytes, 0, chunk, failWrites};
    const clap_ostream_t stream{&memory, writeStream};
    return state->save(plugin_, &stream);
}

bool Plugin::load(const std::vector<uint8_t>& bytes, size_t chunk, bool failReads) {
    // MemoryStream takes a pointer to non-const bytes, so the const argument is copied first.
    std::vector<uint8_t> copy = bytes;
    MemoryStream memory{&copy, 0, chunk, failReads};
    const clap_istream_t stream{&memory, readStream};
    return state->load(plugin_, &stream);
}

// Each channel has its own seed, so swapped channels show up. The outputs start at -1234.5 so that
// samples left unwritten stand out.
Buffers::Buffers(int channels, size_t frames, float threshold) {
    for (int c = 0; c < channels; ++c) {
        in.push_back(edgyNoise(frames, threshold, 7u + static_cast<uint32_t>(c)));
        out.emplace_back(frames, -1234.5f);
    }
    for (int c = 0; c < channels; ++c) {
        inputPointers[c] = in[static_cast<size_t>(c)].data();
        outputPointers[c] = out[static_cast<size_t>(c)].data();
    }
}

// The same seed repeats the same samples within one build, but the standard leaves the
// distribution's algorithm open, so another standard library may give others.
std::vector<float> edgyNoise(size_t frames, float threshold, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(-3.0f * threshold, 3.0f * threshold);
    const float oddities[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e-41f, 2.0f * threshold,
                              -2.0f * threshold, std::nextafter(2.0f * threshold, 10.0f * threshold)};
    std::vector<float> samples(frames);
    for (size_t k = 0; k < frames; ++k) {
        // Frames 5, 18, 31 and so on take the oddities in turn: frame 31 is number 2, plus
        // infinity. All eight have come by frame 96, and frame 109 starts them again.
        samples[k] = k % 13 == 5 ? oddities[(k / 13) % (sizeof oddities / sizeof oddities[0])] : values(random);
    }
    return samples;
}

std::vector<float> moduleOutput(const std::vector<float>& input, float threshold) {
#if !VORLIX_CLAP_COMPARE_WITH_LIBRARY
    // No module library of this processor to load: its samples as written
    // out in host/sample_reference.h, which the library's own tests hold it
    // to, bit for bit.
    std::vector<float> result(input.size());
    for (size_t k = 0; k < input.size(); ++k) result[k] = vorlix_host::literalSaturate(input[k], threshold);
    return result;
#else
    // Static, so the library is loaded once and shared by later calls.
    static vorlix_host::ModuleLibrary library(VORLIX_LIBRARY_PATH);
    if (!library.loaded() || input.empty()) return std::vector<float>(input.size(), -1.0f);
    vorlix_host::HostInstance instance(library);
    instance.create();
    instance.connectAudioPins(input.size());
    instance.setSampleRate(48000.0f);
    instance.open();
    std::memcpy(instance.buffer(0), input.data(), input.size() * sizeof(float));
    // Buffer 0 is the input, 1 the threshold, written to its first element alone, and 2 the
    // output.
    instance.buffer(1)[0] = threshold;
    instance.process(0, static_cast<int32_t>(input.size()));
    const float* output = instance.buffer(2);
    std::vector<float> result(output, output + input.size());
    instance.close();
    return result;
#endif
}

// The index of the first sample that differs, or -1 if none does. Unequal lengths give the shorter
// length without looking at the samples: 480 against 512 gives 480.
long firstDifference(const std::vector<float>& got, const std::vector<float>& want) {
    if (got.size() != want.size()) return static_cast<long>(got.size() < want.size() ? got.size() : want.size());
    for (size_t k = 0; k < got.size(); ++k) {
        if (!vorlix_host::sameSample(got[k], want[k])) return static_cast<long>(k);
    }
    return -1;
}

}  // namespace clap_test
