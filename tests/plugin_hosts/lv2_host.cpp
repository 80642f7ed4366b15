/*
 * Finds LV2 plug-ins in bundles through lilv and makes instances of them. A lookup takes a world
 * that is loaded once and kept until the process ends, because the plug-in pointers it returns
 * belong to that world. The nodes built for a lookup are temporary and are freed before it
 * returns. An instance is then made from such a pointer, or straight from a URI in the main world.
 */
#include "lv2_host.h"

#include <algorithm>
#include <map>

namespace plugin_hosts::lv2 {

LilvWorld* bundleWorld() {
    // The lambda runs once, at the first call. Only these two folders are loaded, so installed
    // plug-ins can't turn up in a lookup.
    static LilvWorld* world = [] {
        LilvWorld* w = lilv_world_new();
        for (const char* folder : {kMainBundle, kCvBundle}) {
            LilvNode* bundle = lilv_new_file_uri(w, nullptr, folder);
            lilv_world_load_bundle(w, bundle);
            lilv_node_free(bundle);
        }
        return w;
    }();
    return world;
}

const LilvPlugin* bundlePlugin(const char* uri) {
    LilvWorld* world = bundleWorld();
    LilvNode* node = lilv_new_uri(world, uri);
    // Null when no loaded bundle has this URI; the PluginInstance constructor accepts that and
    // instantiates nothing.
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    return plugin;
}

std::vector<std::string> bundlePluginUris(const char* folder) {
    LilvWorld* world = bundleWorld();
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, folder);
    std::vector<std::string> uris;
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    LILV_FOREACH (plugins, i, plugins) {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
        // The world holds both bundles, so each plug-in is kept only if its bundle URI equals the
        // folder's.
        if (lilv_node_equals(lilv_plugin_get_bundle_uri(plugin), bundle))
            uris.emplace_back(lilv_node_as_uri(lilv_plugin_get_uri(plugin)));
    }
    lilv_node_free(bundle);
    // Sorting frees callers from the collection's own order.
    std::sort(uris.begin(), uris.end());
    return uris;
}

const LilvPlugin* otherBundlePlugin(const char* folder, const char* uri) {
    static std::map<std::string, LilvWorld*> worlds;  // never freed: the plug-ins stay valid
    // A reference into the map: a new folder starts as null, and the assignment below stores its
    // world for later calls. Separate worlds keep equal URIs in different bundles apart.
    LilvWorld*& world = worlds[folder];
    if (world == nullptr) {
        world = lilv_world_new();
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, folder);
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
    }
    LilvNode* node = lilv_new_uri(world, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    return plugin;
}

PluginInstance::PluginInstance(const char* uri, double sampleRate) : PluginInstance(bundlePlugin(uri), sampleRate) {}

PluginInstance::PluginInstance(const LilvPlugin* plugin, double sampleRate) {
    if (plugin != nullptr) instance_ = lilv_plugin_instantiate(plugin, sampleRate, nullptr);
}

PluginInstance::~PluginInstance() {
    if (instance_ != nullptr) lilv_instance_free(instance_);
}

const void* PluginInstance::runEntry() const {
    // Needs a live instance; the descriptor is read without a null check.
    return reinterpret_cast<const void*>(lilv_instance_get_descriptor(instance_)->run);
}

}  // namespace plugin_hosts::lv2
