// The VST3 class ids of the mono and the stereo plug-in. Fixed once and never
// to be changed: hosts store them in their sessions and plug-in caches, and a
// new id is a different plug-in to them. Written as V3_ID's four words, so
// each platform lays the bytes out as its hosts expect (Windows in COM
// order), and a session moves between Linux and Windows.
#pragma once

#include "travesty/base.h"

namespace vorlix_vst3 {

static constexpr const v3_tuid kMonoClassId = V3_ID(0xC1F6C23A, 0x83B9E542, 0xD6D5ECCD, 0x61B3921A);
static constexpr const v3_tuid kStereoClassId = V3_ID(0x0E86FC18, 0x124EDB33, 0xC987FA2A, 0xF2B570F1);

}  // namespace vorlix_vst3
