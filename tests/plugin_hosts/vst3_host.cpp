/*
 * Plays the host's side of VST3: a module is entered, its factory makes a component, and the
 * processor and controller asked of that component are driven through tables of function pointers.
 * Objects handed to the plug-in are faces whose first member points to a constexpr table and whose
 * second names the owner, so a callback finds its C++ object from the self it receives. References
 * are handed back before the module is left, and the module is left before it is unloaded. A
 * Vst3File must therefore outlive the Plugins made from it.
 */
#include "vst3_host.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>

namespace plugin_hosts::vst3 {

namespace {

// Every object of the host's is the test's own, on its stack or in its
// fixtures: it knows no other interface and counts no references.
v3_result V3_API noInterface(void*, const v3_tuid, void** object) {
    *object = nullptr;
    return kNoInterface;
}
uint32_t V3_API oneReference(void*) { return 1; }

// Fills the three slots for host objects whose lifetime the plug-in cannot affect; the component
// handler has its own, because there references are counted.
constexpr void fillUnknown(v3_funknown& table) {
    table.query_interface = noInterface;
    table.ref = oneReference;
    table.unref = oneReference;
}

// ------------------------------------------------- parameter changes --
ParameterChanges::Queue* queueOf(void* self) { return static_cast<ParameterChanges::QueueFace*>(self)->owner; }
ParameterChanges* changesOf(void* self) { return static_cast<ParameterChanges::Face*>(self)->owner; }

v3_param_id V3_API queueId(void* self) { return queueOf(self)->id; }
int32_t V3_API pointCount(void* self) { return queueOf(self)->count; }

v3_result V3_API getPoint(void* self, int32_t index, int32_t* offset, double* value) {
    ParameterChanges::Queue* queue = queueOf(self);
    if (index < 0 || index >= queue->count) return kInvalidArg;
    *offset = queue->offsets[index];
    *value = queue->values[index];
    return kOk;
}

v3_result V3_API addPoint(void* self, int32_t offset, double value, int32_t* index) {
    ParameterChanges::Queue* queue = queueOf(self);
    // The arrays hold 64 points, so the 65th is refused and neither the queue nor index changes.
    // Points stay in order of arrival, without sorting by offset.
    if (queue->count == 64) return kFalse;
    queue->offsets[queue->count] = offset;
    queue->values[queue->count] = value;
    if (index != nullptr) *index = queue->count;
    ++queue->count;
    return kOk;
}

int32_t V3_API queueCount(void* self) { return changesOf(self)->queueCount(); }

v3_param_value_queue** V3_API queueData(void* self, int32_t index) {
    ParameterChanges::Queue* queue = changesOf(self)->queueAt(index);
    return queue != nullptr ? static_cast<v3_param_value_queue**>(static_cast<void*>(&queue->face)) : nullptr;
}

v3_param_value_queue** V3_API addQueue(void* self, v3_param_id* id, int32_t* index) {
    ParameterChanges* changes = changesOf(self);
    ParameterChanges::Queue* queue = changes->queue(*id, true);
    if (queue == nullptr) return nullptr;
    if (index != nullptr) *index = changes->queueCount() - 1;
    return static_cast<v3_param_value_queue**>(static_cast<void*>(&queue->face));
}

constexpr v3_param_changes_cpp changesTable() {
    v3_param_changes_cpp table{};
    fillUnknown(table);
    table.changes.get_param_count = queueCount;
    table.changes.get_param_data = queueData;
    table.changes.add_param_data = addQueue;
    return table;
}

constexpr v3_param_value_queue_cpp queueTable() {
    v3_param_value_queue_cpp table{};
    fillUnknown(table);
    table.queue.get_param_id = queueId;
    table.queue.get_point_count = pointCount;
    table.queue.get_point = getPoint;
    table.queue.add_point = addPoint;
    return table;
}

constexpr v3_param_changes_cpp kChangesTable = changesTable();
constexpr v3_param_value_queue_cpp kQueueTable = queueTable();

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

}  // namespace

// ---------------------------------------------------------- class ids --
namespace {

// Which word and which of its bytes (counted from the top) each byte of a
// TUID holds, as travesty's V3_ID lays them out: in COM order on Windows
// (the first word and the halves of the second little-endian), word by word
// from the top elsewhere.
struct Place {
    int word, byte;
};
#if V3_COM_COMPAT
// For an id that starts C1F6C23A83B9E542, byte 0 is the last byte of word 0, 3A, and byte 4 is the
// second of word 1, B9.
constexpr Place kLayout[16] = {{0, 3}, {0, 2}, {0, 1}, {0, 0}, {1, 1}, {1, 0}, {1, 3}, {1, 2},
                               {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 0}, {3, 1}, {3, 2}, {3, 3}};
#else
constexpr Place kLayout[16] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3},
                               {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 0}, {3, 1}, {3, 2}, {3, 3}};
