// The same bits whatever the host's block sizes, run after run, and on every
// build: the checksums below are the native build's, and the Windows x64
// and x86 builds must give them too.
#include <cinttypes>
#include <cstdio>

#include "effect_fixture.h"
#include "portable_signals.h"

namespace effect_test {
namespace {

using test_signals::checksumOf;
using test_signals::stereoProgram;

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

// Plays the whole script over a newly made program with a new chain. The signals go in as input
// and are overwritten in place with the output that is returned.
std::vector<Signal> runProgram(const std::vector<uint32_t>& blocks) {
    EffectChain chain;
    prepare(chain, 2, moduleShaper(), kScript[0].settings);
    std::vector<Signal> signals = stereoProgram();
    runScript(chain, signals, kScript, blocks, 0.5f);
    return signals;
}

// Blocks of 4096 are the reference, and the others must match it bit for bit. The script also
// turns Bypass on at 60300 and off at 60900, 600 frames later, which is less than the 960 a move
// takes at 48 kHz, so a move cut short is compared as well.
TEST(EffectDeterminism, TheSameBitsWhateverTheBlocks) {
    const std::vector<Signal> expected = runProgram({4096});
    // The type is spelled out because nested braces alone give a range-for nothing to deduce from.
    // The message names a list by its first size, so the mixed one shows as blocks of 1.
    for (const std::vector<uint32_t>& blocks : std::vector<std::vector<uint32_t>>{{1000}, {17}, {1, 2, 3, 250, 3000}}) {
        const std::vector<Signal> out = runProgram(blocks);
        EXPECT_EQ(firstDifference(expected[0], out[0]), -1) << "blocks of " << blocks[0];
        EXPECT_EQ(firstDifference(expected[1], out[1]), -1) << "blocks of " << blocks[0];
    }
}

// The script's first entry also serves to prepare the chain, so a script must not be empty.
struct Golden {
    const char* name;
    std::vector<Change> script;
    uint64_t checksum;
};

TEST(EffectDeterminism, ChecksumsOfEveryBuild) {
    // The two 4x cases differ in Mix alone, 0.7 against 1, so one blends in the dry signal and the
    // other does not.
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
        std::vector<Signal> signals = stereoProgram();
        runScript(chain, signals, golden.script, {1024}, 0.5f);
        const uint64_t checksum = checksumOf(signals);
        // A mismatch prints the checksum found in hexadecimal, the form the table uses.
        EXPECT_EQ(checksum, golden.checksum) << golden.name << ": 0x" << std::hex << checksum;
    }
}

}  // namespace
}  // namespace effect_test
