// The control ports as a host reads them through lilv, for each plug-in:
// the 1.1.0 ports where they were, then Drive, Output, Mix, Quality, the
// enabled port (the host's bypass) and the latency output, each with its
// index, symbol, name, range, default, unit, designation, properties and,
// for Quality, its scale points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "plugin_rig.h"

namespace lv2_test {
namespace {

// Compares the control ports that lilv reads from each plug-in's description with a table of
// expected values. expectedControls builds the table, with a variant for the CV threshold, and the
// test walks it in step with the port indices that follow the audio ports. Small helpers turn
// lilv's nodes into strings and sets, so that the comparisons use plain values and the nodes can
// be freed at once. A last step looks up the latency and enabled ports the way a host would and
// checks that they have the indices controlPort gives.
const std::string kLv2 = "http://lv2plug.in/ns/lv2core#";
const std::string kPortProps = "http://lv2plug.in/ns/ext/port-props#";
const std::string kUnits = "http://lv2plug.in/ns/extensions/units#";

// Designation and unit are short names that the test joins to their namespaces, while properties
// come from two namespaces and so are written in full. As a set, they compare equal in whatever
// order lilv returns them.
struct ExpectedPort {
    const char* symbol;
    const char* name;
    const char* type;  // "ControlPort" or "CVPort"
    bool input;
    float minimum, maximum, defaultValue;  // a NaN default: none
    std::string designation;               // in the LV2 core's namespace, "" for none
    std::set<std::string> properties;      // full URIs
    std::string unit;                      // in the units namespace, "" for none
    std::vector<std::pair<float, std::string>> scalePoints;
};

// The order of the rows is the order of the ports: row k sits at index 2 * channels + k, so
// latency is port 8 in mono and 10 in stereo. The CV variant changes only the threshold's type and
// drops its logarithmic property.
std::vector<ExpectedPort> expectedControls(bool cvThreshold) {
    // Zero cannot mark a missing default, since it is the real default of Drive and others.
    const float none = std::nanf("");
    return {
        {"thresh", "Threshold", cvThreshold ? "CVPort" : "ControlPort", true, 0.01f, 10.0f, 0.5f, "",
         cvThreshold ? std::set<std::string>{} : std::set<std::string>{kPortProps + "logarithmic"}, "", {}},
        {"drive", "Drive", "ControlPort", true, -24.0f, 36.0f, 0.0f, "", {}, "db", {}},
        {"output", "Output", "ControlPort", true, -36.0f, 24.0f, 0.0f, "", {}, "db", {}},
        {"mix", "Mix", "ControlPort", true, 0.0f, 100.0f, 100.0f, "", {}, "pc", {}},
        {"quality", "Quality", "ControlPort", true, 0.0f, 3.0f, 0.0f, "",
         {kLv2 + "integer", kLv2 + "enumeration"}, "", {{0.0f, "Exact"}, {1.0f, "2x"}, {2.0f, "4x"}, {3.0f, "8x"}}},
        {"enabled", "Enabled", "ControlPort", true, 0.0f, 1.0f, 1.0f, "enabled", {kLv2 + "integer"}, "", {}},
        {"latency", "Latency", "ControlPort", false, 0.0f, 42.0f, none, "latency",
         {kLv2 + "reportsLatency", kLv2 + "integer", kPortProps + "notOnGUI"}, "frame", {}},
    };
}

// Serves for any node, including symbols, names and labels, and gives "" for null. The node is not
// freed and stays with its owner.
std::string uriOf(const LilvNode* node) { return node != nullptr ? lilv_node_as_string(node) : ""; }

// Every object of (port, predicate), as strings.
std::set<std::string> portValues(const LilvPlugin* plugin, const LilvPort* port, const std::string& predicate) {
    LilvNode* property = lilv_new_uri(bundleWorld(), predicate.c_str());
    LilvNodes* values = lilv_port_get_value(plugin, port, property);
    std::set<std::string> found;
    // The nodes belong to the collection, so their text is copied before the collection is freed.
    // A port without this predicate gives an empty set.
    LILV_FOREACH (nodes, i, values) found.insert(uriOf(lilv_nodes_get(values, i)));
    lilv_nodes_free(values);
    lilv_node_free(property);
    return found;
}

bool portIs(const LilvPlugin* plugin, const LilvPort* port, const std::string& type) {
    LilvNode* node = lilv_new_uri(bundleWorld(), (kLv2 + type).c_str());
    const bool is = lilv_port_is_a(plugin, port, node);
    lilv_node_free(node);
    return is;
}

class Ports : public ::testing::TestWithParam<PluginShape> {};
INSTANTIATE_TEST_SUITE_P(Bundle, Ports, ::testing::ValuesIn(kPlugins));

TEST_P(Ports, EachControlPortAsLilvReadsIt) {
    const PluginShape shape = GetParam();
    const LilvPlugin* plugin = bundlePlugin(shape.uri);
    ASSERT_NE(plugin, nullptr);
    const std::vector<ExpectedPort> expected = expectedControls(shape.cvThreshold);
    const auto first = static_cast<uint32_t>(2 * shape.channels);
    // The exact count catches an added port, and it is asserted so that every index in the loop
    // exists. Mono has 2 + 7 = 9 ports, stereo 11.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), first + expected.size());
    for (uint32_t k = 0; k < expected.size(); ++k) {
        const ExpectedPort& want = expected[k];
        SCOPED_TRACE(want.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, first + k);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(uriOf(lilv_port_get_symbol(plugin, port)), want.symbol);
        // The name is a new node that the caller must free, unlike the symbol above, which belongs
        // to the port.
        LilvNode* name = lilv_port_get_name(plugin, port);
        EXPECT_EQ(uriOf(name), want.name);
        lilv_node_free(name);
        EXPECT_TRUE(portIs(plugin, port, want.type));
        EXPECT_TRUE(portIs(plugin, port, want.input ? "InputPort" : "OutputPort"));

        LilvNode *defaultNode = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range(plugin, port, &defaultNode, &minimum, &maximum);
        ASSERT_NE(minimum, nullptr);
        ASSERT_NE(maximum, nullptr);
        EXPECT_EQ(lilv_node_as_float(minimum), want.minimum);
        EXPECT_EQ(lilv_node_as_float(maximum), want.maximum);
        // NaN is unequal even to itself, so only isnan can recognise the marker. The latency
        // output is the row that uses it.
        if (std::isnan(want.defaultValue)) {
            EXPECT_EQ(defaultNode, nullptr);
        } else {
            ASSERT_NE(defaultNode, nullptr);
            EXPECT_EQ(lilv_node_as_float(defaultNode), want.defaultValue);
        }
        // The range nodes belong to the caller. The default is null for the latency port, which
        // lilv_node_free accepts.
        lilv_node_free(defaultNode);
        lilv_node_free(minimum);
        lilv_node_free(maximum);

        const std::set<std::string> designations = portValues(plugin, port, kLv2 + "designation");
        // Whole sets are compared, so a designation on a port that should have none also fails.
        EXPECT_EQ(designations, want.designation.empty() ? std::set<std::string>{} : std::set<std::string>{kLv2 + want.designation});
        EXPECT_EQ(portValues(plugin, port, kLv2 + "portProperty"), want.properties);
        EXPECT_EQ(portValues(plugin, port, kUnits + "unit"),
                  want.unit.empty() ? std::set<std::string>{} : std::set<std::string>{kUnits + want.unit});

        std::vector<std::pair<float, std::string>> points;
        LilvScalePoints* scalePoints = lilv_port_get_scale_points(plugin, port);
        LILV_FOREACH (scale_points, i, scalePoints) {
            const LilvScalePoint* point = lilv_scale_points_get(scalePoints, i);
            points.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(point)),
                                uriOf(lilv_scale_point_get_label(point)));
        }
        lilv_scale_points_free(scalePoints);
        // Sorting by value frees the comparison from the order in which lilv lists the points.
        std::sort(points.begin(), points.end());
        EXPECT_EQ(points, want.scalePoints);
    }
    // The host finds the latency where lilv looks for it.
    EXPECT_TRUE(lilv_plugin_has_latency(plugin));
    EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), controlPort(shape, kLatency));
    // And the enabled port by its designation, as a host's bypass switch.
    LilvNode* input = lilv_new_uri(bundleWorld(), (kLv2 + "InputPort").c_str());
    LilvNode* enabled = lilv_new_uri(bundleWorld(), (kLv2 + "enabled").c_str());
    // The search is limited to input ports with this designation. It must lead to port 7 in mono
    // and CV, and to port 9 in stereo.
    const LilvPort* bypass = lilv_plugin_get_port_by_designation(plugin, input, enabled);
    ASSERT_NE(bypass, nullptr);
    EXPECT_EQ(lilv_port_get_index(plugin, bypass), controlPort(shape, kEnabled));
    lilv_node_free(enabled);
    lilv_node_free(input);
}

}  // namespace
}  // namespace lv2_test
