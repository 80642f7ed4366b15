// A small CLAP host, for the tests and the benchmark: it loads vorlix.clap
// (dlopen, or LoadLibrary on Windows) by its one exported symbol, makes
// plug-ins through the factory and runs them on buffers, event lists and
// streams its caller owns. process() itself allocates nothing, so the
// allocation tests can watch the plug-in alone.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "clap/entry.h"
#include "clap/ext/audio-ports.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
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

// Parameter values the plug-in reported, with room reserved beforehand.
class OutputEvents {
public:
    OutputEvents();
    const clap_output_events_t* list() const { return &list_; }
    std::vector<double> values;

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
    // false.
    clap_process_status process(float* const* inputs, float* const* outputs, uint32_t frames,
                                const EventList* events = nullptr, OutputEvents* reported = nullptr,
                                bool withAudio = true);

    // The params extension's value, flush, and the state extension through
    // memory streams; `chunk` bytes at most per stream call (0: all).
    double threshold() const;
    void flush(const EventList& events);
    bool save(std::vector<uint8_t>& bytes, size_t chunk = 0, bool failWrites = false) const;
    bool load(const std::vector<uint8_t>& bytes, size_t chunk = 0, bool failReads = false);

    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_audio_ports_t* audioPorts = nullptr;

private:
    const clap_plugin_t* plugin_ = nullptr;
    uint32_t channels_;
    bool active_ = false;
    const EventList noEvents_;
    OutputEvents ignored_;  // what the plug-in reports when the caller takes nothing
};

}  // namespace plugin_hosts::clap
