// A host that drives instances on several threads at once. The threads start
// together, so their first calls into the library race; each creates and
// opens instances of its own and then processes random blocks at random
// offsets, sends state events and asks OP_ROUTINE_FIELD. Every thread must
// hear and produce, bit for bit, what the same work gives when run alone,
// and every routine-field answer read meanwhile must be one caller's whole
// answer. Under ThreadSanitizer (the tsan preset) the run must also be free
// of reports.
//
// The test host here shares nothing between threads but the start gate: its
// callback finds its log through the record's hostValue, so no lock of the
// host's own can order the library's accesses and hide a race from the
// sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "library_under_test.h"
#include "sample_reference.h"

namespace hardening {
namespace {

using vorlix_host::WirePinInfo;
using vorlix_host::WireRecord;
using vorlix_host::WireRoutineField;
namespace wire = vorlix_host::wire;

constexpr int kThreads = 8;
constexpr int kInstancesPerThread = 4;
constexpr int kSteps = 12000;  // calls per thread after its instances are open
constexpr int32_t kFrames = 2048;
constexpr int32_t kMaxBlock = 1024;

// What one instance said and produced, in order: every host call (opcode,
// index, value) and the output bits of every block. Addresses are left out,
// since they differ from run to run.
struct Instance {
    WireRecord* record = nullptr;
    float* pins[3] = {nullptr, nullptr, nullptr};  // Signal, Thresh, Output
    std::vector<float> buffers[3];
    std::vector<uint32_t> transcript;
};

intptr_t hostCallback(WireRecord* record, int32_t opcode, int32_t index, int32_t value, void*, float) {
    auto* instance = reinterpret_cast<Instance*>(record->hostValue);
    instance->transcript.push_back(0x80000000u | static_cast<uint32_t>(opcode));
    instance->transcript.push_back(static_cast<uint32_t>(index));
    instance->transcript.push_back(static_cast<uint32_t>(value));
    if (opcode == wire::HOST_PIN_COUNT) return 3;
    if (opcode == wire::HOST_STAMP) return 0x5eed;
    return 0;
}

using vorlix_host::bitsOf;

// A routine-field answer as one reader saw it, each word read once with a
// relaxed atomic load (the library writes them so).
struct SeenAnswer {
    intptr_t answer;
    int32_t kind;
    int32_t width;
    intptr_t address;
    int32_t word12;
};

SeenAnswer readAnswer(intptr_t answer) {
    auto* info = reinterpret_cast<WireRoutineField*>(answer);
    return SeenAnswer{answer, __atomic_load_n(&info->kind, __ATOMIC_RELAXED),
                      __atomic_load_n(&info->width, __ATOMIC_RELAXED),
                      __atomic_load_n(&info->address, __ATOMIC_RELAXED),
                      __atomic_load_n(&info->word12, __ATOMIC_RELAXED)};
}

// One thread's work, fixed by its seed. Instances stay open afterwards, so
// that the fields the answers named can still be asked for.
struct Script {
    uint32_t seed = 0;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<SeenAnswer> answers;
    int64_t blocks = 0;
    int64_t samples = 0;
    bool connected = true;

    void run(const vorlix_host::ModuleLibrary& library) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> signal(-3.0f, 3.0f);
        std::uniform_real_distribution<float> threshold(-0.5f, 2.0f);
        std::uniform_int_distribution<int32_t> blockSize(0, kMaxBlock);

        for (int i = 0; i < kInstancesPerThread; ++i) {
            instances.push_back(std::make_unique<Instance>());
            Instance& m = *instances.back();
            m.record = library.makeModule(0, 1, hostCallback, reinterpret_cast<intptr_t>(&m));
            if (m.record == nullptr) {
                connected = false;
                return;
            }
            for (int32_t pin = 0; pin < 3; ++pin) {
                WirePinInfo info{};
                if (dispatch(m, wire::OP_PIN_INFO, pin, 0, &info) == 0 || info.variable == nullptr) {
                    connected = false;
                    return;
                }
                m.buffers[pin].resize(kFrames);
                for (float& s : m.buffers[pin]) s = pin == 0 ? signal(random) : pin == 1 ? threshold(random) : 0.0f;
                m.pins[pin] = m.buffers[pin].data();
                *static_cast<float**>(info.variable) = m.pins[pin];
            }
            dispatch(m, wire::OP_SAMPLE_RATE, 0, 0, nullptr, 48000.0f);
            dispatch(m, wire::OP_BLOCK_SIZE, 0, blockSize(random));
            dispatch(m, wire::OP_OPEN);
        }

