// A host loads a module library when one of its modules is first used and
// frees it when none is left: on every project it opens, on every rescan.
// Ten thousand rounds of load, describe, make, open, process, events, close
// and free in one process, some on fresh threads and some with several
// instances at once: every round gives the right output, the library is
// really gone after each free, and the process holds no more memory (and,
// on Windows, no fewer free TLS and FLS indices) than after the first rounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_instance.h"
#include "sample_reference.h"
#include "process_footprint.h"
#include "reload_footprint.h"

namespace hardening {
namespace {

using vorlix_host::literalSaturate;
using vorlix_host::sameSample;

using vorlix_host::HostInstance;
using vorlix_host::ModuleLibrary;
using vorlix_host::WireModuleInfo;
namespace wire = vorlix_host::wire;

constexpr int32_t kRounds = 10000;
constexpr int32_t kBlock = 16;
constexpr size_t kFrames = 2 * kBlock;

// Where a round's work runs: all of it on the test's thread; all of it on a
// fresh thread; or loaded and freed here and the instances driven on a
// thread started while the library is loaded (so it sees that thread come
// and go).
enum class Threads { Here, FreshThread, InstancesOnFreshThread };

Threads threadsOf(int32_t round) { return static_cast<Threads>(round % 3); }
int instancesOf(int32_t round) { return round % 4 == 3 ? 4 : 1; }
constexpr int32_t kRoundShapes = 12;  // every pairing of the two above

float thresholdOf(int32_t round, int instance) {
    return 0.125f + static_cast<float>((round * 7 + instance * 3) % 61) * 0.03125f;
}
float signalOf(int32_t round, int instance, size_t k) {
    return static_cast<float>(static_cast<int>((static_cast<size_t>(round + instance) * 13 + k * 5) % 160) - 80) /
           20.0f;
}

// One round's host work on a loaded library. Answers what went wrong, or
// an empty text.
std::string driveInstances(const ModuleLibrary& library, int32_t round) {
    WireModuleInfo info{};
    if (library.getModuleProperties(0, &info) != 1) return "getModuleProperties(0) refused";
    if (info.interfaceVersion != wire::INTERFACE_VERSION || info.id == nullptr ||
        std::strcmp(info.id, "qz:Vorlix") != 0)
        return "getModuleProperties(0) described another module";

    const int count = instancesOf(round);
    std::vector<std::unique_ptr<HostInstance>> hosts;
    for (int i = 0; i < count; ++i) {
        hosts.push_back(std::make_unique<HostInstance>(library));
        HostInstance& host = *hosts.back();
        if (!host.create(true, i)) return "makeModule made nothing";
        host.connectAudioPins(kFrames);
        if (host.audioPins().size() != 3) return "the instance has not three audio pins";
        for (size_t k = 0; k < kFrames; ++k) {
            host.buffer(0)[k] = signalOf(round, i, k);
            host.buffer(1)[k] = thresholdOf(round, i);
        }
        host.setBlockSize(kBlock);
        host.open();
    }
    // Odd instances hold still and settle after one block; the others stream.
    for (int i = 0; i < count; ++i) {
        const bool settles = i % 2 != 0;
        hosts[static_cast<size_t>(i)]->pinState(0, settles ? wire::STATE_STOPPED : wire::STATE_STREAMING);
    }
    for (int32_t block = 0; block < 2; ++block)
        for (auto& host : hosts) host->process(block * kBlock, kBlock);

    for (int i = 0; i < count; ++i) {
        HostInstance& host = *hosts[static_cast<size_t>(i)];
        for (size_t k = 0; k < kFrames; ++k)
            if (!sameSample(host.buffer(2)[k], literalSaturate(signalOf(round, i, k), thresholdOf(round, i))))
                return "instance " + std::to_string(i) + ": wrong output at sample " + std::to_string(k);
        if (host.count(wire::HOST_SETTLED) != (i % 2 != 0 ? 2 : 0))
            return "instance " + std::to_string(i) + ": " + std::to_string(host.count(wire::HOST_SETTLED)) +
                   " settle notices";
        if (host.close() != 1) return "close did not answer 1";
    }
    return "";
}

std::string loadAndDrive(const std::string& path, int32_t round, bool instancesOnFreshThread) {
    ModuleLibrary library;
    if (!library.load(path)) return library.error();
    std::string failure;
    if (instancesOnFreshThread) {
        std::thread worker([&] { failure = driveInstances(library, round); });
        worker.join();
    } else {
        failure = driveInstances(library, round);
    }
    library.unload();
    return failure;
}

std::string runRound(const std::string& path, int32_t round) {
    std::string failure;
    switch (threadsOf(round)) {
        case Threads::Here:
            failure = loadAndDrive(path, round, false);
            break;
        case Threads::FreshThread: {
            std::thread worker([&] { failure = loadAndDrive(path, round, false); });
            worker.join();
            break;
        }
        case Threads::InstancesOnFreshThread:
            failure = loadAndDrive(path, round, true);
            break;
    }
    if (failure.empty() && libraryMapped(path)) failure = "the library stayed loaded after it was freed";
    return failure;
}

TEST(Reload, TenThousandRoundsLeaveNothingBehind) {
    const std::string path = VORLIX_LIBRARY_PATH;
    expectRoundsLeaveNothingBehind(path, kRounds, kRoundShapes, [&](int round) { return runRound(path, round); });
}

}  // namespace
}  // namespace hardening
