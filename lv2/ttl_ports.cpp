// Writes the LV2 data files' control ports from the parameter table
// (format_adapter/parameters.h), so that their names, symbols, ranges,
// defaults and units are stated once, in the table.
//
//   vorlix_lv2_ports TEMPLATE OUTPUT
//
// copies TEMPLATE to OUTPUT, each line of the form
//
//   @PORTS <first index> <port> <port>...@
//
// replaced with those ports' descriptions, the first at <first index>, the
// others after it, the list's statement ended (" ."). A <port> is a
// parameter's symbol ("thresh", "drive", ..., "enabled"), "thresh:cv" for
// the threshold as a CV input, or "latency" for the latency output.
// Built and run on the build machine only (the LV2 bundles are Linux's).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "effect_chain.h"
#include "parameters.h"

namespace {

using vorlix_adapter::kParameterCount;
using vorlix_adapter::kParameters;
using vorlix_adapter::Parameter;
using vorlix_adapter::Scale;

// The shortest decimal (at least one place after the point) that reads back
// as `value`, so that the file says 0.01, not 0.00999999978.
std::string decimal(float value) {
    char text[64];
    for (int places = 1; places <= 12; ++places) {
        std::snprintf(text, sizeof text, "%.*f", places, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

std::string integer(float value) { return std::to_string(static_cast<long>(value)); }

// The LV2 unit of a table's unit, "" where the units extension has none.
std::string lv2Unit(const std::string& unit) {
    if (unit == "dB") return "units:db";
    if (unit == "%") return "units:pc";
    return "";
}

const Parameter* parameterOf(const std::string& symbol) {
    for (const Parameter& p : kParameters) {
        if (symbol == p.symbol) return &p;
    }
    return nullptr;
}

void writeHeader(std::ostream& out, const char* kind, const char* direction, unsigned index, const char* symbol,
                 const char* name) {
    out << "\t[\n\t\ta lv2:" << kind << " ,\n\t\t\tlv2:" << direction << " ;\n";
    out << "\t\tlv2:index " << index << " ;\n";
    out << "\t\tlv2:symbol \"" << symbol << "\" ;\n";
    out << "\t\tlv2:name \"" << name << "\"";
}

// One parameter's port. The host's bypass is the LV2 enabled port, whose
// value is the opposite: 1 (enabled) is Bypass off.
void writeParameter(std::ostream& out, const Parameter& p, unsigned index, bool cv) {
    const bool enabled = (p.flags & vorlix_adapter::kHostBypass) != 0;
    writeHeader(out, cv ? "CVPort" : "ControlPort", "InputPort", index, p.symbol, enabled ? "Enabled" : p.name);
    const bool stepped = p.steps > 0;
    auto number = [stepped](float value) { return stepped ? integer(value) : decimal(value); };
    const float defaultValue = enabled ? p.maximum - p.defaultValue : p.defaultValue;
    out << " ;\n\t\tlv2:default " << number(defaultValue);
    out << " ;\n\t\tlv2:minimum " << number(p.minimum);
    out << " ;\n\t\tlv2:maximum " << number(p.maximum);
    if (enabled) out << " ;\n\t\tlv2:designation lv2:enabled";
    std::vector<std::string> properties;
    if (p.scale == Scale::logarithmic && !cv) properties.push_back("pprops:logarithmic");
    if (p.scale == Scale::choice) {
        properties.push_back("lv2:integer");
        properties.push_back("lv2:enumeration");
    }
    // A toggle is an integer 0 or 1, not lv2:toggled: GStreamer's LV2
    // elements make a toggled port a boolean that starts false whatever its
    // default, which for the enabled port would be bypassed.
    if (p.scale == Scale::toggle) properties.push_back("lv2:integer");
    if (!properties.empty()) {
        out << " ;\n\t\tlv2:portProperty ";
        for (size_t k = 0; k < properties.size(); ++k) out << (k == 0 ? "" : " ,\n\t\t\t") << properties[k];
    }
    if (const std::string unit = lv2Unit(p.unit); !unit.empty()) out << " ;\n\t\tunits:unit " << unit;
    if (p.choices != nullptr && p.scale == Scale::choice) {
        out << " ;\n\t\tlv2:scalePoint ";
        for (unsigned k = 0; k <= p.steps; ++k) {
            out << (k == 0 ? "" : " , ") << "[\n\t\t\trdfs:label \"" << p.choices[k] << "\" ;\n\t\t\trdf:value "
                << integer(p.minimum + static_cast<float>(k)) << "\n\t\t]";
        }
    }
    out << "\n\t]";
}

// The latency output: the delay of the Quality set, in whole frames.
void writeLatency(std::ostream& out, unsigned index) {
    writeHeader(out, "ControlPort", "OutputPort", index, "latency", "Latency");
    const auto slowest = static_cast<double>(kParameters[vorlix_adapter::kQuality].maximum);
    const uint32_t longest = vorlix_effect::EffectChain::latencyOf(vorlix_adapter::factorOfQuality(slowest));
    out << " ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum " << longest;
    out << " ;\n\t\tlv2:designation lv2:latency ;\n\t\tlv2:portProperty lv2:reportsLatency ,\n\t\t\tlv2:integer ,"
           "\n\t\t\tpprops:notOnGUI ;\n\t\tunits:unit units:frame\n\t]";
}

bool writePorts(std::ostream& out, const std::string& line) {
    std::istringstream words(line.substr(line.find("@PORTS") + 6));
    unsigned index = 0;
    if (!(words >> index)) return false;
    std::string word;
    bool first = true;
    while (words >> word) {
        if (!word.empty() && word.back() == '@') word.pop_back();
        if (word.empty()) continue;
        if (!first) out << " , ";
        first = false;
        if (word == "latency") {
            writeLatency(out, index++);
            continue;
        }
        const bool cv = word.size() > 3 && word.compare(word.size() - 3, 3, ":cv") == 0;
        const Parameter* p = parameterOf(cv ? word.substr(0, word.size() - 3) : word);
        if (p == nullptr) {
            std::cerr << "vorlix_lv2_ports: no parameter \"" << word << "\"\n";
            return false;
        }
        writeParameter(out, *p, index++, cv);
    }
    out << " .\n";
    return !first;
}

}  // namespace

int main(int argc, char** argv) {
    static_assert(kParameterCount == sizeof kParameters / sizeof kParameters[0], "one row a parameter");
    if (argc != 3) {
        std::cerr << "usage: vorlix_lv2_ports TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "vorlix_lv2_ports: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("@PORTS") == std::string::npos) {
            out << line << "\n";
        } else if (!writePorts(out, line)) {
            std::cerr << "vorlix_lv2_ports: " << argv[1] << ": a @PORTS line without its index or ports\n";
            return 1;
        }
    }
    std::ofstream file(argv[2]);
    file << out.str();
    return file.good() ? 0 : 1;
}
