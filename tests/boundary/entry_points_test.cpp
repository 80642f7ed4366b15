// The two exported functions and the record a new instance hands the host.
#include "boundary_support.h"
#include "module_reference.h"

namespace boundary {
namespace {

const std::string kAbout = std::string(kVorlixAboutStart) + "https://vorlix.example\nvorlix@example.org";

WireModuleInfo hostFilledInfo() {
    // Static, because the returned structure keeps pointers to this text. The odd numbers and the
    // -1 are marks that let a test tell a field that was written from one left alone.
    static const char hostText[] = "host's own";
    return WireModuleInfo{hostText, hostText, hostText, 0x1212, 0x1616, -1};
}

TEST(GetModuleProperties, DescribesTheSaturatorAtIndexZero) {
    WireModuleInfo info = hostFilledInfo();
    ASSERT_EQ(vorlixLibrary().getModuleProperties(0, &info), 1);
    EXPECT_STREQ(info.name, "qz:Vorlix");
    // Both are pointers, so this compares addresses: id and name must be the very same string, not
    // just equal text.
    EXPECT_EQ(info.id, info.name);
    EXPECT_STREQ(info.about, kAbout.c_str());
    EXPECT_EQ(info.interfaceVersion, wire::INTERFACE_VERSION);
    EXPECT_EQ(info.field12, 0x1212);
    EXPECT_EQ(info.field16, 0x1616);
}

TEST(GetModuleProperties, RefusesOtherIndicesButStillSetsTheVersion) {
    for (int32_t index : {1, 2, -1, std::numeric_limits<int32_t>::min()}) {
        WireModuleInfo info = hostFilledInfo();
        const WireModuleInfo before = info;
        EXPECT_EQ(vorlixLibrary().getModuleProperties(index, &info), 0) << index;
        // The three texts are compared by address, which shows that a refused call did not replace
        // them even with equal text. The version starts at -1, so finding the right number below
        // proves it was written although the answer is 0.
        EXPECT_EQ(info.name, before.name);
        EXPECT_EQ(info.id, before.id);
        EXPECT_EQ(info.about, before.about);
        EXPECT_EQ(info.field12, 0x1212);
        EXPECT_EQ(info.field16, 0x1616);
        EXPECT_EQ(info.interfaceVersion, wire::INTERFACE_VERSION) << index;
    }
}

TEST(MakeModule, RefusesOtherIndicesAndKinds) {
    struct Case { int32_t index, kind; };
    // Each case differs from the pair 0, 1 in one argument only, so a refusal can be put down to
    // that argument.
    for (Case c : {Case{0, 2}, Case{1, 1}, Case{-1, 1}, Case{0, 0}, Case{0, -1}}) {
        HostInstance host(vorlixLibrary());
        EXPECT_FALSE(host.create(true, 7, c.index, c.kind)) << c.index << "," << c.kind;
    }
}

TEST(MakeModule, FillsTheRecordAndMakesNoHostCall) {
    HostInstance host(vorlixLibrary());
    ASSERT_TRUE(host.create(true, 0x7abc));
    const WireRecord& r = *host.record();
    EXPECT_EQ(r.magic, wire::RECORD_MAGIC);
    EXPECT_EQ(r.version, 1);
    EXPECT_EQ(r.hostValue, 0x7abc);
    EXPECT_NE(r.object, nullptr);
    EXPECT_EQ(r.word16, 0);
    for (int32_t word : r.words32) EXPECT_EQ(word, 0);
    EXPECT_NE(r.dispatch, nullptr);
    EXPECT_NE(r.process, nullptr);
    EXPECT_NE(r.event, nullptr);
    EXPECT_TRUE(host.calls.empty());
}

TEST(MakeModule, EachCallMakesAnIndependentInstance) {
    HostInstance first(vorlixLibrary()), second(vorlixLibrary());
    ASSERT_TRUE(first.create(true, 1));
    ASSERT_TRUE(second.create(true, 2));
    EXPECT_NE(first.record(), second.record());
    EXPECT_NE(first.record()->object, second.record()->object);
    // Instances in the same state share the routine's code and are told apart by their object, so
    // equal entries here do not mean shared data.
    EXPECT_EQ(first.record()->process, second.record()->process) << "both idle";
    EXPECT_EQ(first.record()->hostValue, 1);
    EXPECT_EQ(second.record()->hostValue, 2);
}

TEST(MakeModule, IdleProcessTouchesNoBuffer) {
    HostInstance host(vorlixLibrary());
    ASSERT_TRUE(host.create());
    host.connectAudioPins(16);
    for (AudioPin& pin : host.audioPins()) pin.samples.assign(16, kSentinel);
    // Index 3 lies inside both processed ranges, 2 to 11 and 0 to 15, so a routine that did work
    // would have a real sample to read. The check below skips this one slot because it no longer
    // holds the sentinel.
    host.buffer(kSignal)[3] = 0.5f;
    host.process(2, 10);
    host.process(0, 16);
    for (size_t pin = 0; pin < 3; ++pin)
        for (size_t k = 0; k < 16; ++k)
            if (!(pin == kSignal && k == 3)) {
                // Compared as bits because the sentinel is a NaN, which is unequal even to itself.
                EXPECT_EQ(bitsOf(host.buffer(pin)[k]), bitsOf(kSentinel));
            }
    EXPECT_TRUE(host.calls.empty());
}

}  // namespace
}  // namespace boundary