#endif

}  // namespace

// Expects 32 hex digits without dashes or braces. A word takes eight characters and a byte two, so
// word 1, byte 1 starts at character 10.
void tuidOf(const char* uid, v3_tuid id) {
    for (int k = 0; k < 16; ++k) {
        const int at = kLayout[k].word * 8 + kLayout[k].byte * 2;
        id[k] = static_cast<uint8_t>(hexDigit(uid[at]) << 4 | hexDigit(uid[at + 1]));
    }
}

std::string uidOf(const v3_tuid id) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string uid(32, '0');
    for (int k = 0; k < 16; ++k) {
        const auto at = static_cast<size_t>(kLayout[k].word * 8 + kLayout[k].byte * 2);
        uid[at] = kDigits[id[k] >> 4];
        uid[at + 1] = kDigits[id[k] & 15];
    }
    return uid;
}

// ------------------------------------------------------ memory stream --
// The stream's table: travesty has none that joins the bstream to funknown.
struct StreamTable : v3_funknown {
    v3_bstream stream;
};

// Stands outside the unnamed namespace, because MemoryStream's friend declaration names a
// StreamCalls in plugin_hosts::vst3; inside it these functions would lose access to the private
// members.
struct StreamCalls {
    static MemoryStream& of(void* self) { return *static_cast<MemoryStream::Face*>(self)->owner; }

    // Hands over the least of what is left, what was asked and the chunk. With 32 bytes and a
    // chunk of 12, requests for 32 get 12, 12, 8 and then 0. The end is a count of 0 with kOk, so
    // a reader has to look at done.
    static v3_result V3_API read(void* self, void* buffer, int32_t size, int32_t* done) {
        MemoryStream& memory = of(self);
        if (done != nullptr) *done = 0;
        if (memory.fail_ || size < 0) return kFalse;
        size_t n = memory.bytes_->size() - memory.at_;
        if (n > static_cast<size_t>(size)) n = static_cast<size_t>(size);
        if (memory.chunk_ != 0 && n > memory.chunk_) n = memory.chunk_;
        // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
        if (n > 0) std::memcpy(buffer, memory.bytes_->data() + memory.at_, n);
        memory.at_ += n;
        if (done != nullptr) *done = static_cast<int32_t>(n);
        return kOk;
    }

    // Appends at the end whatever the read position is, and may take fewer bytes than offered when
    // a chunk is set, so a writer has to go on from done.
    static v3_result V3_API write(void* self, void* buffer, int32_t size, int32_t* done) {
        MemoryStream& memory = of(self);
        if (done != nullptr) *done = 0;
        if (memory.fail_ || size < 0) return kFalse;
        size_t n = static_cast<size_t>(size);
        if (memory.chunk_ != 0 && n > memory.chunk_) n = memory.chunk_;
        const auto* from = static_cast<const uint8_t*>(buffer);
        memory.bytes_->insert(memory.bytes_->end(), from, from + n);
        if (done != nullptr) *done = static_cast<int32_t>(n);
        return kOk;
    }

    static v3_result V3_API seek(void*, int64_t, int32_t, int64_t*) { return kFalse; }

    static v3_result V3_API tell(void* self, int64_t* at) {
        *at = static_cast<int64_t>(of(self).at_);
        return kOk;
    }

    static constexpr StreamTable table() {
        StreamTable made{};
        fillUnknown(made);
        made.stream.read = read;
        made.stream.write = write;
        made.stream.seek = seek;
        made.stream.tell = tell;
        return made;
    }
};

namespace {
constexpr StreamTable kStreamTable = StreamCalls::table();
}  // namespace

