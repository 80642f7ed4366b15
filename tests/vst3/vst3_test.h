// What the VST3 tests share: the VST3 host (tests/plugin_hosts/vst3_host.h)
// and the judges every plug-in test shares (tests/plugin_support/).
#pragma once

#include "samples.h"
#include "vst3_host.h"

namespace vst3_test {

using namespace plugin_hosts;
using namespace plugin_hosts::vst3;
using namespace plugin_test;

}  // namespace vst3_test
