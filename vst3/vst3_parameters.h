// The parameters as a VST3 host sees them, made from the adapter's table
// (parameters.h): their info, a position 0..1 (the normalized value) for
// each value and back, and their texts in UTF-16. The ids are the table's,
// fixed for good: sessions store them.
#pragma once

#include <cstdint>

#include "travesty/edit_controller.h"

namespace vorlix_vst3 {

// The info of the parameter at `index` (its id): title, short title, unit,
// steps, default position, flags (automatable; Quality a list; Bypass the
// host's bypass). False for an index that is no parameter's.
bool describeParameter(int32_t index, v3_param_info& info) noexcept;

// The value a position gives `id`, as the processor runs at it (held to the
// range, a float), and the position of a value.
double plainAtPosition(v3_param_id id, double position) noexcept;
double positionOfPlain(v3_param_id id, double value) noexcept;

// The text of the value at `position` ("0.25", "6", "4x"; the unit is the
// info's), and the position of a text a user typed ("6", "6 dB", "4x"):
// false for an id that is no parameter's, a text that is no value of it or
// holds a character beyond ASCII.
bool textAtPosition(v3_param_id id, double position, v3_str_128 text) noexcept;
bool positionOfText(v3_param_id id, const int16_t* text, double& position) noexcept;

}  // namespace vorlix_vst3
