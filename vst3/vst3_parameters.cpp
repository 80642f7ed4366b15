/*
 * Answers a host's questions about parameters from the adapter's table and keeps nothing between
 * calls. Conversions meet at the plain value: a position becomes a value held to its range and
 * then text, while typed text is narrowed to ASCII, parsed to a value and turned into a position.
 */
#include "vst3_parameters.h"

#include <cstring>

#include "fixed_text.h"
#include "parameter_text.h"
#include "parameters.h"

namespace vorlix_vst3 {

using vorlix_adapter::copyText;
using vorlix_adapter::isParameter;
using vorlix_adapter::kParameters;
using vorlix_adapter::Parameter;

namespace {

// What a host shows where room is short.
constexpr const char* kShortTitles[vorlix_adapter::kParameterCount] = {"Thresh", "Drive", "Output",
                                                                       "Mix",    "Quality", "Bypass"};

}  // namespace

bool describeParameter(int32_t index, v3_param_info& info) noexcept {
    // The index serves as id and as subscript of both tables, so kShortTitles must keep the order
    // of kParameters.
    if (index < 0 || !isParameter(static_cast<uint32_t>(index))) return false;
    const Parameter& p = kParameters[index];
    std::memset(&info, 0, sizeof info);
    info.param_id = p.id;
    copyText(info.title, p.name);
    copyText(info.short_title, kShortTitles[index]);
    copyText(info.units, p.unit);
    info.step_count = static_cast<int32_t>(p.steps);
    info.default_normalised_value = vorlix_adapter::positionOfValue(p.id, static_cast<double>(p.defaultValue));
    info.unit_id = 0;  // the root unit
    info.flags = V3_PARAM_CAN_AUTOMATE;
    if ((p.flags & vorlix_adapter::kChoiceList) != 0) info.flags |= V3_PARAM_IS_LIST;
    if ((p.flags & vorlix_adapter::kHostBypass) != 0) info.flags |= V3_PARAM_IS_BYPASS;
    return true;
}

// The id is not checked here; callers test it with isParameter first.
double plainAtPosition(v3_param_id id, double position) noexcept {
    return static_cast<double>(vorlix_adapter::heldToRange(id, vorlix_adapter::valueAtPosition(id, position)));
}

double positionOfPlain(v3_param_id id, double value) noexcept { return vorlix_adapter::positionOfValue(id, value); }

bool textAtPosition(v3_param_id id, double position, v3_str_128 text) noexcept {
    if (!isParameter(id) || text == nullptr) return false;
    char written[32];
    if (!vorlix_adapter::writeParameterText(id, plainAtPosition(id, position), written, sizeof written)) return false;
    // As a parameter `text` is a mere pointer, so its capacity comes from the type, in 16-bit
    // units rather than bytes.
    copyText(text, sizeof(v3_str_128) / sizeof(int16_t), written);
    return true;
}

bool positionOfText(v3_param_id id, const int16_t* text, double& position) noexcept {
    if (!isParameter(id) || text == nullptr) return false;
    char typed[128];
    size_t k = 0;
    // Stops at 127 characters, keeping room for the terminator.
    for (; k + 1 < sizeof typed && text[k] != 0; ++k) {
        // Units from 0x8000 up are negative in int16_t, hence the lower bound.
        if (text[k] < 0 || text[k] > 127) return false;
        typed[k] = static_cast<char>(text[k]);
    }
    typed[k] = '\0';
    double value = 0.0;
    // On failure `position` keeps what the caller had in it.
    if (!vorlix_adapter::readParameterText(id, typed, value)) return false;
    position = positionOfPlain(id, value);
    return true;
}

}  // namespace vorlix_vst3
