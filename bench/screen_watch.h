// Watches the X screen for what a program under measure paints, from a
// thread of its own that runs on the cores the measured programs are not
// pinned to (when there are any), so that the watching does not take their
// time. It looks at every viewable top-level window as the X server shows
// it (the pixels on the root window, after whatever covers them):
//   colour  the first moment the pixel at a window's centre has the colour
//           asked for (each channel within a tolerance: the picture went
//           through YUV and back), and the one a tenth of its height below
//           too: a large picture put through plain X is painted in bands
//           from the top, and the centre alone would see half of it
//   strip   the first moment a window of the strip's size shows more than
//           one colour (painted, not the bare background) in the part of it
//           that no window above it covers; or that it was wholly covered
//           first (then it is no longer looked for)
// Polled about once a millisecond until both are seen or the watch ends.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class ScreenWatch {
  public:
    using Clock = std::chrono::steady_clock;
    struct Goal {
        std::optional<std::uint32_t> colour;  // 0xRRGGBB
        int strip_width = 0;                  // 0: no strip looked for
        int strip_height = 0;
        std::string shot;  // when set, the screen is saved there (PPM) once the colour is seen
    };

    explicit ScreenWatch(Goal goal);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    // Block until the colour (the strip) is seen or the deadline passes.
    std::optional<Clock::time_point> WaitForColour(Clock::time_point deadline) {
        return WaitFor(&ScreenWatch::colour_at_, deadline);
    }
    std::optional<Clock::time_point> WaitForStrip(Clock::time_point deadline) {
        return WaitFor(&ScreenWatch::strip_at_, deadline);
    }
    std::optional<Clock::time_point> colour_at() const;
    std::optional<Clock::time_point> strip_at() const;
    bool strip_covered() const { return strip_covered_; }
    // False when the X server could not be reached.
    bool ok() const { return ok_; }

  private:
    // One look at the screen; false once nothing is left to look for.
    bool Poll(struct _XDisplay* display, unsigned long root);
    void Note(std::optional<Clock::time_point>& at);
    std::optional<Clock::time_point> WaitFor(std::optional<Clock::time_point> ScreenWatch::*seen,
                                             Clock::time_point deadline);

    const Goal goal_;
    bool ok_ = true;
    std::atomic<bool> stop_{false};
    std::atomic<bool> strip_covered_{false};
    mutable std::mutex mutex_;
    std::condition_variable seen_;
    std::optional<Clock::time_point> colour_at_, strip_at_;
    std::thread thread_;
};
