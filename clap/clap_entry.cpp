// The file's one exported symbol, clap_entry, and everything a CLAP host
// reaches from it: the plug-in factory with the mono and the stereo plug-in,
// each instance's callbacks and its audio-ports, params, latency and state
// extensions. The parameters are the adapter's table (parameters.h); the
// ids and the version come from clap/CMakeLists.txt.
#include <cstring>
#include <new>

#include "clap/entry.h"
#include "clap/ext/audio-ports.h"
#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/plugin-factory.h"
#include "clap_saturator.h"
#include "fixed_text.h"
#include "parameter_text.h"
#include "parameters.h"

namespace vorlix_clap {
namespace {

// The null at the end is how a host finds the length of the list, so it must stay last when a
// feature is added. The host gets a pointer to this array through the descriptor, which is why it
// has static storage.
const char* kMonoFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DISTORTION,
                               CLAP_PLUGIN_FEATURE_MONO, nullptr};
const char* kStereoFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DISTORTION,
                                 CLAP_PLUGIN_FEATURE_STEREO, nullptr};

constexpr const char* kVendor = "The Vorlix authors";
// For T = 0.5 an input of 0.5 gives 0.5 - 0.25/2 = 0.375, and an input of 1, which is 2T, gives 1
// - 1/2 = 0.5. The slope 1 - |x|/(2T) reaches zero there, so the curve meets the flat part without
// a corner.
constexpr const char* kDescription = "A parabolic saturator: the curve y = x - x|x|/(4T), held at T from |x| = 2T";

// The order carries meaning: createPlugin takes the channel count from the position, entry 0 being
// one channel and entry 1 two. Instances keep a pointer to their entry, so the table must outlive
// them all.
const clap_plugin_descriptor_t kDescriptors[] = {
    {CLAP_VERSION_INIT, VORLIX_CLAP_ID_MONO, "qz:Vorlix", kVendor, "", "", "", VORLIX_VERSION, kDescription,
     kMonoFeatures},
    {CLAP_VERSION_INIT, VORLIX_CLAP_ID_STEREO, "qz:Vorlix Stereo", kVendor, "", "", "", VORLIX_VERSION, kDescription,
     kStereoFeatures},
};
constexpr uint32_t kDescriptorCount = sizeof kDescriptors / sizeof kDescriptors[0];

// Callbacks get back to the C++ object through plugin_data, which the constructor sets. The
// pointer must therefore be one that createPlugin returned.
ClapSaturator* instance(const clap_plugin_t* plugin) { return ClapSaturator::of(plugin); }

// ---------------------------------------------------------------- plug-in --
bool init(const clap_plugin_t* plugin) { return instance(plugin)->init(); }
// The clap_plugin_t the host holds is a member of the object deleted here, so the host's pointer
// dies with it.
void destroy(const clap_plugin_t* plugin) { delete instance(plugin); }
// The minimum block size is ignored; only the maximum matters, as the limit that process checks
// each block against.
bool activate(const clap_plugin_t* plugin, double sampleRate, uint32_t, uint32_t maxFrames) {
    return instance(plugin)->activate(sampleRate, maxFrames);
}
void deactivate(const clap_plugin_t* plugin) { instance(plugin)->deactivate(); }
// Nothing is prepared or released around processing: activate and deactivate do that work, so
// these two callbacks have nothing to undo.
bool startProcessing(const clap_plugin_t*) { return true; }
void stopProcessing(const clap_plugin_t*) {}
void reset(const clap_plugin_t* plugin) { instance(plugin)->reset(); }
clap_process_status process(const clap_plugin_t* plugin, const clap_process_t* process) {
    if (process == nullptr) return CLAP_PROCESS_ERROR;
    return instance(plugin)->process(*process);
}
void onMainThread(const clap_plugin_t* plugin) { instance(plugin)->onMainThread(); }

// ------------------------------------------------------------ audio ports --
uint32_t audioPortCount(const clap_plugin_t*, bool) { return 1; }

