// A small CLAP host, for the tests and the benchmark: it loads vorlix.clap
// (dlopen, or LoadLibrary on Windows) by its one exported symbol, makes
// plug-ins through the factory and runs them on buffers, event lists and
// streams its caller owns. process() itself allocates nothing, so the
// allocation tests can watch the plug-in alone. RecordingHost is a host
// record that offers the params, latency and thread-check extensions and
// notes every request a plug-in makes of it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "clap/entry.h"
#include "clap/ext/audio-ports.h"
#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/ext/thread-check.h"
#include "clap/plugin-factory.h"
#include "shared_object.h"

namespace plugin_hosts::clap {

struct PluginShape {
    const char* id;
    int channels;
};

constexpr PluginShape kPlugins[] = {{VORLIX_CLAP_ID_MONO, 1}, {VORLIX_CLAP_ID_STEREO, 2}};

inline std::ostream& operator<<(std::ostream& out, const PluginShape& shape) { return out << shape.id; }

// The host's record that every plug-in is made with: no extensions, and
// requests that do nothing.
extern const clap_host_t kHost;

// A host that offers the params and latency extensions, and the thread
// check where `offersThreadCheck`, and counts what the plug-in asks of it.
// `onMainThread` is what the thread check answers, and what each request
// notes of its own thread (a request the plug-in may make only on the main
// thread, made elsewhere, is counted apart). Nothing here allocates while a
// plug-in calls it: a request from the audio thread is a count.
class RecordingHost {
public:
    RecordingHost();
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;
    const clap_host_t* record() const { return &host_; }

    bool offersThreadCheck = false;
    bool onMainThread = true;

    std::vector<clap_param_rescan_flags> rescans;  // room for 64 reserved
    int rescansElsewhere = 0;
    int latencyChanges = 0;
    int latencyChangesElsewhere = 0;
    int restarts = 0;  // request_restart, from any thread
    int callbacks = 0;  // request_callback
    int processRequests = 0;
    int flushRequests = 0;

private:
    static RecordingHost& of(const clap_host_t* host) { return *static_cast<RecordingHost*>(host->host_data); }
    static const void* extension(const clap_host_t* host, const char* id);
    static void requestRestart(const clap_host_t* host) { ++of(host).restarts; }
    static void requestProcess(const clap_host_t* host) { ++of(host).processRequests; }
    static void requestCallback(const clap_host_t* host) { ++of(host).callbacks; }
    static void rescan(const clap_host_t* host, clap_param_rescan_flags flags);
    static void clear(const clap_host_t*, clap_id, clap_param_clear_flags) {}
    static void requestFlush(const clap_host_t* host) { ++of(host).flushRequests; }
    static void latencyChanged(const clap_host_t* host);
    static bool isMainThread(const clap_host_t* host) { return of(host).onMainThread; }
    static bool isAudioThread(const clap_host_t* host) { return !of(host).onMainThread; }

    clap_host_t host_;
    clap_host_params_t params_;
    clap_host_latency_t latency_;
    clap_host_thread_check_t threadCheck_;
};

// The .clap loaded and its entry initialised; deinitialised and unloaded
// with the object.
class ClapFile {
public:
    explicit ClapFile(const std::string& path = VORLIX_CLAP_FILE);
    ~ClapFile();
    ClapFile(const ClapFile&) = delete;
    ClapFile& operator=(const ClapFile&) = delete;

    bool ok() const { return factory != nullptr; }
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

private:
    SharedObject object_;
};

// Parameter events for one block, in the order given.
class EventList {
public:
    EventList();
    void add(uint32_t time, double value, clap_id param = 0, uint16_t type = CLAP_EVENT_PARAM_VALUE);
    const clap_input_events_t* list() const { return &list_; }
    size_t size() const { return events_.size(); }

private:
    static uint32_t count(const clap_input_events_t* list);
    static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index);
    std::vector<clap_event_param_value_t> events_;
    clap_input_events_t list_;
};

// Parameter values the plug-in reported, with room reserved beforehand:
// each value, and beside it its parameter's id and its frame.
class OutputEvents {
public:
    OutputEvents();
    const clap_output_events_t* list() const { return &list_; }
    void clear();
    std::vector<double> values;
    std::vector<clap_id> ids;
    std::vector<uint32_t> times;

private:
    static bool push(const clap_output_events_t* list, const clap_event_header_t* event);
    clap_output_events_t list_;
};

// A state's bytes as the streams a host hands over: read from and written to
// `bytes`, `chunk` bytes at most per call (0: all), every call failing with
// `fail`.
class MemoryStream {
public:
    explicit MemoryStream(std::vector<uint8_t>& bytes, size_t chunk = 0, bool fail = false);
    const clap_istream_t* in() const { return &in_; }
    const clap_ostream_t* out() const { return &out_; }

private:
    static int64_t read(const clap_istream_t* stream, void* buffer, uint64_t size);
    static int64_t write(const clap_ostream_t* stream, const void* buffer, uint64_t size);
    std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
    size_t chunk_;
    bool fail_;
    clap_istream_t in_;
    clap_ostream_t out_;
};

class Plugin {
public:
    // Made for `host`, or for a host offering no extension.
    Plugin(const ClapFile& file, const PluginShape& shape, const clap_host_t* host = nullptr);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool ok() const { return plugin_ != nullptr; }
    const clap_plugin_t* plugin() const { return plugin_; }
    bool activate(double sampleRate = 48000.0, uint32_t maxFrames = 4096);
    void deactivate();

    // One block: channel c reads inputs[c] and writes outputs[c] (null for
    // missing ones); no input or output buffer at all when `withAudio` is
    // false. The output's constant mask starts all set, and the plug-in's
    // answer is kept in `constantMask`: a channel it claims constant must
    // be (every sample the first's bits), else this answers
    // CLAP_PROCESS_ERROR.
    clap_process_status process(float* const* inputs, float* const* outputs, uint32_t frames,
                                const EventList* events = nullptr, OutputEvents* reported = nullptr,
                                bool withAudio = true);
    uint64_t constantMask = 0;
    // The plug-in's reset, as a host calls it between two runs of a song.
    void reset();

    // The params extension's value of `id` (NaN when refused), the
    // threshold's (id 0), flush, the latency extension's figure (UINT32_MAX
    // without one), and the state extension through memory streams; `chunk`
    // bytes at most per stream call (0: all).
    double value(clap_id id) const;
    double threshold() const { return value(0); }
    void flush(const EventList& events);
    uint32_t latency() const;
    bool save(std::vector<uint8_t>& bytes, size_t chunk = 0, bool failWrites = false) const;
    bool load(const std::vector<uint8_t>& bytes, size_t chunk = 0, bool failReads = false);

    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_audio_ports_t* audioPorts = nullptr;
    const clap_plugin_latency_t* latencyExtension = nullptr;

private:
    const clap_plugin_t* plugin_ = nullptr;
    uint32_t channels_;
    bool active_ = false;
    const EventList noEvents_;
    OutputEvents ignored_;  // what the plug-in reports when the caller takes nothing
};

}  // namespace plugin_hosts::clap
