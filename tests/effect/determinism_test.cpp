// The same bits whatever the host's block sizes, run after run, and on every
// build: the checksums below are the native build's, and the Windows x64
// and x86 builds must give them too.
#include <cinttypes>
#include <cstdio>

#include "effect_fixture.h"

namespace effect_test {
namespace {

uint64_t checksumOf(const std::vector<Signal>& signals) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const Signal& s : signals) {
        for (float v : s) {
            const uint32_t bits = bitsOf(v);
            for (int k = 0; k < 4; ++k) {
                hash ^= (bits >> (8 * k)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

// A sine from additions and multiplications alone (the C libraries' sin
// differ in their last bits between builds): the phase's fraction of a
// cycle, then the Taylor series, which is within 1e-16 on [-pi, pi].
Signal portableSine(double hertz, double amplitude, uint32_t frames) {
    Signal s(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        double cycles = hertz * i / kRate;
        cycles -= static_cast<double>(static_cast<int64_t>(cycles));
        const double x = (cycles > 0.5 ? cycles - 1.0 : cycles) * 2.0 * kPi;
        double term = x, sum = x;
        for (int k = 1; k < 20; ++k) {
            term *= -x * x / ((2.0 * k) * (2.0 * k + 1.0));
            sum += term;
        }
        s[i] = static_cast<float>(amplitude * sum);
    }
    return s;
}

// Two seconds of stereo music-like signal: a low sine, a high one and noise.
std::vector<Signal> program() {
    const uint32_t frames = 96000;
    Signal left = portableSine(110.0, 0.6, frames), right = portableSine(3300.0, 0.3, frames);
    const Signal hiss = noise(frames, 0.2f, 77);
    for (uint32_t i = 0; i < frames; ++i) {
        left[i] += hiss[i];
        right[i] += 0.5f * left[i];
    }
    return {left, right};
}

// Every setting moving, every factor in turn.
const std::vector<Change> kScript = {
    {0, Settings{0, 0, 1, 1, false}},
    {4000, Settings{12, -6, 1, 1, false}},
    {9000, Settings{12, -6, 0.6f, 2, false}},
    {20000, Settings{-10, 6, 0.6f, 4, false}},
    {31000, Settings{24, -12, 0.9f, 8, false}},
    {45000, Settings{24, -12, 0.9f, 8, true}},
    {52000, Settings{36, -24, 0.2f, 4, false}},
    {60300, Settings{36, -24, 0.2f, 4, true}},
    {60900, Settings{0, 0, 1, 2, false}},
    {80000, Settings{0, 0, 1, 1, false}},
};

std::vector<Signal> runProgram(const std::vector<uint32_t>& blocks) {
    EffectChain chain;
    prepare(chain, 2, moduleShaper(), kScript[0].settings);
    std::vector<Signal> signals = program();
    runScript(chain, signals, kScript, blocks, 0.5f);
    return signals;
}

TEST(EffectDeterminism, TheSameBitsWhateverTheBlocks) {
    const std::vector<Signal> expected = runProgram({4096});
    for (const std::vector<uint32_t>& blocks : std::vector<std::vector<uint32_t>>{{1000}, {17}, {1, 2, 3, 250, 3000}}) {
        const std::vector<Signal> out = runProgram(blocks);
        EXPECT_EQ(firstDifference(expected[0], out[0]), -1) << "blocks of " << blocks[0];
        EXPECT_EQ(firstDifference(expected[1], out[1]), -1) << "blocks of " << blocks[0];
    }
}

struct Golden {
    const char* name;
    std::vector<Change> script;
    uint64_t checksum;
};

TEST(EffectDeterminism, ChecksumsOfEveryBuild) {
    const Golden cases[] = {
        {"1x, drive +6, output -6, mix 0.7", {{0, Settings{6, -6, 0.7f, 1, false}}}, 0x78ac42bba5ad75ceull},
        {"2x, drive +6, output -6, mix 0.7", {{0, Settings{6, -6, 0.7f, 2, false}}}, 0xd9cb8011f13e7b35ull},
        {"4x, drive +6, output -6, mix 0.7", {{0, Settings{6, -6, 0.7f, 4, false}}}, 0xad4a7e73cf86bf95ull},
        {"4x, drive +6, output -6", {{0, Settings{6, -6, 1, 4, false}}}, 0x53913e899769b4ccull},
        {"8x, drive +6, output -6, mix 0.7", {{0, Settings{6, -6, 0.7f, 8, false}}}, 0x1d601423f658df78ull},
        {"every setting moving, every factor", kScript, 0x886ebf385caa7badull},
    };
    for (const Golden& golden : cases) {
        EffectChain chain;
        prepare(chain, 2, moduleShaper(), golden.script[0].settings);
        std::vector<Signal> signals = program();
        runScript(chain, signals, golden.script, {1024}, 0.5f);
        const uint64_t checksum = checksumOf(signals);
        EXPECT_EQ(checksum, golden.checksum) << golden.name << ": 0x" << std::hex << checksum;
    }
}

}  // namespace
}  // namespace effect_test
