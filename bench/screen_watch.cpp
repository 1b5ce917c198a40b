/*
 * Times when things appear on an X screen. The constructor opens its own display connection and
 * starts a thread that polls the top-level windows about every millisecond for two goals: a window
 * whose centre shows the goal colour, and a window of exactly the strip's size whose uncovered
 * pixels show more than one colour. Poll records each moment through Note, under the mutex, and
 * wakes any thread in WaitFor. The thread ends once nothing is left to find, or when the
 * destructor sets stop_ and joins it.
 */
#include "screen_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Windows come and go while they are looked at: a request about one that
// is gone fails, and the next poll no longer finds it.
int IgnoreErrors(Display*, XErrorEvent*) {
    // Returning without exiting keeps the watch thread running, where Xlib's default handler would
    // end the process.
    return 0;
}

bool Near(unsigned long pixel, std::uint32_t colour) {
    // Each channel may differ by up to 48. For example, pixel 0x3080ff is near colour 0x0070e0,
    // since red differs by 48, green by 16 and blue by 31.
    constexpr int kTolerance = 48;
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((pixel >> shift) & 0xff);
        const int b = static_cast<int>((colour >> shift) & 0xff);
        if (std::abs(a - b) > kTolerance) return false;
    }
    return true;
}

bool ColourAt(Display* display, Window root, int x, int y, std::uint32_t colour) {
    // A 1x1 grab of the root shows what is on screen at that point, whichever window drew it; a
    // failed grab counts as no match.
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const bool near = Near(XGetPixel(image, 0, 0), colour);
    XDestroyImage(image);
    return near;
}

// Runs the calling thread on the cores the process is not pinned to, if the
// machine has any.
void MoveOffMeasuredCores() {
    cpu_set_t mine;
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return;
    cpu_set_t others;
    CPU_ZERO(&others);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // Only CPUs below the online count are considered, and never past what a cpu_set_t can hold.
    for (long cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &mine)) CPU_SET(cpu, &others);
    }
    // If the process holds every online core, the set is empty and the thread keeps its affinity.
    if (CPU_COUNT(&others) > 0) pthread_setaffinity_np(pthread_self(), sizeof others, &others);
}

// One viewable top-level window, in root coordinates.
struct Box {
    int x, y, width, height;
};

// Bottom first, as the X server stacks them.
std::vector<Box> ViewableWindows(Display* display, Window root) {
    std::vector<Box> boxes;
    Window parent = 0, unused = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the root's children bottom to top, which LookAtStrip relies on to find the
    // windows above a strip. A failed query yields no windows.
    if (!XQueryTree(display, root, &unused, &parent, &children, &count)) return boxes;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        boxes.push_back({a.x, a.y, a.width, a.height});
    }
    if (children) XFree(children);
    return boxes;
}

// The ranges are half-open: a box at x 0 with width 10 covers x 0 to 9.
bool Covers(const Box& a, int x, int y) {
    return x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
}

// Whether the strip's pixels that no window above it covers show more than
// one colour (it is painted), or every one of them is covered.
enum class StripLook { Bare, Painted, Covered };

StripLook LookAtStrip(Display* display, Window root, const std::vector<Box>& boxes, size_t strip) {
    const Box& box = boxes[strip];
    XImage* image = XGetImage(display, root, box.x, box.y, static_cast<unsigned>(box.width),
                              static_cast<unsigned>(box.height), AllPlanes, ZPixmap);
    // A failed grab counts as Bare, so the next poll looks at the strip again.
    if (!image) return StripLook::Bare;
    std::optional<unsigned long> first;
    StripLook look = StripLook::Covered;
    // The result stays Covered only if every pixel lies under a later (higher) box. Otherwise it
    // ends Bare, or turns Painted at the first uncovered pixel that differs from the first
    // uncovered one, which also ends both loops.
    for (int y = 0; y < box.height && look != StripLook::Painted; ++y) {
        for (int x = 0; x < box.width && look != StripLook::Painted; ++x) {
            bool covered = false;
            for (size_t above = strip + 1; above < boxes.size() && !covered; ++above)
                covered = Covers(boxes[above], box.x + x, box.y + y);
            if (covered) continue;
            const unsigned long pixel = XGetPixel(image, x, y);
            if (!first) first = pixel;
            look = pixel == *first ? StripLook::Bare : StripLook::Painted;
        }
    }
    XDestroyImage(image);
    return look;
}

