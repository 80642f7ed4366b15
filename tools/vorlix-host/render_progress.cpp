/*
 * Redraws one line in place on standard error from update(), which records that something was
 * shown. finish() wipes the line only in that case, so the destructor can call it again without
 * effect.
 */
#include "render_progress.h"

#include <unistd.h>

#include <cstdio>

namespace vorlix_tool {

RenderProgress::RenderProgress(int64_t expectedFrames, int rate, bool wanted)
    : expected_(expectedFrames), rate_(rate > 0 ? rate : 1), terminal_(wanted && isatty(STDERR_FILENO) != 0),
      start_(std::chrono::steady_clock::now()), last_(start_) {}

void RenderProgress::update(int64_t framesDone) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first second stays silent, then redraws are at least 200 ms apart.
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    const double seconds = static_cast<double>(framesDone) / rate_;
    // The header's length is a claim: the share stops at 99% until the end.
    if (expected_ > 0 && framesDone <= expected_) {
        // Multiplying first keeps the integer division useful: 30 of 120 frames gives 25, where
        // dividing first gives 0.
        const int percent = static_cast<int>(framesDone >= expected_ ? 99 : 100 * framesDone / expected_);
        std::fprintf(stderr, "\rrendering %3d%%, %.1f of %.1f s ", percent, seconds,
                     static_cast<double>(expected_) / rate_);
    } else {
        std::fprintf(stderr, "\rrendering %.1f s ", seconds);
    }
    std::fflush(stderr);
}

void RenderProgress::finish() {
    if (!shown_) return;
    shown_ = false;
    // Spaces overwrite the old text, and the second return leaves the cursor at column 0.
    std::fprintf(stderr, "\r%60s\r", "");
    std::fflush(stderr);
}

}  // namespace vorlix_tool