// Keeps the address of bytes, which must outlive the stream. The face holds this object's own
// address, so the stream must stay where it was made while the plug-in uses it.
MemoryStream::MemoryStream(std::vector<uint8_t>& bytes, size_t chunk, bool fail)
    : face_{&kStreamTable, this}, bytes_(&bytes), chunk_(chunk), fail_(fail) {}

// ---------------------------------------------------- component handler --
// The handler's table: travesty has none that joins it to funknown.
struct HandlerTable : v3_funknown {
    v3_component_handler handler;
};

struct HandlerCalls {
    static ComponentHandler& of(void* self) { return *static_cast<ComponentHandler::Face*>(self)->owner; }

    static v3_result V3_API query(void* self, const v3_tuid iid, void** object) {
        // Both interfaces are served by one table, so the same pointer answers for either, and a
        // granted query counts as a reference the plug-in must give back.
        if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_component_handler_iid)) {
            ++of(self).references_;
            *object = self;
            return kOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The count starts at 0 and not 1, since the owner's own hold is left out; reaching 0 frees
    // nothing.
    static uint32_t V3_API ref(void* self) { return static_cast<uint32_t>(++of(self).references_); }
    static uint32_t V3_API unref(void* self) { return static_cast<uint32_t>(--of(self).references_); }

    // Serves as begin_edit and as end_edit, so a gesture with one perform_edit counts as 3 edits.
    static v3_result V3_API edit(void* self, v3_param_id) {
        ++of(self).editCount_;
        return kOk;
    }
    static v3_result V3_API performEdit(void* self, v3_param_id, double) {
        ++of(self).editCount_;
        return kOk;
    }
    static v3_result V3_API restart(void* self, int32_t flags) {
        ComponentHandler& handler = of(self);
        // The first 64 flags are kept and later ones dropped, still with kOk; the bound also keeps
        // restarts() inside the array.
        if (handler.restartCount_ < 64) handler.restartFlags_[handler.restartCount_++] = flags;
        return kOk;
    }

    static constexpr HandlerTable table() {
        HandlerTable made{};
        made.query_interface = query;
        made.ref = ref;
        made.unref = unref;
        made.handler.begin_edit = edit;
        made.handler.perform_edit = performEdit;
        made.handler.end_edit = edit;
        made.handler.restart_component = restart;
        return made;
    }
};

namespace {
constexpr HandlerTable kHandlerTable = HandlerCalls::table();
}  // namespace

ComponentHandler::ComponentHandler() : face_{&kHandlerTable, this} {}

int ComponentHandler::restartsWith(int32_t flag) const {
    int count = 0;
    for (int k = 0; k < restartCount_; ++k) count += (restartFlags_[k] & flag) != 0 ? 1 : 0;
    return count;
}

// --------------------------------------------------------------- file --
Vst3File::Vst3File(const std::string& path) : object_(path) {
    if (!object_.loaded()) return;
#if defined(_WIN32)
    using Entry = bool (*)();
    auto* enter = reinterpret_cast<Entry>(object_.symbol("InitDll"));
    entered_ = enter != nullptr && enter();
#else
    using Entry = bool (*)(void*);
    auto* enter = reinterpret_cast<Entry>(object_.symbol("ModuleEntry"));
    entered_ = enter != nullptr && enter(object_.handle());
#endif
    if (!entered_) return;
    using GetFactory = void* (*)();
    void* getFactory = object_.symbol("GetPluginFactory");
    if (getFactory == nullptr) return;
    someCode = getFactory;
    auto* made = static_cast<v3_plugin_factory**>(reinterpret_cast<GetFactory>(getFactory)());
    if (made == nullptr) return;
    // A factory may lack these newer interfaces; ok() does not ask for them.
    v3_cpp_obj_query_interface(made, v3_plugin_factory_2_iid, &factory2);
    v3_cpp_obj_query_interface(made, v3_plugin_factory_3_iid, &factory3);
    factory = made;
}

// The interfaces go first, while the module is still entered; the exit function comes next, and
// object_ unloads the binary after this body has ended. The exit also runs when entry succeeded
// but no factory was found.
Vst3File::~Vst3File() {
    if (factory3 != nullptr) v3_cpp_obj_unref(factory3);
    if (factory2 != nullptr) v3_cpp_obj_unref(factory2);
    if (factory != nullptr) v3_cpp_obj_unref(factory);
    if (!entered_) return;
#if defined(_WIN32)
    using Exit = bool (*)();
    auto* leave = reinterpret_cast<Exit>(object_.symbol("ExitDll"));
#else
    using Exit = bool (*)();
    auto* leave = reinterpret_cast<Exit>(object_.symbol("ModuleExit"));
#endif
    if (leave != nullptr) leave();
}

