// The opcode dispatcher, the event entry and the routine-field answer, seen
// through a module whose operations leave a journal.
#include "test_module.h"

namespace boundary {
namespace {

constexpr TestPinSpec kAudioPin{wire::PIN_TYPE_AUDIO, 0, 1};

class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override {
        m.describe({kAudioPin, kAudioPin, kAudioPin});
        ASSERT_TRUE(m.host.create());
        m.host.open();
        // Creating and opening leave traces of their own. Both the journal and the list of host
        // calls are emptied here, so each test compares only what its own calls cause.
        m.takeJournal();
        m.host.calls.clear();
    }
    // The braces zero the whole event, so fields such as param and extra are 0 unless a test sets
    // them afterwards. What target holds depends on the type: a pin position for a pin state
    // event, a routine's entry for a run-routine event.
    WireEvent event(int32_t type, int32_t value = 0, intptr_t target = 0) {
        WireEvent e{};
        e.type = type;
        e.value = value;
        e.target = target;
        return e;
    }
    TestModule m;
};

// The journal is one string in order of occurrence, so this single comparison checks the order of
// the two hooks and that nothing else ran.
TEST_F(Dispatcher, CloseRunsTheCloseHookBeforeDestroying) {
    EXPECT_EQ(m.host.close(), 1);
    EXPECT_EQ(m.takeJournal(), "close destroy");
}

TEST_F(Dispatcher, Opcode8CallsItsIndexHookOnlyForPositiveIndices) {
    struct Case { int32_t index; const char* journal; };
    // Zero is the boundary: 0 and -3 reach only the general hook, while 5 reaches it first and the
    // index hook after it.
    for (Case c : {Case{0, "opcode8"}, Case{-3, "opcode8"}, Case{5, "opcode8 opcode8Index(5)"}}) {
        EXPECT_EQ(m.host.dispatch(wire::OP_OPCODE8, c.index), 0);
        EXPECT_EQ(m.takeJournal(), c.journal) << c.index;
    }
}

TEST_F(Dispatcher, PassesArgumentsThroughToTheirOperations) {
    // The two integers arrive in the opposite order: 4, 9 is journalled as 9,4. Different values
    // are needed here, since equal ones would hide the swap.
    EXPECT_EQ(m.host.dispatch(wire::OP_OPCODE12, 4, 9, reinterpret_cast<void*>(intptr_t{77})), 0);
    EXPECT_EQ(m.takeJournal(), "opcode12(9,4,77)");
    m.host.setSampleRate(48000.0f);
    m.host.setBlockSize(-12);
    EXPECT_EQ(m.takeJournal(), "sampleRate(48000) blockSize(-12)") << "stored unvalidated";
}

TEST_F(Dispatcher, OpcodesOutsideTheTableAnswerZeroAndDoNothing) {
    // The arguments are nonzero so that they would show in a journal entry. The journal and the
    // host calls are checked once after the loop, so only a wrong answer names its opcode.
    for (int32_t opcode : {4, 5, 7, 9, 10, 11, 14, 15, -1, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(m.host.dispatch(opcode, 1, 2, nullptr, 3.0f), 0) << opcode;
    }
    EXPECT_EQ(m.takeJournal(), "");
    EXPECT_TRUE(m.host.calls.empty());
}

TEST_F(Dispatcher, OneChangeLivesOnlyForItsEvent) {
    struct Case { int32_t value, overwrite, stateAfter; };
    // An overwrite of 0 leaves the state alone; another value is written by the hook. With {1, 77,
    // 0} the hook stores 77 and the state still ends at 0, so the reset follows the hook and
    // depends on the event's value. With {2, 77, 77} the hook's value stays. The order of cases
    // matters: the last one starts from that 77, which proves that a 0 is really stored.
    for (Case c : {Case{1, 0, 0}, Case{1, 77, 0}, Case{2, 0, 2}, Case{2, 77, 77}, Case{0, 0, 0}}) {
        m.setStateOverwrite(c.overwrite);
        WireEvent e = event(wire::EVENT_PIN_STATE, c.value, 1);
        m.host.event(e);
        EXPECT_EQ(m.takeJournal(), "pinStateChanged(1," + std::to_string(c.value) + ")");
        EXPECT_EQ(m.view(1).state, c.stateAfter) << c.value << "/" << c.overwrite;
    }
}

TEST_F(Dispatcher, ForwardAndRunRoutineEventsReachTheirOperations) {
    WireEvent forward = event(wire::EVENT_FORWARD, -6);
    forward.param = 31;
    // This must come out as 65534 and not -2, so extra is not sign-extended from 16 bits, whereas
    // the value -6 keeps its sign.
    forward.extra = 0xfffe;
    m.host.event(forward);
    EXPECT_EQ(m.takeJournal(), "forward(31,-6,65534)");

    WireEvent run = event(wire::EVENT_RUN_ROUTINE, 0, m.routine());
    m.host.event(run);
    EXPECT_EQ(m.takeJournal(), "routine");
    WireEvent none = event(wire::EVENT_RUN_ROUTINE, 0, 0);
    m.host.event(none);
    EXPECT_EQ(m.takeJournal(), "") << "a null routine is not called";
}

// Host routines standing in for a parameterless operation of the module's
// class, compiled each way a host may have compiled it: as a plain function
// (on 32-bit x86 the object on the stack) and as a member operation (on
// 32-bit Windows, the object in ECX).
void* plainRoutineGot = nullptr;
void* memberRoutineGot = nullptr;
void plainRoutine(void* object) { plainRoutineGot = object; }

// No object of this type is created. The operation uses no member and only records the object
// pointer it was given, which is what the test compares.
struct MemberRoutineHost {
    void run() { memberRoutineGot = this; }
};

// The entry of the member operation: the first word of its non-virtual
// member pointer.
intptr_t memberRoutine() {
    const auto member = &MemberRoutineHost::run;
    intptr_t entry;
    // A member pointer cannot be cast to an integer and may be wider than one, so just the leading
    // bytes that fit entry are copied.
    std::memcpy(&entry, &member, sizeof entry);
    return entry;
}

TEST_F(Dispatcher, RunRoutineGivesTheObjectToAPlainAndToAMemberRoutine) {
    const struct {
        const char* kind;
        intptr_t target;
        // Points at the variable its routine writes, so the loop can clear it before the event and
        // a value left from earlier cannot pass.
        void** got;
    } routines[] = {{"plain function", reinterpret_cast<intptr_t>(&plainRoutine), &plainRoutineGot},
                    {"member operation", memberRoutine(), &memberRoutineGot}};
    for (const auto& r : routines) {
        *r.got = nullptr;
        WireEvent run = event(wire::EVENT_RUN_ROUTINE, 0, r.target);
        m.host.event(run);
        // The expected pointer is the object stored in the record, not the address of the record
        // itself.
        EXPECT_EQ(*r.got, m.host.record()->object) << r.kind;
    }
}

TEST_F(Dispatcher, OtherEventTypesAndUnknownPinsAreDropped) {
    for (int32_t type : {1, 3, 22, -1, 1 << 30}) {
        // Pin 0 exists, so a type wrongly taken for a pin state would be seen. The value is 2
        // because a 1 falls back to 0 after its event and would slip past the state check at the
        // end.
        WireEvent e = event(type, 2, 0);
        m.host.event(e);
    }
    // The fixture has pins 0 to 2, so 3 is the first position past the end.
    for (intptr_t target : {intptr_t{3}, intptr_t{-1}, intptr_t{1} << 24}) {
        WireEvent e = event(wire::EVENT_PIN_STATE, 2, target);
        m.host.event(e);
    }
    EXPECT_EQ(m.takeJournal(), "");
    for (int32_t position = 0; position < 3; ++position) EXPECT_EQ(m.view(position).state, 0);
}

TEST(RoutineField, OneSharedAnswerNamingTheLatestCallersField) {
    HostInstance first(vorlixLibrary()), second(vorlixLibrary());
    ASSERT_TRUE(first.create());
    ASSERT_TRUE(second.create());
    // Only the second instance is opened, which gives the two different process routines; the
    // comparison of their entries below relies on it.
    second.open();

    const intptr_t a = first.dispatch(wire::OP_ROUTINE_FIELD);
    ASSERT_NE(a, 0);
    const auto* answer = reinterpret_cast<const WireRoutineField*>(a);
    EXPECT_EQ(answer->kind, 1);
    // The sizes agree with a pointer followed by three 32-bit words: 4 + 12 = 16, and 8 + 12 = 20,
    // which pointer alignment rounds up to 24.
    EXPECT_EQ(answer->width, static_cast<int32_t>(sizeof(void*) == 4 ? 16 : 24));
    EXPECT_EQ(answer->word12, 0);
    // The field starts with the installed routine's entry, followed by zeros.
    WireProcess firstEntry;
    std::memcpy(&firstEntry, reinterpret_cast<const void*>(answer->address), sizeof firstEntry);
    EXPECT_EQ(firstEntry, first.record()->process);
    // Kept as a copy because the next dispatch rewrites the shared record that answer points to.
    const intptr_t firstField = answer->address;

    EXPECT_EQ(second.dispatch(wire::OP_ROUTINE_FIELD), a) << "the same record for everyone";
    EXPECT_NE(answer->address, firstField) << "now names the later caller's field";
    WireProcess secondEntry;
    std::memcpy(&secondEntry, reinterpret_cast<const void*>(answer->address), sizeof secondEntry);
    EXPECT_EQ(secondEntry, second.record()->process);
    EXPECT_NE(secondEntry, firstEntry) << "one is idle, the other open";
    const auto* companions = reinterpret_cast<const int32_t*>(answer->address + static_cast<intptr_t>(sizeof(void*)));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(companions[k], 0);
}

}  // namespace
}  // namespace boundary
