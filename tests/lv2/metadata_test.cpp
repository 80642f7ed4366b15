// The bundles as a host reads them through lilv: the CV plug-in in a bundle
// of its own (a host given vorlix.lv2 alone never meets a CV port), each
// binary describing its own bundle's plug-ins alone, and every audio port in
// a port group with its channel's designation, so that hosts that lay out
// channels from port groups see mono and stereo, not discrete channels.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugin_rig.h"

namespace lv2_test {
namespace {

const std::string kPortGroups = "http://lv2plug.in/ns/ext/port-groups#";

TEST(Bundles, TheCvPluginHasABundleOfItsOwn) {
    EXPECT_EQ(bundlePluginUris(kMainBundle), (std::vector<std::string>{kMonoUri, kStereoUri}));
    EXPECT_EQ(bundlePluginUris(kCvBundle), (std::vector<std::string>{kCvUri}));
}

// The URIs that a binary's lv2_descriptor lists, sorted; "no binary" when it
// does not load.
std::vector<std::string> describedUris(const char* binary) {
    void* library = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return {"no binary"};
    using Lookup = const LV2_Descriptor* (*)(uint32_t);
    const auto lookup = reinterpret_cast<Lookup>(dlsym(library, "lv2_descriptor"));
    std::vector<std::string> uris;
    for (uint32_t index = 0; lookup != nullptr && index < 64; ++index) {  // a bound, should the list never end
        const LV2_Descriptor* descriptor = lookup(index);
        if (descriptor == nullptr) break;
        uris.emplace_back(descriptor->URI);
    }
    dlclose(library);
    std::sort(uris.begin(), uris.end());
    return uris;
}

TEST(Bundles, EachBinaryDescribesItsOwnBundlesPluginsAlone) {
    EXPECT_EQ(describedUris(VORLIX_LV2_BINARY), (std::vector<std::string>{kMonoUri, kStereoUri}));
    EXPECT_EQ(describedUris(VORLIX_LV2_CV_BINARY), (std::vector<std::string>{kCvUri}));
}

struct GroupedPort {
    const char* symbol;
    const char* group;        // the group's URI after the plug-in's, "#in" or "#out"
    const char* groupClass;   // in the port-groups namespace
    const char* designation;  // in the port-groups namespace
};

struct PluginLayout {
    const char* uri;
    std::vector<GroupedPort> ports;
};

std::ostream& operator<<(std::ostream& out, const PluginLayout& layout) { return out << layout.uri; }

class PortGroups : public ::testing::TestWithParam<PluginLayout> {};

// The first object of (subject, predicate), as a string; "" for none.
std::string objectOf(const LilvNode* subject, const char* predicate) {
    LilvWorld* world = bundleWorld();
    LilvNode* property = lilv_new_uri(world, predicate);
    LilvNode* value = lilv_world_get(world, subject, property, nullptr);
    std::string text = value != nullptr ? lilv_node_as_string(value) : "";
    lilv_node_free(value);
    lilv_node_free(property);
    return text;
}

std::string pluginValue(const LilvPlugin* plugin, const std::string& predicate) {
    LilvNode* property = lilv_new_uri(bundleWorld(), predicate.c_str());
    LilvNodes* values = lilv_plugin_get_value(plugin, property);
    std::string text = values != nullptr && lilv_nodes_size(values) == 1 ? lilv_node_as_string(lilv_nodes_get_first(values)) : "";
    lilv_nodes_free(values);
    lilv_node_free(property);
    return text;
}

bool isA(const LilvNode* subject, const std::string& type) {
    LilvWorld* world = bundleWorld();
    LilvNode* rdfType = lilv_new_uri(world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    LilvNode* object = lilv_new_uri(world, type.c_str());
    const bool answer = lilv_world_ask(world, subject, rdfType, object);
    lilv_node_free(object);
    lilv_node_free(rdfType);
    return answer;
}

TEST_P(PortGroups, EveryAudioPortIsItsChannelOfTheMainGroups) {
    const PluginLayout layout = GetParam();
    const LilvPlugin* plugin = bundlePlugin(layout.uri);
    ASSERT_NE(plugin, nullptr);
    const std::string uri = layout.uri;
    // lilv reads a plug-in's data file on the first question about it.
    EXPECT_EQ(pluginValue(plugin, kPortGroups + "mainInput"), uri + "#in");
    EXPECT_EQ(pluginValue(plugin, kPortGroups + "mainOutput"), uri + "#out");

    LilvWorld* world = bundleWorld();
    LilvNode* groupProperty = lilv_new_uri(world, (kPortGroups + "group").c_str());
    LilvNode* designationProperty = lilv_new_uri(world, LV2_CORE__designation);
    LilvNode* inputPort = lilv_new_uri(world, LV2_CORE__InputPort);
    std::vector<std::string> portSymbols;
    for (uint32_t index = 0; index < lilv_plugin_get_num_ports(plugin); ++index)
        portSymbols.emplace_back(lilv_node_as_string(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, index))));
    for (const GroupedPort& expected : layout.ports) {
        SCOPED_TRACE(expected.symbol);
        LilvNode* symbol = lilv_new_string(world, expected.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        ASSERT_NE(port, nullptr);
        LilvNode* group = lilv_port_get(plugin, port, groupProperty);
        LilvNode* designation = lilv_port_get(plugin, port, designationProperty);
        ASSERT_NE(group, nullptr);
        ASSERT_NE(designation, nullptr);
        EXPECT_EQ(std::string(lilv_node_as_uri(group)), uri + expected.group);
        EXPECT_EQ(std::string(lilv_node_as_uri(designation)), kPortGroups + expected.designation);
        EXPECT_TRUE(isA(group, kPortGroups + expected.groupClass));
        const bool input = lilv_port_is_a(plugin, port, inputPort);
        EXPECT_TRUE(isA(group, kPortGroups + (input ? "InputGroup" : "OutputGroup")));
        // Group and port symbols share one namespace.
        const std::string groupSymbol = objectOf(group, LV2_CORE__symbol);
        EXPECT_NE(groupSymbol, "");
        EXPECT_EQ(std::count(portSymbols.begin(), portSymbols.end(), groupSymbol), 0) << groupSymbol;
        lilv_node_free(designation);
        lilv_node_free(group);
    }
    lilv_node_free(inputPort);
    lilv_node_free(designationProperty);
    lilv_node_free(groupProperty);
}

const std::vector<GroupedPort> kMonoPorts = {{"in", "#in", "MonoGroup", "center"},
                                             {"out", "#out", "MonoGroup", "center"}};

INSTANTIATE_TEST_SUITE_P(
    Bundles, PortGroups,
    ::testing::Values(PluginLayout{kMonoUri, kMonoPorts},
                      PluginLayout{kStereoUri,
                                   {{"in_l", "#in", "StereoGroup", "left"},
                                    {"in_r", "#in", "StereoGroup", "right"},
                                    {"out_l", "#out", "StereoGroup", "left"},
                                    {"out_r", "#out", "StereoGroup", "right"}}},
                      PluginLayout{kCvUri, kMonoPorts}),
    [](const auto& test) {
        std::string name = std::string(test.param.uri).substr(std::string(test.param.uri).rfind('/') + 1);
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
}  // namespace lv2_test
