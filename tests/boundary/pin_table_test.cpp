// The pin table the base open builds from the module's descriptions and the
// host's pin count: skipped, kept and repeated pins, own storage, refusals.
#include "test_module.h"

namespace boundary {
namespace {

using wire::PIN_KEEP;
using wire::PIN_REPEAT_LAST;
using wire::PIN_SKIP;

constexpr int32_t kAudio = wire::PIN_TYPE_AUDIO;

// `hasVariable` set to false describes a pin for which the module offers no variable, so the table
// has to find storage of its own or leave the pointer null, depending on `dataType`.
TestPinSpec pin(int32_t dataType, int32_t flags = 0, bool hasVariable = true) {
    return TestPinSpec{dataType, flags, hasVariable ? 1 : 0};
}

// Where a record's variable should point.
enum class Points { ModuleVariable, OwnStorage, Nowhere };

// Position and description index part ways after a skip: in the skipped-pin case position 1 points
// at the variable of description 2. That is why the index is spelled out per record instead of
// being taken from the position.
struct Expected {
    int32_t dataType;
    Points points;
    int32_t describeIndex;  // for ModuleVariable: whose variable
    uint32_t storage;       // for OwnStorage: the 32-bit value kept there
};

// One open and what it must leave behind. `hostCount` is the host's answer to the pin count
// request, and `describeCalls` must match the journal word for word, so the number and the order
// of the description calls count as much as the resulting table.
struct TableCase {
    const char* name;
    intptr_t hostCount;
    std::vector<TestPinSpec> pins;
    std::vector<Expected> records;  // the filled records, from position 0
    const char* describeCalls;
    std::vector<int32_t> pinValueIndices;  // HOST_PIN_VALUE requests, in order
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// `TableCase`. With it, a failure names the case instead of dumping the bytes of the struct.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

// Goes through memcpy so that the bytes can be read as one 32-bit word whatever type the pin's
// value has, with no aliasing or alignment trouble.
uint32_t storageWord(const TestPinView& v) {
    uint32_t word;
    std::memcpy(&word, v.storage, sizeof word);
    return word;
}

// The journals share one pattern: indices are described upwards until the module refuses one or
// the table is full, then the index before the stopping point is described once more, which
// settles whether the last pin repeats. With two host pins and three descriptions the walk stops
// at 2 and goes back to 1. When it stops at 0, the step back asks for -1, which the module must
// tolerate. The expected storage words 1002, 1003 and 1004 are 1000 plus the position asked for,
// and only audio pins with own storage ask.
const TableCase kCases[] = {
    {"three plain pins", 3, {pin(kAudio), pin(kAudio), pin(kAudio)},
     {{kAudio, Points::ModuleVariable, 0, 0}, {kAudio, Points::ModuleVariable, 1, 0},
      {kAudio, Points::ModuleVariable, 2, 0}},
     "describe(0,clear) describe(1,clear) describe(2,clear) describe(3,clear) describe(2,clear)", {}},
    {"fewer host pins than described", 2, {pin(kAudio), pin(kAudio), pin(kAudio)},
     {{kAudio, Points::ModuleVariable, 0, 0}, {kAudio, Points::ModuleVariable, 1, 0}},
     "describe(0,clear) describe(1,clear) describe(2,clear) describe(1,clear)", {}},
    {"a skipped pin gives its position to the next", 2, {pin(kAudio), pin(kAudio, PIN_SKIP), pin(kAudio)},
     {{kAudio, Points::ModuleVariable, 0, 0}, {kAudio, Points::ModuleVariable, 2, 0}},
     "describe(0,clear) describe(1,clear) describe(2,clear) describe(3,clear) describe(2,clear)", {}},
    {"keep cancels skip", 3, {pin(kAudio), pin(kAudio, PIN_SKIP | PIN_KEEP), pin(kAudio)},
     {{kAudio, Points::ModuleVariable, 0, 0}, {kAudio, Points::ModuleVariable, 1, 0},
      {kAudio, Points::ModuleVariable, 2, 0}},
     "describe(0,clear) describe(1,clear) describe(2,clear) describe(3,clear) describe(2,clear)", {}},
    {"the last pin repeats into own storage", 5,
     {pin(kAudio), pin(kAudio), pin(kAudio, PIN_REPEAT_LAST)},
     {{kAudio, Points::ModuleVariable, 0, 0}, {kAudio, Points::ModuleVariable, 1, 0},
      {kAudio, Points::ModuleVariable, 2, 0}, {kAudio, Points::OwnStorage, 0, 1003},
      {kAudio, Points::OwnStorage, 0, 1004}},
     "describe(0,clear) describe(1,clear) describe(2,clear) describe(3,clear) describe(2,clear)", {3, 4}},
    {"a skipped last pin does not repeat", 4,
     {pin(kAudio), pin(kAudio), pin(kAudio, PIN_REPEAT_LAST | PIN_SKIP)},
     {{kAudio, Points::ModuleVariable, 0, 0}, {kAudio, Points::ModuleVariable, 1, 0}},
     "describe(0,clear) describe(1,clear) describe(2,clear) describe(3,clear) describe(2,clear)", {}},
    {"a last pin without the flag does not repeat", 4, {pin(kAudio), pin(kAudio)},
     {{kAudio, Points::ModuleVariable, 0, 0}, {kAudio, Points::ModuleVariable, 1, 0}},
     "describe(0,clear) describe(1,clear) describe(2,clear) describe(1,clear)", {}},
    {"own storage by data type", 6,
     {pin(wire::PIN_TYPE_INT16, 0, false), pin(wire::PIN_TYPE_BYTE, 0, false), pin(kAudio, 0, false),
      pin(wire::PIN_TYPE_FLOAT, 0, false), pin(wire::PIN_TYPE_INT32, 0, false)},
     {{wire::PIN_TYPE_INT16, Points::OwnStorage, 0, 0}, {wire::PIN_TYPE_BYTE, Points::OwnStorage, 0, 0},
      {kAudio, Points::OwnStorage, 0, 1002}, {wire::PIN_TYPE_FLOAT, Points::OwnStorage, 0, 0},
      {wire::PIN_TYPE_INT32, Points::OwnStorage, 0, 0}},
     "describe(0,clear) describe(1,clear) describe(2,clear) describe(3,clear) describe(4,clear) "
     "describe(5,clear) describe(4,clear)",
     {2}},
    {"types without storage keep a null variable", 3,
     {pin(3, 0, false), pin(9, 0, false), pin(-1, 0, false)},
     {{3, Points::Nowhere, 0, 0}, {9, Points::Nowhere, 0, 0}, {-1, Points::Nowhere, 0, 0}},
     "describe(0,clear) describe(1,clear) describe(2,clear) describe(3,clear) describe(2,clear)", {}},
    {"repeats of a type without storage", 3, {pin(kAudio), pin(7, PIN_REPEAT_LAST, false)},
     {{kAudio, Points::ModuleVariable, 0, 0}, {7, Points::Nowhere, 0, 0}, {7, Points::Nowhere, 0, 0}},
     "describe(0,clear) describe(1,clear) describe(2,clear) describe(1,clear)", {}},
    {"host count zero", 0, {pin(kAudio), pin(kAudio)}, {}, "describe(0,clear) describe(-1,clear)", {}},
    {"negative host count", -4, {pin(kAudio)}, {}, "describe(0,clear) describe(-1,clear)", {}},
    {"no pins described", 2, {}, {}, "describe(0,clear) describe(-1,clear)", {}},
};

class PinTable : public ::testing::TestWithParam<TableCase> {};

// The pins have to be set before `open`, because the descriptions are read during that call.
TEST_P(PinTable, BuildsTheRecordsTheDescriptionsCallFor) {
    const TableCase& c = GetParam();
    TestModule m;
    m.describe(c.pins);
    ASSERT_TRUE(m.host.create());
    m.host.pinCountAnswer = c.hostCount;
    m.host.open();
    void* object = m.host.record()->object;

    EXPECT_EQ(m.takeJournal(), c.describeCalls);
    std::vector<int32_t> pinValueIndices;
    for (const HostCall& call : m.host.calls)
        if (call.opcode == wire::HOST_PIN_VALUE) {
            // The request carries the table position, not the description index: five host pins
            // whose third description repeats ask for 3 and 4, although both records are copies of
            // description 2.
            pinValueIndices.push_back(call.index);
            EXPECT_EQ(call.value, 0);
            EXPECT_EQ(call.pointer, 0);
        }
    EXPECT_EQ(pinValueIndices, c.pinValueIndices);

    // A host count of -4 gives the same empty table as a count of 0.
    const int32_t size = c.hostCount > 0 ? static_cast<int32_t>(c.hostCount) : 0;
    // Fatal on a mismatch, because the loop below looks up every position up to `size`.
    ASSERT_EQ(m.tableSize(object), size);
    for (int32_t position = 0; position < size; ++position) {
        const TestPinView v = m.view(position);
        // Positions the descriptions did not reach still exist. With four host pins and two plain
        // descriptions, 2 and 3 can be looked up but must be marked unfilled, and their other
        // fields are not checked.
        if (static_cast<size_t>(position) >= c.records.size()) {
            EXPECT_EQ(v.filled, 0) << "position " << position << " should be left empty";
            continue;
        }
        const Expected& want = c.records[static_cast<size_t>(position)];
        SCOPED_TRACE("position " + std::to_string(position));
        EXPECT_EQ(v.filled, 1);
        EXPECT_EQ(v.owner, object);
        EXPECT_EQ(v.index, position);
        EXPECT_EQ(v.state, wire::STATE_STOPPED);
        EXPECT_EQ(v.dataType, want.dataType);
        // A record that points at the module's variable must also have kept its own storage at
        // zero, which shows that no host value was put there.
        switch (want.points) {
            case Points::ModuleVariable:
                EXPECT_EQ(v.variable, m.variable(object, want.describeIndex));
                EXPECT_EQ(storageWord(v), 0u);
                break;
            case Points::OwnStorage:
                // The module itself reports whether the variable is the record's storage. The word
                // kept there is the host's answer for audio and zero for the other types that have
                // storage.
                EXPECT_EQ(v.variableIsStorage, 1);
                EXPECT_EQ(storageWord(v), want.storage);
                break;
            case Points::Nowhere:
                EXPECT_EQ(v.variable, nullptr);
                break;
        }
    }
}

// The generator turns the readable case name into a test name. GoogleTest wants these names unique
// and without spaces, so two cases must differ in more than spacing or punctuation: "keep cancels
// skip" becomes "keepcancelsskip".
INSTANTIATE_TEST_SUITE_P(Cases, PinTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TableCase>& param) {
                             std::string name;
                             // The cast matters where char is signed: `isalnum` is undefined for
                             // negative values other than EOF.
                             for (const char* p = param.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// With no callback there is nobody to ask for a count, so the open behaves as it does for a count
// of zero, with the same two description calls.
TEST(PinTableBuild, WithoutACallbackThereIsNoTable) {
    TestModule m;
    m.describe({pin(kAudio), pin(kAudio)});
    ASSERT_TRUE(m.host.create(false));
    m.host.open();
    EXPECT_EQ(m.takeJournal(), "describe(0,clear) describe(-1,clear)");
    EXPECT_EQ(m.tableSize(m.host.record()->object), 0);
}

// The first open builds a good table of two, so that the second, refused one has something to
// preserve.
TEST(PinTableBuild, ARefusedAllocationStopsBeforeAnyDescription) {
    TestModule m;
    m.describe({pin(kAudio), pin(kAudio)});
    ASSERT_TRUE(m.host.create());
    m.host.pinCountAnswer = 2;
    m.host.open();
    void* object = m.host.record()->object;
    // Drops the first open's calls; the empty journal expected further down then speaks for the
    // second open alone.
    m.takeJournal();

    // A table too large to address in 32 bits is refused, never cut short.
    m.host.pinCountAnswer = std::numeric_limits<int32_t>::max();
    m.host.open();
    EXPECT_EQ(m.takeJournal(), "");
    EXPECT_EQ(m.tableSize(object), 2) << "the earlier table stays";
    // Looking up position 1 after the refusal shows that the old records are still in place, not
    // just the old size.
    EXPECT_EQ(m.view(1).variable, m.variable(object, 1));
}

// Two things must not carry over from the first table: its size and the stream states of its
// records.
TEST(PinTableBuild, ASecondOpenBuildsAFreshTable) {
    TestModule m;
    m.describe({pin(kAudio), pin(kAudio, PIN_REPEAT_LAST)});
    ASSERT_TRUE(m.host.create());
    m.host.pinCountAnswer = 2;
    m.host.open();
    void* object = m.host.record()->object;
    WireEvent e{};
    e.type = wire::EVENT_PIN_STATE;
    e.value = wire::STATE_STREAMING;
    // The target is a table position, here the second pin.
    e.target = 1;
    m.host.event(e);
    // Without this check the later STOPPED could simply mean that the event never arrived.
    ASSERT_EQ(m.view(1).state, wire::STATE_STREAMING);

    m.host.pinCountAnswer = 4;
    m.host.open();
    ASSERT_EQ(m.tableSize(object), 4);
    EXPECT_EQ(m.view(1).state, wire::STATE_STOPPED);
    // Two descriptions fill positions 0 and 1; the repeat flag on the second fills 2 and 3, and
    // those use their own storage.
    EXPECT_EQ(m.view(3).variableIsStorage, 1);
}

}  // namespace
}  // namespace boundary
