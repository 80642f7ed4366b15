/*
 * Drives CLAP plug-ins from C++ objects that fill the C interface's tables with static functions
 * and put their own address in the context pointer, which those functions cast back. ClapFile
 * loads the library and gets the factory; Plugin creates an instance from it, looks up its
 * extensions, then activates it and runs blocks. The library must therefore outlive its plug-ins,
 * and a host, list or stream must stay where it was built while a plug-in holds its table. Lists
 * filled from callbacks get their room beforehand and refuse or drop what exceeds it.
 */
#include "clap_host.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace plugin_hosts::clap {

namespace {

const void* noExtension(const clap_host_t*, const char*) { return nullptr; }
void noRequest(const clap_host_t*) {}

}  // namespace

// The host data is null because these functions ignore their host argument; that lets one constant
// record serve every plug-in.
const clap_host_t kHost = {CLAP_VERSION_INIT, nullptr,  "vorlix plug-in hosts", "The Vorlix authors", "", "0",
                           noExtension,       noRequest, noRequest,             noRequest};

RecordingHost::RecordingHost()
    : host_{CLAP_VERSION_INIT, this,         "vorlix recording host", "The Vorlix authors", "", "0",
            extension,         requestRestart, requestProcess,        requestCallback},
      params_{rescan, clear, requestFlush},
      latency_{latencyChanged},
      threadCheck_{isMainThread, isAudioThread} {
    // rescan() appends only within this room, so it never allocates during a plug-in's call.
    rescans.reserve(64);
}

// The answers point at members, so this object must outlive the plug-in. `offersThreadCheck` is
// read at each query and has to be set before the plug-in asks.
const void* RecordingHost::extension(const clap_host_t* host, const char* id) {
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &of(host).params_;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &of(host).latency_;
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0 && of(host).offersThreadCheck) return &of(host).threadCheck_;
    return nullptr;
}

void RecordingHost::rescan(const clap_host_t* host, clap_param_rescan_flags flags) {
    RecordingHost& self = of(host);
    // Once the room is used up further flags are dropped, but a call off the main thread is still
    // counted.
    if (self.rescans.size() < self.rescans.capacity()) self.rescans.push_back(flags);
    if (!self.onMainThread) ++self.rescansElsewhere;
}

void RecordingHost::latencyChanged(const clap_host_t* host) {
    RecordingHost& self = of(host);
    ++self.latencyChanges;
    if (!self.onMainThread) ++self.latencyChangesElsewhere;
}

