// Test signals for the processing checks, and guarded processing calls:
// every pin buffer is surrounded by sentinel samples, so a write outside
// offset..offset+count or a write to an input shows.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "rig.h"

namespace vorlix_tool {

enum class SignalKind { Silence, Noise, Infinity, NotANumber, Subnormal };

const char* signalName(SignalKind kind);
float signalSample(SignalKind kind, std::mt19937& random);

// The value each input pin holds when it is not the one under test: its
// default text read as a number, else 0.
std::vector<float> inputDefaults(Rig& rig);

struct GuardedCall {
    int32_t offset = 0;
    int32_t count = 0;
    bool inPlace = false;  // the first output shares the first input's buffer
};

// Runs one processing call on freshly laid out buffers: the first input
// carries `kind`, the others their defaults. Reports stray writes to
// `verdict`, prefixed by `phase`. When `produced` is given, it receives the
// first output's block.
void runGuarded(Rig& rig, const std::vector<float>& defaults, SignalKind kind, std::mt19937& random,
                const GuardedCall& call, Verdict& verdict, const std::string& phase,
                std::vector<float>* produced = nullptr);

}  // namespace vorlix_tool