        std::uniform_int_distribution<int> pick(0, kInstancesPerThread - 1);
        std::uniform_int_distribution<int> action(0, 9);
        std::uniform_int_distribution<int32_t> state(wire::STATE_STOPPED, wire::STATE_STREAMING);
        for (int step = 0; step < kSteps; ++step) {
            Instance& m = *instances[static_cast<size_t>(pick(random))];
            const int a = action(random);
            if (a < 6) {
                const int32_t count = blockSize(random);
                const int32_t offset = std::uniform_int_distribution<int32_t>(0, kFrames - count)(random);
                m.record->process(m.record->object, offset, count);
                for (int32_t k = offset; k < offset + count; ++k) m.transcript.push_back(bitsOf(m.pins[2][k]));
                ++blocks;
                samples += count;
            } else if (a < 8) {
                vorlix_host::WireEvent e{};
                e.type = wire::EVENT_PIN_STATE;
                e.value = state(random);
                e.target = a - 6;  // Signal or Thresh
                m.record->event(m.record->object, &e);
            } else if (a == 8) {
                answers.push_back(readAnswer(dispatch(m, wire::OP_ROUTINE_FIELD)));
            } else {
                dispatch(m, wire::OP_BLOCK_SIZE, 0, blockSize(random));
            }
        }
    }

    void close() {
        for (auto& m : instances)
            if (m->record != nullptr) dispatch(*m, wire::OP_CLOSE);
        instances.clear();
    }

    static intptr_t dispatch(Instance& m, int32_t opcode, int32_t index = 0, int32_t value = 0,
                             void* pointer = nullptr, float option = 0.0f) {
        return m.record->dispatch(m.record, opcode, index, value, pointer, option);
    }
};

TEST(Threads, EachThreadGetsWhatItsWorkGivesAloneAndEveryAnswerIsWhole) {
    const vorlix_host::ModuleLibrary& library = libraryUnderTest();
    ASSERT_TRUE(library.loaded()) << library.error();

    std::vector<Script> together(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < kThreads; ++t) {
        together[static_cast<size_t>(t)].seed = 0x7ead0000u + static_cast<uint32_t>(t);
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1, std::memory_order_acq_rel);
            while (waiting.load(std::memory_order_acquire) > 0) std::this_thread::yield();
            together[static_cast<size_t>(t)].run(library);
        });
    }
    for (std::thread& thread : threads) thread.join();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // Every answer read on any thread: the one shared record, holding the
    // constant words and the field of some open instance.
    std::set<intptr_t> fields;
    intptr_t shared = 0;
    for (Script& script : together) {
        ASSERT_TRUE(script.connected) << "thread " << script.seed;
        for (auto& m : script.instances) {
            const SeenAnswer own = readAnswer(Script::dispatch(*m, wire::OP_ROUTINE_FIELD));
            fields.insert(own.address);
            shared = own.answer;
        }
    }
    EXPECT_EQ(fields.size(), size_t{kThreads * kInstancesPerThread});
    int64_t blocks = 0;
    int64_t samples = 0;
    size_t answers = 0;
    for (const Script& script : together) {
        blocks += script.blocks;
        samples += script.samples;
        answers += script.answers.size();
        for (const SeenAnswer& seen : script.answers) {
            ASSERT_EQ(seen.answer, shared) << "one record for every caller";
            ASSERT_EQ(seen.kind, 1);
            ASSERT_EQ(seen.width, static_cast<int32_t>(sizeof(void*) == 4 ? 16 : 24));
            ASSERT_EQ(seen.word12, 0);
            ASSERT_EQ(fields.count(seen.address), 1u) << "an address no caller's field has";
        }
    }
    std::printf("%d threads x %d instances: %lld blocks, %lld samples, %zu routine-field answers, %lld ms together\n",
                kThreads, kInstancesPerThread, static_cast<long long>(blocks), static_cast<long long>(samples), answers,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));

    for (Script& script : together) {
        Script alone;
        alone.seed = script.seed;
        alone.run(library);
        ASSERT_TRUE(alone.connected);
        for (size_t i = 0; i < script.instances.size(); ++i) {
            const std::vector<uint32_t>& got = script.instances[i]->transcript;
            const std::vector<uint32_t>& want = alone.instances[i]->transcript;
            EXPECT_EQ(got.size(), want.size()) << "thread " << script.seed << ", instance " << i;
            const auto differs = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
            EXPECT_TRUE(differs.first == got.end() && differs.second == want.end())
                << "thread " << script.seed << ", instance " << i << ": first difference at word "
                << (differs.first - got.begin());
        }
        alone.close();
        script.close();
    }
}

}  // namespace
}  // namespace hardening
