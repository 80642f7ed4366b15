// Buffers a host may share: an output that is its own channel's input (in
// place), the other channel's (crosswise), or both crosswise (a swapped
// pair) gives the samples of separate buffers, at rest and in every other
// path. Missing buffers give silence and leave the chain as it was.
#include "effect_fixture.h"

namespace effect_test {
namespace {

// Where the two outputs are written. Apart gives them buffers of their own and is the reference;
// in the two middle layouts one output overwrites the other channel's input while the remaining
// output stays apart, so a chain that wrote one channel before reading the other would spoil it.
enum class Layout { Apart, InPlace, LeftOutIsRightIn, RightOutIsLeftIn, Swapped };

// The name goes into the trace of a failing comparison.
struct LayoutCase {
    const char* name;
    Layout layout;
};
// Apart is left out because these are the layouts compared against it.
const LayoutCase kLayouts[] = {{"in place", Layout::InPlace},
                               {"left out = right in", Layout::LeftOutIsRightIn},
                               {"right out = left in", Layout::RightOutIsLeftIn},
                               {"swapped pair", Layout::Swapped}};

// The changes must not be empty and must stand in rising frame order: the first is what the chain
// is prepared with, whatever its frame, and the rest are applied as the run reaches them.
struct SettingsCase {
    const char* name;
    std::vector<Change> changes;
};

// The left and right outputs of a run in `layout`, blocks of `block`.
std::vector<Signal> runLayout(Layout layout, const SettingsCase& settings, const Signal& left, const Signal& right,
                              uint32_t block) {
    // A new chain for every run, so that no delay line or unfinished move carries over from one
    // layout to the next.
    EffectChain chain;
    prepare(chain, 2, moduleShaper(), settings.changes[0].settings);
    // The left signal sets the length, so the right one must be at least as long.
    const auto frames = static_cast<uint32_t>(left.size());
    // Buffers 0 and 1 hold the inputs; 2 and 3 serve as outputs apart.
    std::vector<Signal> buffers = {left, right, Signal(frames), Signal(frames)};
    // Indices into the buffers, so aliasing is just a matter of picking an input's index: Swapped
    // sends left to 1 and right to 0, while LeftOutIsRightIn sends left to 1 and keeps right at 3.
    int outLeft = 2, outRight = 3;
    switch (layout) {
        case Layout::Apart: break;
        case Layout::InPlace: outLeft = 0, outRight = 1; break;
        case Layout::LeftOutIsRightIn: outLeft = 1; break;
        case Layout::RightOutIsLeftIn: outRight = 0; break;
        case Layout::Swapped: outLeft = 1, outRight = 0; break;
    }
    // The pointers are taken once for the whole signal, and run() gets the frame range instead of
    // moved pointers. The buffers must therefore not be resized from here on.
    const float* inputs[2] = {buffers[0].data(), buffers[1].data()};
    float* outputs[2] = {buffers[static_cast<size_t>(outLeft)].data(), buffers[static_cast<size_t>(outRight)].data()};
    // Change 0 went into prepare() already.
    size_t next = 1;
    // Changes due at this frame are applied before the block is cut, so the next one lies beyond
    // it and every block has at least one frame.
    for (uint32_t at = 0; at < frames;) {
        while (next < settings.changes.size() && settings.changes[next].frame <= at) apply(chain, settings.changes[next++].settings);
        // A block ends early at the next change. With blocks of 77 and a change at 700, the run
        // goes 0, 77, up to 693, then 693 to 700, and goes on from 700 to 777.
        uint32_t end = at + block < frames ? at + block : frames;
        if (next < settings.changes.size() && settings.changes[next].frame < end) end = settings.changes[next].frame;
        chain.run(inputs, outputs, at, end, 0.3f);
        at = end;
    }
    // Left comes first whichever buffer holds it, so callers can compare layouts channel by
    // channel.
    return {buffers[static_cast<size_t>(outLeft)], buffers[static_cast<size_t>(outRight)]};
}

TEST(EffectBuffers, SharedBuffersGiveTheSamplesOfSeparateOnes) {
    // Settings are drive, output, mix, factor and bypass in that order. The changes at 500, 700
    // and 900 fall inside a block at both block sizes.
    const SettingsCase cases[] = {
        {"at rest", {{0, Settings{}}}},
        {"drive and mix", {{0, Settings{6, -2, 0.5f, 1, false}}}},
        {"4x, moving", {{0, Settings{0, 0, 1, 4, false}}, {700, Settings{12, -6, 0.4f, 4, false}}}},
        {"8x, bypass moving", {{0, Settings{3, 0, 1, 8, false}}, {900, Settings{3, 0, 1, 8, true}}}},
        {"quality change", {{0, Settings{0, 0, 0.8f, 2, false}}, {500, Settings{0, 0, 0.8f, 1, false}}}},
    };
    const Signal left = noise(3000, 1.0f, 11);
    const Signal right = sine(700.0, 0.9, 3000);
    for (const SettingsCase& settings : cases) {
        for (uint32_t block : {1000u, 77u}) {
            const std::vector<Signal> apart = runLayout(Layout::Apart, settings, left, right, block);
            // The two channels must differ, or outputs that came out exchanged would go unnoticed.
            ASSERT_NE(firstDifference(apart[0], apart[1]), -1);
            for (const LayoutCase& layout : kLayouts) {
                SCOPED_TRACE(::testing::Message() << settings.name << ", " << layout.name << ", blocks of " << block);
                const std::vector<Signal> shared = runLayout(layout.layout, settings, left, right, block);
                EXPECT_EQ(firstDifference(apart[0], shared[0]), -1) << "left";
                EXPECT_EQ(firstDifference(apart[1], shared[1]), -1) << "right";
            }
        }
    }
}

// A run that finds an input or output missing writes silence to the outputs
// there and changes nothing: the runs after it give what they would have.
TEST(EffectBuffers, MissingBuffersGiveSilenceAndLeaveTheChainAsItWas) {
    const Signal in = noise(2000, 0.8f, 2);
    EffectChain undisturbed;
    prepare(undisturbed, 2, moduleShaper(), Settings{0, 0, 1, 4, false});
    std::vector<Signal> expected = {in, in};
    runScript(undisturbed, expected, {{300, Settings{6, 0, 0.5f, 4, false}}}, {100});

    EffectChain chain;
    prepare(chain, 2, moduleShaper(), Settings{0, 0, 1, 4, false});
    std::vector<Signal> signals = {in, in};
    // The same run as the undisturbed chain's up to frame 400, with the change at 300. The runs
    // with missing buffers thus come 100 frames into a move that takes 960 at 48 kHz, and a chain
    // that moved on during them would differ afterwards.
    runInPlace(chain, signals, 0, 300);
    apply(chain, Settings{6, 0, 0.5f, 4, false});
    runInPlace(chain, signals, 300, 400);
    // Filled with ones, so that a buffer nobody wrote cannot pass for silence.
    Signal spare(100, 1.0f), other(100, 1.0f);
    const float* oneInput[2] = {in.data(), nullptr};
    float* outputs[2] = {spare.data(), other.data()};
    chain.run(oneInput, outputs, 0, 100, 0.5f);
    float* oneOutput[2] = {spare.data(), nullptr};
    const float* inputs[2] = {in.data(), in.data()};
    chain.run(inputs, oneOutput, 0, 100, 0.5f);
    chain.run(nullptr, outputs, 0, 100, 0.5f);
    chain.run(inputs, nullptr, 0, 100, 0.5f);
    EXPECT_EQ(firstDifference(Signal(100, 0.0f), spare), -1);
    EXPECT_EQ(firstDifference(Signal(100, 0.0f), other), -1);
    // The last run had no outputs at all, and it counts as silent too.
    EXPECT_TRUE(chain.lastRunSilent());
    runInPlace(chain, signals, 400, 2000);
    EXPECT_EQ(firstDifference(expected[0], signals[0]), -1);
    EXPECT_EQ(firstDifference(expected[1], signals[1]), -1);
}

// Unlike a missing buffer, a chain that is not prepared writes no silence: the buffer, input and
// output at once, keeps its 0.25.
TEST(EffectBuffers, UnpreparedOrRefusedTouchesNothing) {
    EffectChain chain;
    Signal buffer(64, 0.25f);
    const float* inputs[1] = {buffer.data()};
    float* outputs[1] = {buffer.data()};
    chain.run(inputs, outputs, 0, 64, 0.5f);
    EXPECT_EQ(firstDifference(Signal(64, 0.25f), buffer), -1);
    const Shaper none{};
    const Shaper one = unchangedShaper();
    // Every call differs in one argument from prepare(kRate, 64, 1, &one), so a refusal can be put
    // down to that argument.
    EXPECT_FALSE(chain.prepare(kRate, 64, 1, &none));
    EXPECT_FALSE(chain.prepare(0.0, 64, 1, &one));
    EXPECT_FALSE(chain.prepare(NAN, 64, 1, &one));
    EXPECT_FALSE(chain.prepare(kRate, 0, 1, &one));
    EXPECT_FALSE(chain.prepare(kRate, 64, 3, &one));
    EXPECT_FALSE(chain.prepare(kRate, 64, 1, nullptr));
    EXPECT_FALSE(chain.prepared());
    chain.run(inputs, outputs, 0, 64, 0.5f);
    EXPECT_EQ(firstDifference(Signal(64, 0.25f), buffer), -1);
}

}  // namespace
}  // namespace effect_test
