// The real player binary opening files given on its command line: a solid
// colour clip shows in the video window on a real X server, and good and
// bad files alike leave the player serving and ending cleanly.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include <memory>

#include "support/player_home.h"
#include "support/test_env.h"
#include "support/x_server.h"

namespace tolvanix {
namespace {

using test::HandOver;
using test::PlayerHome;
using test::Terminate;
using test::WaitFor;
using test::XServer;

// Reads the screen through Xlib, looked up at run time so that no X11
// header meets the Qt headers here.
class ScreenReader {
  public:
    explicit ScreenReader(const QString& display) {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW);
        if (x11 == nullptr) return;
        open_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
        close_ = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
        root_ = reinterpret_cast<unsigned long (*)(void*)>(dlsym(x11, "XDefaultRootWindow"));
        screen_ = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XDefaultScreen"));
        width_ = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XDisplayWidth"));
        height_ = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XDisplayHeight"));
        image_ = reinterpret_cast<void* (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long,
                                            int)>(dlsym(x11, "XGetImage"));
        pixel_ = reinterpret_cast<unsigned long (*)(void*, int, int)>(dlsym(x11, "XGetPixel"));
        destroy_ = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XDestroyImage"));
        if (!open_ || !close_ || !root_ || !screen_ || !width_ || !height_ || !image_ || !pixel_ || !destroy_)
            return;
        dpy_ = open_(display.toLatin1().constData());
    }
    ~ScreenReader() {
        if (dpy_) close_(dpy_);
    }
    bool Ok() const { return dpy_ != nullptr; }

    // Pixels of the screen (every second one in each direction) within 60
    // of the colour in each component.
    int CountNear(unsigned long rgb) {
        constexpr int kZPixmap = 2;
        const int s = screen_(dpy_);
        const int w = width_(dpy_, s);
        const int h = height_(dpy_, s);
        void* image = image_(dpy_, root_(dpy_), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                             ~0UL, kZPixmap);
        if (image == nullptr) return 0;
        auto near = [](unsigned long a, unsigned long b, int shift) {
            const int x = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
            return x > -60 && x < 60;
        };
        int count = 0;
        for (int y = 0; y < h; y += 2) {
            for (int x = 0; x < w; x += 2) {
                const unsigned long p = pixel_(image, x, y);
                if (near(p, rgb, 16) && near(p, rgb, 8) && near(p, rgb, 0)) ++count;
            }
        }
        destroy_(image);
        return count;
    }

  private:
    void* (*open_)(const char*) = nullptr;
    int (*close_)(void*) = nullptr;
    unsigned long (*root_)(void*) = nullptr;
    int (*screen_)(void*) = nullptr;
    int (*width_)(void*, int) = nullptr;
    int (*height_)(void*, int) = nullptr;
    void* (*image_)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    unsigned long (*pixel_)(void*, int, int) = nullptr;
    int (*destroy_)(void*) = nullptr;
    void* dpy_ = nullptr;
};

TEST(PlayerPlayback, TheSolidColourClipShowsInTheVideoWindow) {
    XServer x;
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
    ScreenReader screen(x.Display());
    ASSERT_TRUE(screen.Ok()) << "no connection to " << x.Display().toStdString();
    // The same colours through the filter graph, as a Flash movie of JPEG
    // frames and as one of Sorenson video on our own engine (it shows red
    // for its first six seconds).
    for (const char* name : {"colors.mp4", "colors.swf", "colors_flv1.swf"}) {
        SCOPED_TRACE(name);
        PlayerHome home;
        auto player = home.Start({test::FixturePath(name)}, x.Display());
        // Red, green and blue in turn, stretched over the picture:
        // a large area of one of them shows while it plays (the last frame
        // stays).
        constexpr int kArea = 10000;  // sampled pixels: a quarter of the real ones
        int red = 0, green = 0, blue = 0;
        const bool shown = WaitFor(
            [&] {
                red = screen.CountNear(0xff0000);
                green = screen.CountNear(0x00ff00);
                blue = screen.CountNear(0x0000ff);
                return red > kArea || green > kArea || blue > kArea;
            },
            40000);
        EXPECT_TRUE(shown) << red << " " << green << " " << blue;
        EXPECT_EQ(player->state(), QProcess::Running);
        EXPECT_EQ(Terminate(*player), 0);
    }
}

TEST(PlayerPlayback, GoodAndBadFilesLeaveThePlayerServing) {
    const char* const names[] = {"clip.mp4", "clip.mp3",  "exact_1000ms.mp4",
                                 "text.mp4", "empty.mp4", "truncated.mp4"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        PlayerHome home;
        home.Set("Tolvanix\\MySet", "SaveRecentFlag", "Y");
        const QString path = test::FixturePath(name);
        auto player = home.Start({path});
        // The open runs during the start; the player then answers again.
        ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(home.Socket()); }));
        EXPECT_TRUE(WaitFor([&] { return HandOver(home.Socket()) == 'N'; }, 40000));
        EXPECT_EQ(player->state(), QProcess::Running);
        EXPECT_EQ(Terminate(*player), 0);
        // The file went through the open road: it heads the recent list.
        EXPECT_EQ(home.Get("Tolvanix\\MyFile", "A"), path);
    }
}

}  // namespace
}  // namespace tolvanix
