// The real player binary opening files given on its command line: a solid
// colour clip shows in the video window on a real X server, and good and
// bad files alike leave the player serving and ending cleanly.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/registry/registry_store.h"
#include "support/test_env.h"

namespace tolvanix {
namespace {

using platform::RegHive;
using platform::RegistryStore;
using platform::RegValue;

bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer guard(ms);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QThread::msleep(50);
    }
    return true;
}

class XServer {
  public:
    XServer() {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) return;
        server_.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted(10000)) return;
        QByteArray out;
        WaitUntil([&] {
            server_.waitForReadyRead(100);
            out += server_.readAllStandardOutput();
            return out.contains('\n') || server_.state() != QProcess::Running;
        });
        if (!out.trimmed().isEmpty()) display_ = ":" + QString::fromLatin1(out.trimmed());
    }
    ~XServer() {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    const QString& Display() const { return display_; }

  private:
    QProcess server_;
    QString display_;
};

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

// A private home for one player, as the shell tests keep it.
class PlayerHome {
  public:
    PlayerHome() {
        for (const char* sub : {"config", "data", "runtime", "pictures"}) QDir(root_.path()).mkpath(sub);
        ::chmod(QFile::encodeName(Runtime()).constData(), 0700);
    }
    QString Runtime() const { return root_.path() + "/runtime"; }
    QString Socket() const { return Runtime() + "/Tolvanix2010.FormDDE.sock"; }
    void Set(const QString& section, const QString& name, const QString& value) {
        ASSERT_TRUE(registry_.SetValue(RegHive::CurrentUser, "Software\\" + section, name,
                                       RegValue::FromString(value)));
    }
    QString Get(const QString& section, const QString& name) {
        const auto v = registry_.GetValue(RegHive::CurrentUser, "Software\\" + section, name);
        return v ? QString::fromUtf8(v->data) : QString();
    }

    std::unique_ptr<QProcess> Start(const QStringList& arguments, const QString& display = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", root_.path() + "/config");
        env.insert("XDG_DATA_HOME", root_.path() + "/data");
        env.insert("XDG_RUNTIME_DIR", Runtime());
        env.insert("XDG_PICTURES_DIR", root_.path() + "/pictures");
        if (!env.contains("LSAN_OPTIONS"))
            env.insert("LSAN_OPTIONS", "suppressions=" + test::SourceDir() + "/tests/support/lsan.supp");
        if (display.isEmpty()) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
            env.remove("DISPLAY");
        } else {
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", display);
            env.insert("TOLVANIX_AUDIO_SINK", "fakesink");  // no sound server here
        }
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(TOLVANIX_BINARY), arguments);
        process->waitForStarted(10000);
        return process;
    }

  private:
    QTemporaryDir root_;
    RegistryStore registry_{root_.path() + "/config/tolvanix"};
};

// The answer byte of the player's hand-over socket to an empty message: 'N'
// once the player serves; 0 when it cannot be reached.
char Ping(const QString& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socket);
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    char answer = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        ::shutdown(fd, SHUT_WR);
        ssize_t n = 0;
        do {
            n = ::recv(fd, &answer, 1, 0);
        } while (n < 0 && errno == EINTR);  // a child of this test ending
        if (n != 1) answer = 0;
    }
    ::close(fd);
    return answer;
}

int Terminate(QProcess& player) {
    ::kill(static_cast<pid_t>(player.processId()), SIGTERM);
    if (!player.waitForFinished(20000)) {
        player.kill();
        player.waitForFinished();
        return -1;
    }
    return player.exitStatus() == QProcess::NormalExit ? player.exitCode() : -1;
}

TEST(PlayerPlayback, TheSolidColourClipShowsInTheVideoWindow) {
    XServer x;
    if (x.Display().isEmpty()) GTEST_SKIP() << "no Xvfb";
    ScreenReader screen(x.Display());
    if (!screen.Ok()) GTEST_SKIP() << "no Xlib";
    // The same colours through the filter graph and as a Flash movie of
    // JPEG frames on our own engine.
    for (const char* name : {"colors.mp4", "colors.swf"}) {
        SCOPED_TRACE(name);
        PlayerHome home;
        auto player = home.Start({test::FixturePath(name)}, x.Display());
        // One second each of red, green and blue, stretched over the picture:
        // a large area of one of them shows while it plays (the last frame
        // stays).
        constexpr int kArea = 10000;  // sampled pixels: a quarter of the real ones
        int red = 0, green = 0, blue = 0;
        const bool shown = WaitUntil(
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
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(home.Socket()); }));
        EXPECT_TRUE(WaitUntil([&] { return Ping(home.Socket()) == 'N'; }, 40000));
        EXPECT_EQ(player->state(), QProcess::Running);
        EXPECT_EQ(Terminate(*player), 0);
        // The file went through the open road: it heads the recent list.
        EXPECT_EQ(home.Get("Tolvanix\\MyFile", "A"), path);
    }
}

}  // namespace
}  // namespace tolvanix
