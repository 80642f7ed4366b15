// One VST3 plug-in instance as a host holds it. The factory (vst3_entry.cpp)
// makes them; everything else about them is in vst3_instance.cpp.
#pragma once

#include "travesty/base.h"

namespace vorlix_vst3 {

// Makes an instance of `channels` channels and puts its interface `iid` into
// `object`, holding the one reference the host gets: kResultOk, else
// kNoInterface for an interface it has not (the instance is gone again) or
// V3_NOMEM for a failed allocation, with `object` null.
v3_result makeInstance(int channels, const v3_tuid iid, void** object) noexcept;

}  // namespace vorlix_vst3