// The float 0.01f is widened, and not 0.01 written as a double, so a threshold of 0.01f lands on
// exactly 0. The scale spans three decades: 0.1 gives about 1/3 and 1.0 about 2/3. The threshold
// must be above 0 for the logarithm.
double positionOf(double threshold) {
    const double low = static_cast<double>(0.01f);
    return std::log(threshold / low) / std::log(10.0 / low);
}

double positionOf(v3_param_id id, double value) {
    if (std::isnan(value)) return value;
    if (id == 0) return value <= 0.01f ? 0.0 : value >= 10.0 ? 1.0 : positionOf(value);
    struct Range {
        double low, high;
    };
    // Rows are for ids 1 to 5, found at id - 1; id 0 has returned above, so the index cannot wrap.
    const Range ranges[] = {{-24.0, 36.0}, {-36.0, 24.0}, {0.0, 100.0}, {0.0, 3.0}, {0.0, 1.0}};
    if (id > 5) return value;
    const Range range = ranges[id - 1];
    // Drive 6 gives (6 + 24) / 60 = 0.5, and Quality 2 gives 2 / 3.
    const double position = (value - range.low) / (range.high - range.low);
    return position < 0.0 ? 0.0 : position > 1.0 ? 1.0 : position;
}

// ---------------------------------------------------- parameter changes --
ParameterChanges::ParameterChanges() : self_{&kChangesTable, this}, queues_{} {
    // Each queue's face holds the queue's own address, so a ParameterChanges must not be copied or
    // moved once made.
    for (Queue& queue : queues_) queue.face = {&kQueueTable, &queue};
}

v3_param_changes** ParameterChanges::changes() { return static_cast<v3_param_changes**>(static_cast<void*>(&self_)); }

// An id has at most one queue, found by a linear search. Queues and points are not cleared again,
// so a block with fresh changes needs a fresh object.
ParameterChanges::Queue* ParameterChanges::queue(v3_param_id id, bool make) {
    for (int32_t k = 0; k < queueCount_; ++k) {
        if (queues_[k].id == id) return &queues_[k];
    }
    if (!make || queueCount_ == kQueues) return nullptr;
    Queue& made = queues_[queueCount_++];
    made.id = id;
    made.count = 0;
    return &made;
}

void ParameterChanges::add(int64_t offset, double position, v3_param_id id) {
    Queue* made = queue(id, true);
    addPoint(&made->face, static_cast<int32_t>(offset), position, nullptr);
}

std::vector<std::pair<int32_t, double>> ParameterChanges::points(v3_param_id id) const {
    std::vector<std::pair<int32_t, double>> found;
    for (int32_t k = 0; k < queueCount_; ++k) {
        if (queues_[k].id != id) continue;
        for (int32_t p = 0; p < queues_[k].count; ++p) found.emplace_back(queues_[k].offsets[p], queues_[k].values[p]);
    }
    return found;
}

// ------------------------------------------------------------- plug-in --
Plugin::Plugin(const Vst3File& file, const ClassShape& shape) : channels_(shape.channels) {
    if (!file.ok()) return;
    v3_tuid id;
    tuidOf(shape.uid, id);
    void* made = nullptr;
    if (file.v1()->create_instance(file.factory, id, v3_component_iid, &made) != kOk || made == nullptr) return;
    component = static_cast<v3_component**>(made);
    v3_cpp_obj_initialize(component, nullptr);
    v3_cpp_obj_query_interface(component, v3_audio_processor_iid, &processor);
    // No controller class apart: the component is asked for it, and then
    // initialised as a controller too, as hosts do.
    if (v3_cpp_obj_query_interface(component, v3_edit_controller_iid, &controller) == kOk) {
        v3_cpp_obj_initialize(controller, nullptr);
    }
}

