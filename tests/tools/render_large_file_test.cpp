// Files past 4 GiB, made from a sparse input so that only the output takes
// disk space: a WAV that is known to be that long is written as RF64 with
// true sizes, and one that turns out longer than its input said is refused
// once it would pass 4 GiB, leaving nothing behind. Skipped without room.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>

#include "tool_runner.h"

namespace tool_test {
namespace {

constexpr int64_t kFrames = 4300000000LL;  // 8-bit mono: past 4 GiB of data

// An AU file of 8-bit samples whose header leaves the length open, so that
// libsndfile takes it from the file's size; all of its samples are a hole.
std::string sparseInput(const std::string& dir) {
    const unsigned char header[24] = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0,   0,   0,   2,   0, 0, 0xAC, 0x44, 0, 0, 0, 1};
    const std::string path = dir + "/sparse.au";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    return truncate(path.c_str(), 24 + kFrames) == 0 ? path : "";
}

bool roomFor(const std::string& dir, uint64_t bytes) {
    struct statvfs space {};
    return statvfs(dir.c_str(), &space) == 0 && static_cast<uint64_t>(space.f_bavail) * space.f_frsize > bytes;
}

TEST(RenderLargeFile, WavPast4GiB) {
    const std::string dir = scratchDirectory("large");
    if (!roomFor(dir, 10ULL << 30)) GTEST_SKIP() << "needs 10 GiB free in " << dir;
    const std::string input = sparseInput(dir);
    ASSERT_FALSE(input.empty());
    const std::string common = " --format wav:pcmu8 --block 65536 --lib " + std::string(VORLIX_LIBRARY_PATH);

    // Known to be long: RF64, whose 64-bit sizes read back exactly, and the
    // report says so.
    const ToolRun known = runTool("render sparse.au long.wav" + common, dir);
    ASSERT_EQ(known.status, 0) << known.err;
    EXPECT_NE(known.out.find("\nformat     RF64 (RIFF 64), unsigned 8-bit PCM (the input's header says its audio "
                             "outgrows the 4 GiB a WAV holds)\n"),
              std::string::npos)
        << known.out;
    SF_INFO info{};
    SNDFILE* file = sf_open((dir + "/long.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_close(file);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
    EXPECT_EQ(info.frames, kFrames);
    std::remove((dir + "/long.wav").c_str());

    // Through a pipe the length is unknown: a plain WAV, refused at 4 GiB.
    const ToolRun piped = runCommand("cd '" + dir + "' && { cat sparse.au | '" + VORLIX_HOST_TOOL +
                                     "' render - piped.wav --quiet" + common + "; }");
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.err.find("cannot write piped.wav: this file type counts its size in 32 bits"), std::string::npos)
        << piped.err;
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"sparse.au"});
}

}  // namespace
}  // namespace tool_test
