// The judge of every setting beyond the threshold: the effect chain
// (effect/effect_chain.h) driven directly, around the module's own samples
// (moduleOutput, samples.h) as its shaper, at the settings a plug-in was
// given at the same frames. A plug-in's output must be this, bit for bit.
//
// The settings reach the chain as the plug-ins' adapter hands them on:
// Drive and Output in dB, Mix in percent over 100.0f, Quality's factor,
// Bypass on for any value but 0, the threshold to each run.
#pragma once

#include <cstdint>
#include <vector>

#include "samples.h"

namespace plugin_test {

using Signals = std::vector<std::vector<float>>;

// A value for parameter `id` from frame `frame` on, in the table's units
// and within its range (the plug-in holds a host's values to it first).
struct Setting {
    uint32_t frame;
    uint32_t id;
    float value;
};

// A value a host sends for parameter `id` at frame `frame`, and what the
// plug-in holds it to (the same for a value within the range).
struct Move {
    uint32_t frame;
    uint32_t id;
    double sent;
    float held;
};
Move move(uint32_t frame, uint32_t id, float value);
std::vector<Setting> settingsOf(const std::vector<Move>& moves);

// Cases of each parameter moving at its frame, from values set before the
// first block, for blocks of kMoveBlock frames: what a plug-in must give as
// the chain does (chainOutput of the held values).
struct MoveCase {
    const char* name;
    Values start;
    std::vector<Move> moves;  // in the order of their frames
};
constexpr uint32_t kMoveBlock = 480;
constexpr uint32_t kMoveFrames = 4 * kMoveBlock;
std::vector<MoveCase> moveCases();
// The values a case leaves: its start, each moved to its last held value.
Values valuesAfter(const MoveCase& c);

// `channels` signals of `frames` frames, the same on every build: a sine
// and noise each, louder than full scale now and then.
Signals program(int channels, size_t frames);

// `inputs` (one signal a channel, all as long) through the chain prepared at
// 48 kHz, starting at `start` (as the first block after activation does)
// and with `settings` from their frames (in the order of their frames).
Signals chainOutput(const Signals& inputs, const Values& start, const std::vector<Setting>& settings = {});

// The frames the output lags the input at a Quality (0 Exact, 1 2x, 2 4x, 3 8x),
// and how long after silent input it may still sound: the chain's figures.
uint32_t latencyOfQuality(float quality);
uint32_t tailOfQuality(float quality);

// `input` delayed by `frames`, zeros before.
std::vector<float> delayed(const std::vector<float>& input, uint32_t frames);

// A sine of `hertz` at 48 kHz and `amplitude`, from additions and
// multiplications alone, so that every build makes the same samples.
std::vector<float> portableSine(double hertz, double amplitude, size_t frames);

// The phase delay, in frames, of the `hertz` sine in `output` behind the
// one in `input`, over frames [from, from + count) (a whole number of its
// periods), in (-period / 2, period / 2].
double phaseDelay(const std::vector<float>& input, const std::vector<float>& output, double hertz, size_t from,
                  size_t count);

// FNV-1a of the samples' bits, channel after channel.
uint64_t checksumOf(const Signals& signals);

// Two seconds of a stereo program (a low and a high sine with noise) and a
// script that moves every parameter, through every Quality and back, with
// Bypass on and off: what the same-bits-everywhere tests run through each
// plug-in, and the checksum every build must give (the native build's).
Signals checksumProgram();
std::vector<Setting> checksumScript();
constexpr uint64_t kChecksumOfTheProgram = 0xc1022b8830273cccull;

}  // namespace plugin_test