// Processing stops first, while the processor is still held. The controller and the component are
// each terminated, to match their own initialize, before the reference goes back, the component
// last.
Plugin::~Plugin() {
    deactivate();
    if (controller != nullptr) {
        v3_cpp_obj_terminate(controller);
        v3_cpp_obj_unref(controller);
    }
    if (processor != nullptr) v3_cpp_obj_unref(processor);
    if (component != nullptr) {
        v3_cpp_obj_terminate(component);
        v3_cpp_obj_unref(component);
    }
}

// VST3 takes the setup while the component is inactive, then activation, then processing; the
// chain of calls stops at the first refusal.
bool Plugin::activate(double sampleRate, int32_t maxFrames) {
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, maxFrames, sampleRate};
    active_ = p()->setup_processing(processor, &setup) == kOk && c()->set_active(component, 1) == kOk &&
              p()->set_processing(processor, 1) == kOk;
    return active_;
}

void Plugin::deactivate() {
    if (!active_) return;
    p()->set_processing(processor, 0);
    c()->set_active(component, 0);
    active_ = false;
}

void Plugin::restartProcessing() {
    p()->set_processing(processor, 0);
    p()->set_processing(processor, 1);
}

v3_result Plugin::setHandler(ComponentHandler* handler) {
    return e()->set_component_handler(controller, handler != nullptr ? handler->handler() : nullptr);
}

v3_result Plugin::process(float* const* inputs, float* const* outputs, uint32_t frames, ParameterChanges* changes,
                          ParameterChanges* reported, bool withAudio, int32_t sampleSize) {
    v3_audio_bus_buffers in{};
    in.num_channels = channels_;
    in.channel_silence_bitset = inputSilenceFlags;
    in.channel_buffers_32 = const_cast<float**>(inputs);
    v3_audio_bus_buffers out{};
    out.num_channels = channels_;
    out.channel_silence_bitset = ~uint64_t{0};
    out.channel_buffers_32 = const_cast<float**>(outputs);
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = sampleSize;
    data.nframes = static_cast<int32_t>(frames);
    // Without audio the bus counts are 0 and the pointers null, so the plug-in does not see out
    // and lastSilenceFlags ends with all bits set.
    data.num_input_buses = withAudio ? 1 : 0;
    data.num_output_buses = withAudio ? 1 : 0;
    data.inputs = withAudio ? &in : nullptr;
    data.outputs = withAudio ? &out : nullptr;
    data.input_params = changes != nullptr ? changes->changes() : nullptr;
    data.output_params = reported != nullptr ? reported->changes() : nullptr;
    const v3_result result = p()->process(processor, &data);
    lastSilenceFlags = out.channel_silence_bitset;
    return result;
}

v3_result Plugin::save(std::vector<uint8_t>& bytes, size_t chunk, bool fail) const {
    // Cleared first because the stream's write appends; old bytes would otherwise stand before the
    // new state.
    bytes.clear();
    MemoryStream memory(bytes, chunk, fail);
    return c()->get_state(component, memory.stream());
}

v3_result Plugin::load(const std::vector<uint8_t>& bytes, size_t chunk, bool fail) {
    // The stream takes a vector it could write to, so it gets a copy and the caller's bytes stay
    // as they are.
    std::vector<uint8_t> copy = bytes;
    MemoryStream memory(copy, chunk, fail);
    return c()->set_state(component, memory.stream());
}

v3_result Plugin::followState(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> copy = bytes;
    MemoryStream memory(copy);
    return e()->set_component_state(controller, memory.stream());
}

float Plugin::saved(v3_param_id id) const {
    std::vector<uint8_t> bytes;
    // Values of 4 bytes start after the first 8. A state of 12 bytes holds one, so id 0 passes and
    // id 1 gives NaN; 32 bytes hold ids 0 to 5. The test for 12 comes first because size() - 8
    // would wrap around for a state under 8 bytes.
    if (save(bytes) != kOk || bytes.size() < 12 || (bytes.size() - 8) / 4 <= id) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const size_t at = 8 + 4 * static_cast<size_t>(id);
    uint32_t bits = 0;
    // Puts the bytes together from the lowest up, so the result does not depend on this machine's
    // byte order: 00 00 80 3F becomes 0x3F800000, which is 1.0.
    for (size_t k = 0; k < 4; ++k) bits |= static_cast<uint32_t>(bytes[at + k]) << (8 * k);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace plugin_hosts::vst3
