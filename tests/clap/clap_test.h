// What the CLAP tests share: the CLAP host (tests/plugin_hosts/clap_host.h)
// and the judges every plug-in test shares (tests/plugin_support/).
#pragma once

#include "clap_host.h"
#include "samples.h"

namespace clap_test {

using namespace plugin_hosts;
using namespace plugin_hosts::clap;
using namespace plugin_test;

}  // namespace clap_test
