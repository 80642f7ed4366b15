// The saturator following its Signal input's stream state: the messages of
// each state event, and when HOST_SETTLED goes out.
#include <string>

#include "check.h"
#include "sample_reference.h"
#include "saturator_rig.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;

namespace {

// processChanged depends on the state the row before left behind: the first stop changes the
// routine, the second does not. Rows must therefore not be reordered or removed on their own.
struct Expected {
    const char* what;
    int32_t target;        // 0 Signal, 1 Thresh
    int32_t state;         // sent
    // For a Thresh event this is the state kept for Signal, not the one sent: after state 3 a
    // Thresh event of 0 announces 3. After a one change it announces 0, as that state is passed on
    // once and then counts as stopped.
    int32_t announced;     // value of HOST_PIN_STATE
    bool processChanged;   // HOST_PROCESS_CHANGED follows
};

// From an open instance (kernel installed), in this order.
const Expected kSequence[] = {
    {"Signal streaming after open", 0, 2, 2, false},
    {"Signal stopped", 0, 0, 0, true},
    {"Signal stopped again", 0, 0, 0, false},
    {"Signal streaming", 0, 2, 2, true},
    {"Signal one change", 0, 1, 1, true},
    {"Thresh after a one change", 1, 2, 0, false},
    {"Signal state 3", 0, 3, 3, true},
    {"Thresh while streaming", 1, 0, 3, false},
    {"Signal state -1", 0, -1, -1, true},
    {"Signal state 100", 0, 100, 100, true},
};

void stateEventsCheck(CheckContext& context, Verdict& verdict) {
    SaturatorRig saturator(context.library, true, verdict);
    if (!saturator.ready()) return;
    saturator.rig.open();
    // Open has installed the streaming routine by now; the pointer is kept to recognise it after
    // each event.
    const auto kernel = saturator.rig.record()->process;
    int stamp = 0x5EED;
    for (const Expected& e : kSequence) {
        // A new answer for every event, the first being 0x5EEE, so a module that reuses an older
        // stamp is caught.
        saturator.rig.host.stampAnswer = ++stamp;
        // Cleared before each event, so that calls[0] is the first call of this event.
        saturator.rig.host.calls.clear();
        const auto before = saturator.rig.record()->process;
        saturator.rig.pinState(e.target, e.state);
        const auto& calls = saturator.rig.host.calls;
        const size_t wanted = e.processChanged ? 3 : 2;
        // Must come before the lines below, which index calls up to 2. On a mismatch the row is
        // left, but its event has been sent, so the next row still starts from the right state.
        if (!verdict.expect(calls.size() == wanted, "%s: %zu host calls, not %zu", e.what, calls.size(), wanted)) continue;
        verdict.expect(calls[0].opcode == w::HOST_STAMP && calls[0].index == 0 && calls[0].value == 0 && calls[0].pointer == 0,
                       "%s: the first call is not HOST_STAMP(0, 0, null)", e.what);
        verdict.expect(calls[1].opcode == w::HOST_PIN_STATE, "%s: the second call is not HOST_PIN_STATE", e.what);
        // The event arrives on an input, but the announcement is about the pin that follows it.
        verdict.expect(calls[1].index == SaturatorRig::kOutput, "%s: HOST_PIN_STATE names pin %d, not the Output (2)", e.what,
                       calls[1].index);
        verdict.expect(calls[1].value == e.announced, "%s: announced state %d, not %d", e.what, calls[1].value, e.announced);
        verdict.expect(calls[1].pointer == stamp, "%s: HOST_PIN_STATE did not carry the HOST_STAMP answer", e.what);
        if (e.processChanged) {
            verdict.expect(calls[2].opcode == w::HOST_PROCESS_CHANGED, "%s: the third call is not HOST_PROCESS_CHANGED", e.what);
            verdict.expect(saturator.rig.record()->process != before, "%s: record.process did not change", e.what);
        }
        // Checked on every row with the expected calls, also those without a change: states 2, 3
        // and 100 must leave the kernel in place, while 0, 1 and -1 must not.
        const bool streaming = e.announced >= w::STATE_STREAMING;
        verdict.expect(streaming == (saturator.rig.record()->process == kernel),
                       "%s: the %s routine is not installed", e.what, streaming ? "streaming" : "settling");
    }
    saturator.rig.report(verdict);
}

// The notice is due in the call that brings the samples since the event up to the block size. At
// block size 1000 with calls of 300 the totals are 300, 600, 900 and 1200, so the fourth call is
// the first to send it.
struct Run {
    const char* what;
    // With -1 the module's own default applies; the row that uses it expects the second call of
    // 512, so that default must lie above 512 and be at most 1024.
    int32_t blockSize;     // sent before the static event; -1: none
    int32_t callSize;
    int calls;
    int firstSettled;      // 1-based call that first sends HOST_SETTLED; 0: none
};

const Run kRuns[] = {
    {"block size 1024, calls of 256", 1024, 256, 8, 4},
    {"default block size, calls of 512", -1, 512, 4, 2},
    {"block size 1000, calls of 300", 1000, 300, 6, 4},
    {"block size 0, calls of 0", 0, 0, 3, 1},
    {"block size 1, calls of 1", 1, 1, 3, 1},
    {"block size 4096, calls of 4096", 4096, 4096, 2, 1},
};

void settleCheck(CheckContext& context, Verdict& verdict) {
    for (const Run& run : kRuns) {
        // A new instance per run, so neither a block size nor a count carries over from the run
        // before.
        SaturatorRig saturator(context.library, true, verdict);
        if (!saturator.ready()) return;
        if (run.blockSize >= 0) saturator.rig.dispatch(w::OP_BLOCK_SIZE, 0, run.blockSize);
        saturator.rig.open();
        // Starts the count, so the block size must have been sent before this.
        saturator.rig.pinState(SaturatorRig::kSignal, w::STATE_STOPPED);
        // What the host's Output buffer holds when HOST_SETTLED arrives: the
        // block must be written by then.
        constexpr int32_t kOffset = 4;
        // At T = 0.5 the input 0.75 gives 0.75 x (1 - 0.375) = 0.46875, which differs from the
        // input, so a plain copy is not taken for a finished block.
        const uint32_t settledBits = bitsOf(vorlix_host::referenceSample(0.75f, 0.5f).value);
        // Stays at -1 while no gap has been seen; 0 or more is the first sample of the block that
        // lacked its value.
        int32_t unwrittenAtNotice = -1;
        // Looks while the module is still inside its process call. Once that returns the block is
        // full either way, and the order of writing and notifying could no longer be seen.
        saturator.rig.onCall = [&](const vorlix_host::HostCall& heard) {
            if (heard.opcode != w::HOST_SETTLED || unwrittenAtNotice >= 0) return;
            const float* out = *saturator.rig.variable(SaturatorRig::kOutput);
            // The block starts at kOffset in the buffer, not at its first sample. A call of 0
            // samples has nothing to look at.
            for (int32_t k = 0; k < run.callSize; ++k)
                if (bitsOf(out[kOffset + k]) != settledBits) {
                    unwrittenAtNotice = k;
                    break;
                }
        };
        for (int call = 1; call <= run.calls; ++call) {
            // Per call, so that the count below is about this call alone.
            saturator.rig.host.calls.clear();
            const std::vector<float> signal(static_cast<size_t>(run.callSize), 0.75f);
            const std::vector<float> y = saturator.process(signal, {0.5f}, kOffset, false, verdict, run.what);
            if (unwrittenAtNotice >= 0) {
                verdict.fail("%s: call %d sent HOST_SETTLED before output sample %d was written", run.what, call,
                             unwrittenAtNotice);
                unwrittenAtNotice = -2;  // said once
            }
            const int settled = saturator.rig.host.count(w::HOST_SETTLED);
            // From the first due call on, each call must send exactly one notice: at block size
            // 1000 none in calls 1 to 3, and one in each of calls 4 to 6.
            const int wanted = run.firstSettled > 0 && call >= run.firstSettled ? 1 : 0;
            verdict.expect(settled == wanted, "%s: call %d sent HOST_SETTLED %d times, not %d", run.what, call, settled, wanted);
            // Equal numbers mean that nothing but HOST_SETTLED was sent.
            verdict.expect(saturator.rig.host.calls.size() == static_cast<size_t>(settled), "%s: call %d sent other host calls",
                           run.what, call);
            for (const auto& heard : saturator.rig.host.calls)
                verdict.expect(heard.index == 0 && heard.value == 0 && heard.pointer == 0,
                               "%s: HOST_SETTLED carried arguments", run.what);
            // The settling routine must compute the same values as the kernel, before the notice
            // and after it.
            for (float v : y)
                if (!verdict.expect(bitsOf(v) == bitsOf(vorlix_host::referenceSample(0.75f, 0.5f).value),
                                    "%s: settling output differs from the kernel", run.what))
                    break;
        }
        saturator.rig.report(verdict);
    }

    // A new static event, on either input, restarts the count; the block
    // size in force at the event is the one counted; streaming ends it.
    SaturatorRig saturator(context.library, true, verdict);
    if (!saturator.ready()) return;
    saturator.rig.dispatch(w::OP_BLOCK_SIZE, 0, 1024);
    saturator.rig.open();
    // Runs n blocks of 256 samples and answers how many notices they brought in total, so 1024
    // samples are four calls.
    auto calls256 = [&](int n) {
        int settled = 0;
        for (int k = 0; k < n; ++k) {
            saturator.rig.host.calls.clear();
            saturator.process(std::vector<float>(256, 0.1f), {0.5f}, 0, false, verdict, "restart");
            settled += saturator.rig.host.count(w::HOST_SETTLED);
        }
        return settled;
    };
    saturator.rig.pinState(SaturatorRig::kSignal, w::STATE_STOPPED);
    // Brings the count to 768 of 1024, one call short of the notice.
    calls256(3);
    saturator.rig.pinState(SaturatorRig::kSignal, w::STATE_STOPPED);
    // Another 768 samples stay silent only if the event started from 0; otherwise the first of
    // these calls would reach 1024.
    verdict.expect(calls256(3) == 0, "a second static Signal event did not restart the count");
    saturator.rig.pinState(SaturatorRig::kThresh, w::STATE_STREAMING);
    verdict.expect(calls256(3) == 0, "a Thresh event while Signal is static did not restart the count");
    // The fourth call since the Thresh event completes 1024, which shows that the count was
    // restarted and not switched off.
    verdict.expect(calls256(1) == 1, "no HOST_SETTLED after 1024 samples");
    saturator.rig.dispatch(w::OP_BLOCK_SIZE, 0, 256);
    saturator.rig.pinState(SaturatorRig::kSignal, w::STATE_STOPPED);
    // Comes after the event and must not affect it: 256 samples are due at once, where 4096 would
    // take sixteen calls.
    saturator.rig.dispatch(w::OP_BLOCK_SIZE, 0, 4096);
    verdict.expect(calls256(1) == 1, "the count did not use the block size in force at the event");
    saturator.rig.pinState(SaturatorRig::kSignal, w::STATE_STREAMING);
    // With Signal still static the notice would repeat at every call, so six silent calls show
    // that streaming ended it.
    verdict.expect(calls256(6) == 0, "HOST_SETTLED after Signal streams again");
    saturator.rig.report(verdict);
}

}  // namespace

// Two checks: one follows the messages of single events, the other the sample count that runs
// between them.
void addVorlixStateChecks(std::vector<Check>& checks) {
    checks.push_back({"vorlix.state-events",
                      "each state event: HOST_STAMP, HOST_PIN_STATE for the Output, HOST_PROCESS_CHANGED only when the routine changes",
                      stateEventsCheck});
    checks.push_back({"vorlix.settle",
                      "HOST_SETTLED, the output already written, one block size after a static event and at every later call; restarts",
                      settleCheck});
}

}  // namespace vorlix_tool