void SaveScreen(Display* display, Window root, const std::string& path) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, root, &a)) return;
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        // The file is a binary PPM with 8-bit red, green and blue per pixel, one row written at a
        // time.
        std::fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
        std::vector<unsigned char> row(static_cast<size_t>(a.width) * 3);
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                row[x * 3] = (p >> 16) & 0xff;
                row[x * 3 + 1] = (p >> 8) & 0xff;
                row[x * 3 + 2] = p & 0xff;
            }
            std::fwrite(row.data(), 1, row.size(), f);
        }
        std::fclose(f);
    }
    XDestroyImage(image);
}

}  // namespace

ScreenWatch::ScreenWatch(Goal goal) : goal_(std::move(goal)) {
    // A loaded X server can turn a connection away now and then.
    Display* display = XOpenDisplay(nullptr);
    // There are up to 50 retries, 100 ms apart, so about five seconds.
    for (int attempt = 0; !display && attempt < 50; ++attempt) {
        usleep(100 * 1000);
        display = XOpenDisplay(nullptr);
    }
    if (!display) {
        // No thread starts, so no moment is ever noted and WaitFor returns empty at its deadline.
        ok_ = false;
        std::fprintf(stderr, "screen watch: no X display\n");
        return;
    }
    XSetErrorHandler(IgnoreErrors);
    // The display is used and closed only on this thread.
    thread_ = std::thread([this, display] {
        MoveOffMeasuredCores();
        const Window root = DefaultRootWindow(display);
        while (!stop_ && Poll(display, root)) usleep(1000);
        XCloseDisplay(display);
    });
}

bool ScreenWatch::Poll(Display* display, Window root) {
    bool colour_left, strip_left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        colour_left = goal_.colour && !colour_at_;
        strip_left = goal_.strip_width > 0 && !strip_at_ && !strip_covered_;
    }
    const std::vector<Box> boxes = ViewableWindows(display, root);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& box = boxes[i];
        const int x = box.x + box.width / 2;
        // Both points must match: for a 640x480 window at 0,0 these are 320,240 and 320,288.
        // Windows under 16 pixels in either direction are skipped.
        if (colour_left && box.width >= 16 && box.height >= 16 &&
            ColourAt(display, root, x, box.y + box.height / 2, *goal_.colour) &&
            ColourAt(display, root, x, box.y + box.height * 3 / 5, *goal_.colour)) {
            Note(colour_at_);
            colour_left = false;
            // The screenshot is taken after Note, so writing it does not delay the recorded
            // moment.
            if (!goal_.shot.empty()) SaveScreen(display, root, goal_.shot);
        }
        if (strip_left && box.width == goal_.strip_width && box.height == goal_.strip_height) {
            const StripLook look = LookAtStrip(display, root, boxes, i);
            if (look == StripLook::Painted) {
                Note(strip_at_);
                strip_left = false;
            }
            // Once wholly covered, whatever shows of it later (when the
            // window above goes) is no measure of its start.
            if (look == StripLook::Covered) {
                // Being covered ends the strip's search, so Poll can return false, but strip_at
                // stays empty.
                strip_covered_ = true;
                strip_left = false;
            }
        }
    }
    return colour_left || strip_left;
}

ScreenWatch::~ScreenWatch() {
    // The thread sees stop_ only between polls, so a poll in progress finishes first.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void ScreenWatch::Note(std::optional<Clock::time_point>& at) {
    // The time is taken before locking, so waiting for the lock does not add to it.
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        at = now;
    }
    seen_.notify_all();
}

std::optional<ScreenWatch::Clock::time_point> ScreenWatch::WaitFor(
    std::optional<Clock::time_point> ScreenWatch::*seen, Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait returns as soon as the member is set, or empty once the deadline passes.
    seen_.wait_until(lock, deadline, [&] { return (this->*seen).has_value(); });
    return this->*seen;
}

std::optional<ScreenWatch::Clock::time_point> ScreenWatch::colour_at() const {
    // A copy is returned under the lock because the watch thread writes these times.
    std::lock_guard<std::mutex> lock(mutex_);
    return colour_at_;
}

std::optional<ScreenWatch::Clock::time_point> ScreenWatch::strip_at() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return strip_at_;
}
