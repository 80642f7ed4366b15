// The saved state: version 2 holds all six values and gives them back bit
// for bit; 1.1.0's version 1 loads as Exact with the others at their
// defaults; everything that is not a state of ours is refused, and a
// continuous value outside its range is held to it. Streams move it in any
// steps.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "parameter_state.h"

namespace adapter_test {
namespace {

using namespace vorlix_adapter;

using Bytes = std::vector<uint8_t>;

// The word is laid out low byte first by shifting, so the host's own byte order plays no part:
// version 2 becomes 02 00 00 00. The vector must already reach at + 4, since nothing grows it
// here.
void putWord(Bytes& bytes, size_t at, uint32_t word) {
    for (int k = 0; k < 4; ++k) bytes[at + static_cast<size_t>(k)] = static_cast<uint8_t>(word >> (8 * k));
}

void putFloat(Bytes& bytes, size_t at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putWord(bytes, at, bits);
}

// A state written out by hand, as the layout states it: "VXTH", the
// version, then the floats given.
Bytes stateBytes(uint32_t version, const std::vector<float>& values, const char* tag = "VXTH") {
    // Eight bytes of tag and version, then four for each value: one value makes 12 bytes, six make
    // 32.
    Bytes bytes(8 + 4 * values.size());
    // Exactly four characters are copied, without the terminating zero, so a tag needs at least
    // four.
    std::memcpy(bytes.data(), tag, 4);
    putWord(bytes, 4, version);
    for (size_t k = 0; k < values.size(); ++k) putFloat(bytes, 8 + 4 * k, values[k]);
    return bytes;
}

// The arguments stand in the order of the floats in a version 2 state, so the same list of numbers
// can be given to stateBytes and to this.
ParameterValues valuesOf(float threshold, float drive, float output, float mix, float quality, float bypass) {
    ParameterValues v;
    v.threshold = threshold;
    v.drive = drive;
    v.output = output;
    v.mix = mix;
    v.quality = quality;
    v.bypass = bypass;
    return v;
}

// The written bytes are held against bytes built by hand before they are read back. A round trip
// alone would still pass if writer and reader shared the same wrong layout.
TEST(State, VersionTwoIsTheLayoutAndGivesEveryValueBack) {
    const ParameterValues values = valuesOf(0.7071f, 6.25f, -3.5f, 33.3f, 2.0f, 1.0f);
    uint8_t bytes[kStateSize];
    writeState(values, bytes);
    EXPECT_EQ(Bytes(bytes, bytes + kStateSize), stateBytes(2, {0.7071f, 6.25f, -3.5f, 33.3f, 2.0f, 1.0f}));
    const ReadState read = readState(bytes, sizeof bytes);
    EXPECT_EQ(read.verdict, StateVerdict::accepted);
    EXPECT_EQ(read.version, 2u);
    EXPECT_EQ(read.values, values);
    // Comparing floats by value can call different bits equal, as with 0.0 and -0.0, so the bytes
    // are compared too. 33.3 has no exact binary form, which makes any rounding on the way
    // visible.
    EXPECT_EQ(std::memcmp(&read.values.mix, &values.mix, sizeof(float)), 0);
}

// The expectation starts from default values and sets the threshold alone, so whatever the reader
// fails to fill with its default shows up in the comparison. 2.5 lies inside the range, which
// keeps the verdict at accepted.
TEST(State, VersionOneLoadsAsExactWithTheOthersAtTheirDefaults) {
    uint8_t bytes[kVersion1StateSize];
    writeVersion1State(2.5f, bytes);
    EXPECT_EQ(Bytes(bytes, bytes + sizeof bytes), stateBytes(1, {2.5f}));
    const ReadState read = readState(bytes, sizeof bytes);
    EXPECT_EQ(read.verdict, StateVerdict::accepted);
    EXPECT_EQ(read.version, 1u);
    ParameterValues want;
    want.threshold = 2.5f;
    EXPECT_EQ(read.values, want);
    EXPECT_EQ(read.values.quality, 0.0f);  // Exact
}

TEST(State, EachRefusalAndEachValueHeldToItsRange) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // A baseline that is accepted as it stands; each case made from it by `with` differs in one
    // value, so the verdict can be traced to that value.
    const std::vector<float> good = {1.0f, 0.0f, 0.0f, 100.0f, 1.0f, 0.0f};
    // `id` is the value's place in the state: with(4, 1.5f) changes quality, whose bytes start at
    // 8 + 4 * 4 = 24.
    auto with = [&good](size_t id, float value) {
        std::vector<float> v = good;
        v[id] = value;
        return stateBytes(2, v);
    };
    // One byte either side of the 32 that version 2 takes: 33 here, 31 below.
    Bytes longer = stateBytes(2, good);
    longer.push_back(0);
    Bytes shorter = stateBytes(2, good);
    shorter.pop_back();
    struct Case {
        const char* name;
        Bytes bytes;
        StateVerdict verdict;
        ParameterValues values;  // as read, when usable
    };
    // A refused state must read as the defaults, not as a mix of defaults and values taken before
    // the refusal.
    const ParameterValues defaults;
    // Size is judged together with version: 12 bytes marked 2 and 32 bytes marked 1 are both of
    // the wrong size. Threshold, drive, output and mix are pulled to the nearest end of their
    // range, infinities included (drive 40 gives 36, output -inf gives -36), while quality and
    // bypass must be one of their whole steps and are refused otherwise. NaN is refused with its
    // own verdict.
    const Case cases[] = {
        {"version 2", stateBytes(2, good), StateVerdict::accepted, valuesOf(1, 0, 0, 100, 1, 0)},
        {"version 1", stateBytes(1, {0.01f}), StateVerdict::accepted, valuesOf(0.01f, 0, 0, 100, 0, 0)},
        {"version 1 held", stateBytes(1, {50.0f}), StateVerdict::clamped, valuesOf(10, 0, 0, 100, 0, 0)},
        {"version 1 NaN", stateBytes(1, {kNaN}), StateVerdict::notANumber, defaults},
        {"empty", Bytes{}, StateVerdict::wrongSize, defaults},
        {"a byte short", shorter, StateVerdict::wrongSize, defaults},
        {"a byte long", longer, StateVerdict::wrongSize, defaults},
        {"version 2 in 12 bytes", stateBytes(2, {1.0f}), StateVerdict::wrongSize, defaults},
        {"version 1 in 32 bytes", stateBytes(1, good), StateVerdict::wrongSize, defaults},
        {"another tag", stateBytes(2, good, "VXTX"), StateVerdict::wrongTag, defaults},
        {"version 0", stateBytes(0, good), StateVerdict::wrongVersion, defaults},
        {"version 3", stateBytes(3, good), StateVerdict::wrongVersion, defaults},
        {"threshold NaN", with(0, kNaN), StateVerdict::notANumber, defaults},
        {"drive NaN", with(1, kNaN), StateVerdict::notANumber, defaults},
        {"bypass NaN", with(5, kNaN), StateVerdict::notANumber, defaults},
        {"threshold below", with(0, 0.0f), StateVerdict::clamped, valuesOf(0.01f, 0, 0, 100, 1, 0)},
        {"drive above", with(1, 40.0f), StateVerdict::clamped, valuesOf(1, 36, 0, 100, 1, 0)},
        {"output -inf", with(2, -kInfinity), StateVerdict::clamped, valuesOf(1, 0, -36, 100, 1, 0)},
        {"mix above", with(3, 150.0f), StateVerdict::clamped, valuesOf(1, 0, 0, 100, 1, 0)},
        {"mix below", with(3, -1.0f), StateVerdict::clamped, valuesOf(1, 0, 0, 0, 1, 0)},
        {"quality between steps", with(4, 1.5f), StateVerdict::notAStep, defaults},
        {"quality past the last", with(4, 4.0f), StateVerdict::notAStep, defaults},
        {"quality below", with(4, -1.0f), StateVerdict::notAStep, defaults},
        {"quality infinite", with(4, kInfinity), StateVerdict::notAStep, defaults},
        {"bypass between", with(5, 0.5f), StateVerdict::notAStep, defaults},
        {"bypass 2", with(5, 2.0f), StateVerdict::notAStep, defaults},
        {"quality 3, bypass 1", stateBytes(2, {1, 0, 0, 100, 3, 1}), StateVerdict::accepted, valuesOf(1, 0, 0, 100, 3, 1)},
    };
    for (const Case& c : cases) {
        const ReadState read = readState(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(read.verdict, c.verdict) << c.name;
        // A clamped state is still usable; the other verdicts are not.
        EXPECT_EQ(read.usable(), c.verdict == StateVerdict::accepted || c.verdict == StateVerdict::clamped) << c.name;
        EXPECT_EQ(read.values, c.values) << c.name;
    }
    // A null pointer is refused even when the size claimed with it is the right one.
    EXPECT_EQ(readState(nullptr, kStateSize).verdict, StateVerdict::wrongSize);
}

// A stream in steps of `step` bytes over `bytes`, failing after `failAfter`
// calls if that is not negative; steps it claims beyond the room asked are
// held to the room.
struct Stream {
    Bytes bytes;
    size_t at = 0;
    int64_t step = 1;
    // Counted only while failAfter is zero or more, because the test before it in read and write
    // cuts the increment off.
    int calls = 0;
    int failAfter = -1;
    int64_t read(uint8_t* to, size_t room) {
        // The old count is compared, so failAfter = 2 lets calls 0 and 1 through and answers -1
        // from the third on.
        if (failAfter >= 0 && calls++ >= failAfter) return -1;
        // The least of the step, the room and what is left; once all has been read this is 0, the
        // end of the stream. The step must not be negative, as the cast would turn it into a huge
        // size.
        const size_t n = std::min({static_cast<size_t>(step), room, bytes.size() - at});
        std::memcpy(to, bytes.data() + at, n);
        at += n;
        return static_cast<int64_t>(n);
    }
    // It may take fewer bytes than offered and says how many, so the writer has to come back with
    // the rest.
    int64_t write(const uint8_t* from, size_t size) {
        if (failAfter >= 0 && calls++ >= failAfter) return -1;
        const size_t n = std::min(static_cast<size_t>(step), size);
        bytes.insert(bytes.end(), from, from + n);
        return static_cast<int64_t>(n);
    }
};

TEST(State, StreamsMoveItInAnyStepsAndAFailureIsNoState) {
    const ParameterValues values = valuesOf(3.0f, -6.0f, 6.0f, 50.0f, 3.0f, 0.0f);
    // Steps of 1 and 3 force partial transfers, 3 not dividing the 32 bytes evenly (at least 11
    // calls); 32 fits exactly and 1000 asks for more than there is.
    for (int64_t step : {1, 3, 32, 1000}) {
        Stream out;
        out.step = step;
        ASSERT_TRUE(writeStateTo(values, [&out](uint8_t* from, size_t size) { return out.write(from, size); }));
        Stream in;
        in.bytes = out.bytes;
        in.step = step;
        const ReadState read = readStateFrom([&in](uint8_t* to, size_t room) { return in.read(to, room); });
        EXPECT_EQ(read.verdict, StateVerdict::accepted) << step;
        EXPECT_EQ(read.values, values) << step;
    }
    // With the default step of 1, two bytes are taken and the third call fails, so the writer must
    // report false although part of the state is out.
    Stream failing;
    failing.failAfter = 2;
    EXPECT_FALSE(writeStateTo(values, [&failing](uint8_t* from, size_t size) { return failing.write(from, size); }));
    Stream version1;
    ASSERT_TRUE(writeVersion1StateTo(0.25f, [&version1](uint8_t* from, size_t size) { return version1.write(from, size); }));
    EXPECT_EQ(version1.bytes, stateBytes(1, {0.25f}));
    // The bytes are a valid state, but reading breaks off after five of them. The reader must
    // report a state of the wrong size rather than use what it got.
    Stream broken;
    broken.bytes = stateBytes(2, {1, 0, 0, 100, 0, 0});
    broken.failAfter = 5;
    EXPECT_EQ(readStateFrom([&broken](uint8_t* to, size_t room) { return broken.read(to, room); }).verdict,
              StateVerdict::wrongSize);
}

}  // namespace
}  // namespace adapter_test