ClapFile::ClapFile(const std::string& path) : object_(path) {
    // A Windows host finds clap_entry as any export; its address is the data's.
    entry = static_cast<const clap_plugin_entry_t*>(object_.symbol("clap_entry"));
    // A failed init must not be paired with deinit, so the entry is cleared and the destructor
    // skips it. A null factory after a good init leaves the entry set: ok() is false, yet deinit
    // still runs.
    if (entry == nullptr || !entry->init(path.c_str())) {
        entry = nullptr;
        return;
    }
    factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

ClapFile::~ClapFile() {
    // Runs before the members are destroyed, so the library is still loaded for this call.
    if (entry != nullptr) entry->deinit();
}

// The table's context is this object. Adding beyond the reserved room can move the events, so
// header pointers from get() hold only until the next add.
EventList::EventList() : list_{this, count, get} { events_.reserve(64); }

// Events are not sorted here; CLAP wants them in time order, so the caller adds them that way.
void EventList::add(uint32_t time, double value, clap_id param, uint16_t type) {
    clap_event_param_value_t event{};
    event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    event.param_id = param;
    // -1 is CLAP's wildcard: the change applies to the parameter as a whole, not to one note,
    // port, channel or key.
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

const clap_event_header_t* EventList::get(const clap_input_events_t* list, uint32_t index) {
    const auto& events = static_cast<const EventList*>(list->ctx)->events_;
    return index < events.size() ? &events[index].header : nullptr;
}

OutputEvents::OutputEvents() : list_{this, push} {
    values.reserve(64);
    ids.reserve(64);
    times.reserve(64);
}

// Clearing a vector keeps its capacity, so the reserved room survives from block to block.
void OutputEvents::clear() {
    values.clear();
    ids.clear();
    times.clear();
}

bool OutputEvents::push(const clap_output_events_t* list, const clap_event_header_t* event) {
    auto* self = static_cast<OutputEvents*>(list->ctx);
    // The type is checked before the cast below, since only this event has the value layout.
    // Testing `values` is enough because the three vectors had equal reserves and grow together.
    if (event->type != CLAP_EVENT_PARAM_VALUE || self->values.size() == self->values.capacity()) return false;
    const auto* change = reinterpret_cast<const clap_event_param_value_t*>(event);
    self->values.push_back(change->value);
    self->ids.push_back(change->param_id);
    self->times.push_back(event->time);
    return true;
}

MemoryStream::MemoryStream(std::vector<uint8_t>& bytes, size_t chunk, bool fail)
    : bytes_(bytes), chunk_(chunk), fail_(fail), in_{this, read}, out_{this, write} {}

int64_t MemoryStream::read(const clap_istream_t* stream, void* buffer, uint64_t size) {
    auto* memory = static_cast<MemoryStream*>(stream->ctx);
    if (memory->fail_) return -1;
    // Each call gives the smallest of what is left, what was asked and the chunk. Ten bytes with a
    // chunk of 4 come as 4, 4 and 2, then 0 for the end.
    size_t n = memory->bytes_.size() - memory->at_;
    if (n > size) n = static_cast<size_t>(size);  // below a size_t already
    if (memory->chunk_ != 0 && n > memory->chunk_) n = memory->chunk_;
    if (n == 0) return 0;  // an empty vector may hold no memory at all
    std::memcpy(buffer, memory->bytes_.data() + memory->at_, n);
    memory->at_ += n;
    return static_cast<int64_t>(n);
}

int64_t MemoryStream::write(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    auto* memory = static_cast<MemoryStream*>(stream->ctx);
    if (memory->fail_) return -1;
    uint64_t n = size;
    // A shortened write returns the smaller count, so the plug-in has to call again with the rest:
    // ten bytes with a chunk of 4 take three calls.
    if (memory->chunk_ != 0 && n > memory->chunk_) n = memory->chunk_;
    const auto* from = static_cast<const uint8_t*>(buffer);
    memory->bytes_.insert(memory->bytes_.end(), from, from + n);
    return static_cast<int64_t>(n);
}

Plugin::Plugin(const ClapFile& file, const PluginShape& shape, const clap_host_t* host)
    : channels_(static_cast<uint32_t>(shape.channels)) {
    if (!file.ok()) return;
    plugin_ = file.factory->create_plugin(file.factory, host != nullptr ? host : &kHost, shape.id);
    if (plugin_ == nullptr) return;
    // CLAP requires init before other use of a new plug-in. One that fails is destroyed here, and
    // ok() then answers false.
    if (!plugin_->init(plugin_)) {
        plugin_->destroy(plugin_);
        plugin_ = nullptr;
        return;
    }
    // An extension the plug-in lacks stays null. value(), flush(), save() and load() use theirs
    // without a check, so they need a plug-in that has them.
    params = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
    audioPorts = static_cast<const clap_plugin_audio_ports_t*>(plugin_->get_extension(plugin_, CLAP_EXT_AUDIO_PORTS));
    latencyExtension = static_cast<const clap_plugin_latency_t*>(plugin_->get_extension(plugin_, CLAP_EXT_LATENCY));
}

Plugin::~Plugin() {
    if (plugin_ == nullptr) return;
    // CLAP allows destroy only on an inactive plug-in.
    deactivate();
    plugin_->destroy(plugin_);
}

bool Plugin::activate(double sampleRate, uint32_t maxFrames) {
    // A block may hold from 1 to maxFrames frames.
    active_ = plugin_->activate(plugin_, sampleRate, 1, maxFrames) && plugin_->start_processing(plugin_);
    return active_;
}

void Plugin::deactivate() {
    if (!active_) return;
    // The reverse of activation; the flag makes a second call do nothing.
    plugin_->stop_processing(plugin_);
    plugin_->deactivate(plugin_);
    active_ = false;
}

clap_process_status Plugin::process(float* const* inputs, float* const* outputs, uint32_t frames,
                                    const EventList* events, OutputEvents* reported, bool withAudio) {
    clap_audio_buffer_t in{};
    in.data32 = const_cast<float**>(inputs);
    in.channel_count = channels_;
    clap_audio_buffer_t out{};
    out.data32 = const_cast<float**>(outputs);
    out.channel_count = channels_;
    // A plug-in that ignores the mask thus seems to claim every channel constant, and varying
    // output then fails the check below.
    out.constant_mask = ~uint64_t{0};  // the plug-in must clear it
    clap_process_t process{};
    // In CLAP, -1 means that no steady time is available.
    process.steady_time = -1;
    process.frames_count = frames;
    process.audio_inputs = withAudio ? &in : nullptr;
    process.audio_outputs = withAudio ? &out : nullptr;
    process.audio_inputs_count = withAudio ? 1 : 0;
    process.audio_outputs_count = withAudio ? 1 : 0;
    // CLAP needs both event lists on every block, so a null argument is replaced by a member's
    // list.
    process.in_events = (events != nullptr ? events : &noEvents_)->list();
    process.out_events = (reported != nullptr ? reported : &ignored_)->list();
    const clap_process_status status = plugin_->process(plugin_, &process);
    // A refused block wrote nothing, its mask included: nothing to check.
    if (!withAudio || status == CLAP_PROCESS_ERROR) return status;
    // Not reached for a refused block or one without audio: the member then keeps the mask of an
    // earlier block.
    constantMask = out.constant_mask;
    // A channel claimed constant must hold one value throughout.
    for (uint32_t c = 0; c < channels_; ++c) {
        // The shift binds before the &. With mask 2 and two channels, channel 0 is skipped and
        // channel 1 compared.
        if ((constantMask >> c & 1u) == 0) continue;
        if (outputs == nullptr || outputs[c] == nullptr) return CLAP_PROCESS_ERROR;
        for (uint32_t k = 1; k < frames; ++k) {
            // Bits are compared, not values: 0.0 and -0.0 count as different, while equal NaN
            // patterns count as the same.
            if (std::memcmp(&outputs[c][k], &outputs[c][0], sizeof(float)) != 0) return CLAP_PROCESS_ERROR;
        }
    }
    return status;
}

void Plugin::reset() { plugin_->reset(plugin_); }

double Plugin::value(clap_id id) const {
    double value = std::numeric_limits<double>::quiet_NaN();
    // A refusal gives NaN even if the plug-in had already written to `value`.
    if (!params->get_value(plugin_, id, &value)) return std::numeric_limits<double>::quiet_NaN();
    return value;
}

void Plugin::flush(const EventList& events) { params->flush(plugin_, events.list(), ignored_.list()); }

uint32_t Plugin::latency() const {
    if (latencyExtension == nullptr || latencyExtension->get == nullptr) return UINT32_MAX;
    return latencyExtension->get(plugin_);
}

bool Plugin::save(std::vector<uint8_t>& bytes, size_t chunk, bool failWrites) const {
    // The stream appends, so bytes from an earlier save would otherwise stay in front.
    bytes.clear();
    MemoryStream memory(bytes, chunk, failWrites);
    return state->save(plugin_, memory.out());
}

bool Plugin::load(const std::vector<uint8_t>& bytes, size_t chunk, bool failReads) {
    // The stream takes a vector it could also write to, so a const input is copied first.
    std::vector<uint8_t> copy = bytes;
    MemoryStream memory(copy, chunk, failReads);
    return state->load(plugin_, memory.in());
}

}  // namespace plugin_hosts::clap
