// A small LV2 host, for the tests and the benchmark: the bundles as a host
// sees them through lilv, vorlix.lv2 and vorlix-cv.lv2 loaded on their own
// into one lilv world per program, their plug-ins found by URI and
// instantiated.
#pragma once

#include <lilv/lilv.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plugin_hosts::lv2 {

constexpr const char* kMonoUri = "https://vorlix.example/lv2/vorlix";
constexpr const char* kStereoUri = "https://vorlix.example/lv2/vorlix-stereo";
constexpr const char* kCvUri = "https://vorlix.example/lv2/vorlix-cv";

// The folders of the two bundles, each ending in a slash.
constexpr const char* kMainBundle = VORLIX_LV2_BUNDLE "/";
constexpr const char* kCvBundle = VORLIX_LV2_CV_BUNDLE "/";

// Null when neither bundle lists `uri`.
const LilvPlugin* bundlePlugin(const char* uri);
// The plug-ins that the bundle in `folder` lists, sorted.
std::vector<std::string> bundlePluginUris(const char* folder);
// The lilv world holding both bundles.
LilvWorld* bundleWorld();

// The plug-in `uri` of the bundle in `folder` (ending in a slash), in a
// lilv world of that bundle alone, made once per folder and kept: another
// build's vorlix.lv2, whose plug-ins have this build's URIs. Null when the
// bundle does not list it.
const LilvPlugin* otherBundlePlugin(const char* folder, const char* uri);

// One instance, freed with the object. ok() is false when the plug-in
// refused to instantiate.
class PluginInstance {
public:
    PluginInstance(const char* uri, double sampleRate);
    // Of a plug-in found otherwise (otherBundlePlugin); none for null.
    PluginInstance(const LilvPlugin* plugin, double sampleRate);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    bool ok() const { return instance_ != nullptr; }
    void connect(uint32_t port, void* data) { lilv_instance_connect_port(instance_, port, data); }
    void activate() { lilv_instance_activate(instance_); }
    void deactivate() { lilv_instance_deactivate(instance_); }
    void run(uint32_t frames) { lilv_instance_run(instance_, frames); }
    // The address of the plug-in's run callback, to find its loaded image.
    const void* runEntry() const;

private:
    LilvInstance* instance_ = nullptr;
};

}  // namespace plugin_hosts::lv2
