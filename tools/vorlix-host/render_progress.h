// A progress line on standard error while a render runs, only when standard
// error is a terminal, the render is not --quiet, and only once it has taken
// more than a second; it is wiped when the render ends.
#pragma once

#include <chrono>
#include <cstdint>

namespace vorlix_tool {

class RenderProgress {
public:
    // `expectedFrames` is the header's claim, <= 0 when unknown: the line
    // then shows seconds done without a share. Nothing is shown unless
    // `wanted`.
    RenderProgress(int64_t expectedFrames, int rate, bool wanted);
    ~RenderProgress() { finish(); }
    void update(int64_t framesDone);
    void finish();

private:
    int64_t expected_;
    int rate_;
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace vorlix_tool