// Each direction has one port, so index 0 is the only valid one. The channel count comes from the
// instance, which lets the mono and the stereo plug-in share this callback.
bool audioPortInfo(const clap_plugin_t* plugin, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
    if (index != 0 || info == nullptr) return false;
    const int channels = instance(plugin)->channels();
    std::memset(info, 0, sizeof *info);
    // Input and output are a pair the host may give one buffer.
    info->id = isInput ? 0 : 1;
    // Each port names the other's id: the input, id 0, points to 1 and the output, id 1, points to
    // 0. Changing an id means changing its partner's entry too.
    info->in_place_pair = isInput ? 1 : 0;
    vorlix_adapter::copyText(info->name, isInput ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = static_cast<uint32_t>(channels);
    info->port_type = channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
    return true;
}

const clap_plugin_audio_ports_t kAudioPorts = {audioPortCount, audioPortInfo};

// ------------------------------------------------------------------ params --
using vorlix_adapter::kParameters;
using vorlix_adapter::Parameter;

uint32_t paramCount(const clap_plugin_t*) { return vorlix_adapter::kParameterCount; }

// Hosts walk this by index, while the value and text callbacks take an id. Both go through the
// same isParameter check, so the table's ids and positions have to cover the same range.
bool paramInfo(const clap_plugin_t*, uint32_t index, clap_param_info_t* info) {
    if (!vorlix_adapter::isParameter(index) || info == nullptr) return false;
    const Parameter& p = kParameters[index];
    // Fields not set below, such as the cookie and the module path, stay null or empty. Parameter
    // events are matched by id alone, so no cookie is needed.
    std::memset(info, 0, sizeof *info);
    info->id = p.id;
    info->flags = CLAP_PARAM_IS_AUTOMATABLE;
    if (p.steps > 0) info->flags |= CLAP_PARAM_IS_STEPPED;
    if ((p.flags & vorlix_adapter::kHostBypass) != 0) info->flags |= CLAP_PARAM_IS_BYPASS;
    vorlix_adapter::copyText(info->name, p.name);
    info->min_value = static_cast<double>(p.minimum);
    info->max_value = static_cast<double>(p.maximum);
    info->default_value = static_cast<double>(p.defaultValue);
    return true;
}

bool paramValue(const clap_plugin_t* plugin, clap_id id, double* value) {
    if (!vorlix_adapter::isParameter(id) || value == nullptr) return false;
    *value = static_cast<double>(instance(plugin)->currentValue(id));
    return true;
}

// The value's text with its unit after it, as CLAP has no place for units:
// "0.25", "6 dB", "50 %", "4x".
bool valueToText(const clap_plugin_t*, clap_id id, double value, char* text, uint32_t size) {
    if (text == nullptr || size == 0) return false;
    // The number is written first and the unit appended in the same buffer, so a failure here
    // leaves before any unit is looked up.
    if (!vorlix_adapter::writeParameterText(id, value, text, size)) return false;
    const char* unit = vorlix_adapter::parameter(id).unit;
    if (unit[0] == '\0') return true;
    uint32_t n = 0;
    while (text[n] != '\0') ++n;
    uint32_t unitLength = 0;
    while (unit[unitLength] != '\0') ++unitLength;
    // Room is needed for the number, a space, the unit and the terminator: "6 dB" takes 1 + 1 + 2
    // + 1 = 5 bytes, so a size of 4 fails. The text is then emptied, so that the number is not
    // left standing without its unit.
    if (n + 1 + unitLength + 1 > size) {
        text[0] = '\0';
        return false;
    }
    text[n++] = ' ';
    // The bound is inclusive so that the unit's terminator is copied too; the space has just
    // overwritten the number's own.
    for (uint32_t k = 0; k <= unitLength; ++k) text[n + k] = unit[k];
    return true;
}

bool textToValue(const clap_plugin_t*, clap_id id, const char* text, double* value) {
    if (text == nullptr || value == nullptr) return false;
    return vorlix_adapter::readParameterText(id, text, *value);
}

// The output events go unused: values changed by a state that flush picks up are not reported back
// as events, as process does.
void paramFlush(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t*) {
    instance(plugin)->flush(in);
}

// These tables are filled by position, so the functions must stay in the order of the fields in
// the CLAP struct.
const clap_plugin_params_t kParams = {paramCount, paramInfo, paramValue, valueToText, textToValue, paramFlush};

// ----------------------------------------------------------------- latency --
uint32_t latencyGet(const clap_plugin_t* plugin) { return instance(plugin)->latency(); }

const clap_plugin_latency_t kLatency = {latencyGet};

// ------------------------------------------------------------------- state --
bool saveState(const clap_plugin_t* plugin, const clap_ostream_t* stream) { return instance(plugin)->save(stream); }
bool loadState(const clap_plugin_t* plugin, const clap_istream_t* stream) { return instance(plugin)->load(stream); }

const clap_plugin_state_t kState = {saveState, loadState};

// Ids are compared by content because the host passes its own copy of the string. The tables hold
// no instance data, so all instances share them, and null tells the host that an extension is not
// supported.
const void* extension(const clap_plugin_t*, const char* id) {
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kLatency;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kState;
    return nullptr;
}

// ----------------------------------------------------------------- factory --
uint32_t pluginCount(const clap_plugin_factory_t*) { return kDescriptorCount; }

const clap_plugin_descriptor_t* pluginDescriptor(const clap_plugin_factory_t*, uint32_t index) {
    return index < kDescriptorCount ? &kDescriptors[index] : nullptr;
}

const clap_plugin_t* createPlugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
    // The version is checked before anything is made, so a host with an incompatible CLAP version
    // gets null and no instance.
    if (host == nullptr || id == nullptr || !clap_version_is_compatible(host->clap_version)) return nullptr;
    for (uint32_t k = 0; k < kDescriptorCount; ++k) {
        if (std::strcmp(id, kDescriptors[k].id) != 0) continue;
        // The nothrow form turns a failed allocation into null, as an exception must not cross the
        // C interface to the host. Position k = 0 gives 1 channel and k = 1 gives 2.
        auto* made = new (std::nothrow) ClapSaturator(&kDescriptors[k], static_cast<int>(k) + 1, host);
        if (made == nullptr) return nullptr;
        // The constructor leaves the callbacks null, so each one has to be set here before the
        // host sees the pointer.
        clap_plugin_t& plugin = made->callbacks();
        plugin.init = init;
        plugin.destroy = destroy;
        plugin.activate = activate;
        plugin.deactivate = deactivate;
        plugin.start_processing = startProcessing;
        plugin.stop_processing = stopProcessing;
        plugin.reset = reset;
        plugin.process = process;
        plugin.get_extension = extension;
        plugin.on_main_thread = onMainThread;
        return made->plugin();
    }
    return nullptr;
}

const clap_plugin_factory_t kFactory = {pluginCount, pluginDescriptor, createPlugin};

// ------------------------------------------------------------------- entry --
bool entryInit(const char*) { return true; }
// Entry init allocates nothing and the factory is a constant, so there is nothing to free.
void entryDeinit() {}
const void* entryFactory(const char* id) {
    return id != nullptr && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}

}  // namespace
}  // namespace vorlix_clap

// Exported by its declaration in clap/entry.h.
extern "C" const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, vorlix_clap::entryInit, vorlix_clap::entryDeinit,
                                                   vorlix_clap::entryFactory};
