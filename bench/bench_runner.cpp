// Runs the player benchmarks side by side: gst-play-1.0 and our engine
// (tolvanix_bench_player) on the same files, each as its own process started
// the same way, and prints one table.
//
//   open    time from the start of the open (gst-play's "Now playing", our
//           "OPEN") to playing (gst-play's "Prerolled.", our "PLAYING"),
//           read from each process's output as it arrives. gst-play says
//           "Prerolled." before it sets the pipeline playing, our player
//           "PLAYING" only once every graph runs, so the comparison leans
//           slightly toward gst-play.
//   CPU     user + system seconds of the whole process, divided by the
//           seconds of media it played
//   four    four graphs of one file at once: wall time against the media's
//           length, frames shown against frames in the file
//   app     the whole player (the tolvanix program given with --app, its
//           windows, its play tick and all) against gst-play, both timed
//           the same way: from the process start to the first element of a
//           pipeline that completes its change to PLAYING, as GStreamer's
//           own state log (GST_DEBUG=GST_STATES:4) tells on stderr. CPU is
//           the whole process's, per second of media; the player, which
//           does not end by itself, is asked to end (SIGTERM) one second
//           after its media has played out.
//
//   flash   the same for a 640x480, 30 fps Flash movie of Sorenson video and
//           MP3 sound (--only flash; bench/swf_av.sh), against gst-play on
//           the FLV file whose streams ffmpeg copied into the movie.
//
//   dvd     title 1 of the test DVD (tests/fixtures/make_dvd_fixtures.sh's
//           titles/) through our DVD engine (the program given with
//           --dvd-player, bench_dvd.cpp) against gst-launch-1.0 running the
//           same DVD bin with the same elements behind it: the sub-picture
//           overlay, then the picture output's conversion into an appsink
//           (or, a second time, into ximagesink, which paints as our window
//           does; it takes square pixels only, so a videoscale goes before
//           it), the sound output's chain into fakesink sync=true. Open:
//           from the start of the open (gst-launch's "Setting pipeline to
//           PAUSED", our "OPEN") to the first picture (gst-launch's
//           "PREROLLED", our "PICTURE"); CPU: the whole process's user +
//           system seconds over the seconds it played, each stopped with
//           SIGINT 12 s after its first picture, inside title 1. Our CPU
//           is held to 1.2 times the ximagesink pipeline's.
//
//   preview the four-screen preview in the whole player (the program given
//           with --preview, bench_preview.cpp): Ctrl+W to four pictures, the
//           CPU of the four quarters playing against four gst-play
//           processes of the same file, frames shown and positions
//
//   quick   the whole player against gst-play-1.0 and mpv: first picture,
//           first sound, the strip, the hand-over, CPU, memory and the long
//           list, in one table with the targets (QuickComparison below;
//           --only quick for it alone, --shots DIR saves the screen at each
//           program's first picture)
//
// Usage: tolvanix_bench [--player PATH] [--app PATH] [--preview PATH]
//                       [--dvd-player PATH --dvd FOLDER] [--list PATH]
//                       --media DIR [--runs N] [--only preview|dvd|flash|quick]
//                       [--shots DIR]
// Meant to run under xvfb-run and taskset (bench/run.sh does both).
#include <fcntl.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen_watch.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Child {
    pid_t pid = -1;
    int out = -1;  // read end of the child's stdout
    std::string text;
    Clock::time_point started;
    std::optional<Clock::time_point> open_at;
    std::optional<Clock::time_point> playing_at;
    Clock::time_point ended;
    double cpu_seconds = 0;
    bool exited_ok = false;
    int status = 0;  // as wait4 gave it
    // Above 0: SIGTERM this long after playing_at (a program that does not
    // end at the end of its media).
    double stop_after_playing = 0;
    int stop_signal = SIGTERM;
    bool stop_sent = false;
    // Above 0: the resident memory is read this long after the start.
    double rss_after = 0;
    long rss_kb = -1;
};

// The resident memory of a running process, or -1.
long ResidentKb(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    long kb = -1;
    char line[256];
    while (kb < 0 && std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(f);
    return kb;
}

struct Markers {
    const char* open;
    const char* playing;
};

constexpr Markers kGstPlayMarkers{"Now playing", "Prerolled."};
constexpr Markers kOurMarkers{"OPEN", "PLAYING"};
// From GStreamer's state log: the process itself is the start.
constexpr Markers kStateLogMarkers{"", "completed state change to PLAYING"};

// The child's stdout is read; with from_stderr its stderr instead (stdout
// then goes to /dev/null).
std::optional<Child> Spawn(const std::vector<std::string>& argv, bool from_stderr = false) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], from_stderr ? 2 : 1);
    posix_spawn_file_actions_addopen(&actions, from_stderr ? 1 : 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Child child;
    child.started = Clock::now();
    const int rc = posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(rc));
        return std::nullopt;
    }
    child.out = fds[0];
    return child;
}

// Reads every child's output until all have closed it, noting when the
// markers first appear, then reaps them with their CPU time. A child still
// running after the deadline is killed and counts as failed.
void Collect(std::vector<Child>& children, const Markers& markers, double deadline_seconds) {
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(deadline_seconds));
    bool killed = false;
    for (;;) {
        std::vector<pollfd> fds;
        for (Child& c : children) {
            if (c.out >= 0) fds.push_back({c.out, POLLIN, 0});
        }
        if (fds.empty()) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            for (Child& c : children) {
                if (c.out >= 0) kill(c.pid, SIGKILL);
            }
            killed = true;
            for (Child& c : children) {
                if (c.out >= 0) close(c.out), c.out = -1;
            }
            break;
        }
        if (poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left, 100))) < 0) continue;
        const Clock::time_point now = Clock::now();
        for (Child& c : children) {
            if (c.stop_after_playing <= 0 || c.stop_sent || !c.playing_at) continue;
            if (Seconds(now - *c.playing_at) >= c.stop_after_playing) {
                kill(c.pid, c.stop_signal);
                c.stop_sent = true;
            }
        }
        for (Child& c : children) {
            if (c.rss_after > 0 && c.rss_kb < 0 && Seconds(now - c.started) >= c.rss_after)
                c.rss_kb = ResidentKb(c.pid);
        }
        for (const pollfd& p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Child& c = *std::find_if(children.begin(), children.end(),
                                     [&](const Child& x) { return x.out == p.fd; });
            char buffer[65536];
            const ssize_t n = read(c.out, buffer, sizeof buffer);
            if (n <= 0) {
                close(c.out);
                c.out = -1;
                continue;
            }
            c.text.append(buffer, static_cast<size_t>(n));
            if (!c.open_at && *markers.open == 0) c.open_at = c.started;
            if (!c.open_at && c.text.find(markers.open) != std::string::npos) c.open_at = now;
            if (!c.playing_at && c.text.find(markers.playing) != std::string::npos) c.playing_at = now;
            // A log grows long: only its tail can still hold a marker.
            if (*markers.open == 0 && c.playing_at && c.text.size() > (1u << 20))
                c.text.erase(0, c.text.size() - 4096);
        }
    }
    for (Child& c : children) {
        int status = 0;
        rusage usage{};
        wait4(c.pid, &status, 0, &usage);
        c.ended = Clock::now();
        c.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                        usage.ru_stime.tv_usec / 1e6;
        c.exited_ok = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        c.status = status;
    }
}

double MediaSeconds(const std::string& path) {
    GError* error = nullptr;
    GstDiscoverer* discoverer = gst_discoverer_new(20 * GST_SECOND, &error);
    if (!discoverer) return 0;
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri, &error);
    double seconds = 0;
    if (info) {
        seconds = static_cast<double>(gst_discoverer_info_get_duration(info)) / GST_SECOND;
        g_object_unref(info);
    }
    if (error) g_error_free(error);
    g_free(uri);
    g_object_unref(discoverer);
    return seconds;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// The last number written after `key` in `text`, or -1.
long LastNumberAfter(const std::string& text, const std::string& key) {
    const size_t at = text.rfind(key);
    if (at == std::string::npos) return -1;
    return std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}

// gst-play paints through ximagesink, the sink its autovideosink ends up
// with under Xvfb; naming it spares gst-play the probing of the other sinks
// (over a second under Xvfb), which would flatter our open time. The sink
// sits in fpsdisplaysink (no overlay) so that gst-play, like our player,
// tells how many frames it showed; -v prints the counts.
std::vector<std::string> GstPlayArgs(const std::string& file) {
    return {"/usr/bin/gst-play-1.0",
            "--no-interactive",
            "-v",
            "--audiosink=fakesink sync=true",
            "--videosink=fpsdisplaysink video-sink=ximagesink text-overlay=false fps-update-interval=100",
            file};
}

// Frames a process showed: ours prints frames=N, fpsdisplaysink "rendered: N"
// (counted up to its last report, at most 0.1 s before the end).
long FramesShown(const Child& c, bool ours) {
    return LastNumberAfter(c.text, ours ? "frames=" : "rendered: ");
}

struct SideFigures {
    std::vector<double> open_ms;
    std::vector<double> cpu_per_second;
    std::vector<double> frames;
    int failures = 0;
};

void Record(SideFigures& side, const Child& c, double media_seconds, double frames) {
    if (!c.exited_ok || !c.open_at || !c.playing_at) {
        ++side.failures;
        return;
    }
    side.open_ms.push_back(Seconds(*c.playing_at - *c.open_at) * 1000);
    side.cpu_per_second.push_back(c.cpu_seconds / media_seconds);
    if (frames >= 0) side.frames.push_back(frames);
}

// The machine's load, printed with the figures: on a shared machine they
// mean little when it is high.
std::string LoadAverage() {
    char text[128] = {0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f)) text[0] = 0;
        std::fclose(f);
    }
    std::string load(text);
    while (!load.empty() && load.back() == '\n') load.pop_back();
    return load;
}

std::string Fixed(double v, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// The lowest and the highest figure, "lo-hi"; one figure alone has none.
std::string Spread(const std::vector<double>& v, int digits) {
    if (v.size() < 2) return "";
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return Fixed(*lo, digits) + "-" + Fixed(*hi, digits);
}

// What the whole player opens and what gst-play opens to compare with it:
// the same file, or (a Flash movie) the file its streams were copied from.
struct FilePair {
    const char* ours;
    const char* theirs;
};

// A private home for the whole player (settings, data, runtime folder) for
// as long as it lives, so that the player starts as a first player with
// default settings and its hand-overs stay among the players of this run.
// GStreamer's log goes without colours, to be read.
class PrivateHome {
  public:
    PrivateHome() {
        char home[] = "/tmp/tolvanix-bench-XXXXXX";
        if (!mkdtemp(home)) return;
        root_ = home;
        for (const char* sub : {"/config", "/data", "/runtime"}) mkdir((root_ + sub).c_str(), 0700);
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
        setenv("GST_DEBUG_NO_COLOR", "1", 1);
    }
    ~PrivateHome() {
        unsetenv("GST_DEBUG");
        unsetenv("GST_DEBUG_NO_COLOR");
        if (root_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    bool ok() const { return !root_.empty(); }

  private:
    std::string root_;
};

// The whole player against gst-play, both timed from the process start by
// GStreamer's state log.
void AppComparison(const std::string& app, const std::string& media, int runs,
                   const std::vector<FilePair>& files) {
    const PrivateHome home;
    if (!home.ok()) return;
    setenv("GST_DEBUG", "GST_STATES:4", 1);

    std::printf("\nthe whole player, process start to PLAYING (GStreamer's state log)\n");
    std::printf("%-10s %-9s %14s %14s %8s\n", "file", "player", "open ms (min)", "CPU s per s", "failed");
    for (const FilePair& pair : files) {
        const char* name = pair.ours;
        const std::string file = media + "/" + pair.ours;
        const std::string theirs = media + "/" + pair.theirs;
        const double seconds = MediaSeconds(theirs);
        SideFigures gst_play, ours;
        for (int run = 0; run < runs; ++run) {
            for (int side = 0; side < 2; ++side) {
                const bool is_app = (run + side) % 2 == 1;
                auto child = is_app ? Spawn({app, file}, true) : Spawn(GstPlayArgs(theirs), true);
                if (!child) continue;
                if (is_app) child->stop_after_playing = seconds + 1.0;
                std::vector<Child> one{std::move(*child)};
                Collect(one, kStateLogMarkers, seconds * 3 + 30);
                std::fprintf(stderr, "%s %s run %d: %s\n", name, is_app ? "tolvanix app" : "gst-play (log)",
                             run + 1, one[0].exited_ok ? "done" : "FAILED");
                Record(is_app ? ours : gst_play, one[0], seconds, -1);
            }
        }
        for (int side = 0; side < 2; ++side) {
            const SideFigures& f = side ? ours : gst_play;
            const std::string open =
                Fixed(Median(f.open_ms), 0) + " (" +
                Fixed(f.open_ms.empty() ? 0 : *std::min_element(f.open_ms.begin(), f.open_ms.end()), 0) + ")";
            std::printf("%-10s %-9s %14s %14s %8d   CPU %s\n", name, side ? "tolvanix" : "gst-play",
                        open.c_str(), Fixed(Median(f.cpu_per_second), 3).c_str(), f.failures,
                        Spread(f.cpu_per_second, 3).c_str());
        }
        if (!ours.open_ms.empty() && !gst_play.open_ms.empty()) {
            // A Flash movie draws its stage around the video: its CPU may
            // be 1.3 times gst-play's on the FLV it was copied from.
            const bool flash = std::string(pair.ours) != pair.theirs;
            const double cpu = Median(ours.cpu_per_second) / Median(gst_play.cpu_per_second);
            const std::string target =
                flash ? std::string("   (target: CPU <= 1.30x: ") + (cpu <= 1.3 ? "met" : "NOT met") + ")"
                      : "";
            std::printf("%-10s %-9s %13sx %13sx%s\n", name, "ratio",
                        Fixed(Median(ours.open_ms) / Median(gst_play.open_ms), 2).c_str(),
                        Fixed(cpu, 2).c_str(), target.c_str());
        }
    }
}

// The four-screen preview in the whole player against four gst-play
// processes of the same file, one after the other in this run. Ours: the
// CPU while the four quarters play (from four pictures on the screens to
// their end) over the seconds that took, which is what four gst-play
// processes are held against, and the same from Ctrl+W (building the four
// graphs included); gst-play: the four processes' CPU over the file's
// length. On 720p only the time from Ctrl+W to four pictures is of
// interest (median of the runs).
void PreviewComparison(const std::string& preview, const std::string& media, int runs) {
    std::printf("\nthe four-screen preview in the player (Ctrl+W, from the first quarter's start)\n");
    std::printf("%-10s %-9s %12s %14s %14s %30s %22s\n", "file", "player", "Ctrl+W ms", "CPU s per s",
                "from the key", "frames shown per screen", "worst stray ms");
    for (const char* name : {"1080p.mp4", "720p.mp4"}) {
        const std::string file = media + "/" + name;
        const double seconds = MediaSeconds(file);
        std::vector<double> ctrlw, cpu, cpuFromKey;
        std::string frames, lags;
        int failures = 0;
        for (int run = 0; run < runs; ++run) {
            auto child = Spawn({preview, file});
            if (!child) continue;
            std::vector<Child> one{std::move(*child)};
            Collect(one, Markers{"", "ctrlw_ms="}, seconds * 3 + 30);
            const Child& c = one[0];
            std::fprintf(stderr, "%s preview run %d: %s\n", name, run + 1, c.exited_ok ? "done" : "FAILED");
            if (!c.exited_ok) {
                ++failures;
                continue;
            }
            ctrlw.push_back(static_cast<double>(LastNumberAfter(c.text, "ctrlw_ms=")));
            // CPU per second: from the key (building the four graphs
            // included), and while the four play (what four gst-play
            // processes are held against).
            const auto perSecond = [&](const char* used_key, const char* wall_key,
                                       std::vector<double>& into) {
                const size_t at_used = c.text.rfind(used_key);
                const size_t at_wall = c.text.rfind(wall_key);
                if (at_used == std::string::npos || at_wall == std::string::npos) return;
                const double used = std::strtod(c.text.c_str() + at_used + std::strlen(used_key), nullptr);
                const double wall = std::strtod(c.text.c_str() + at_wall + std::strlen(wall_key), nullptr);
                if (wall > 0) into.push_back(used / wall);
            };
            perSecond("preview_cpu_s=", " played_s=", cpuFromKey);
            perSecond("playing_cpu_s=", " playing_s=", cpu);
            if (run + 1 == runs || frames.empty()) {
                frames.clear();
                lags.clear();
                for (size_t at = c.text.find("screen="); at != std::string::npos;
                     at = c.text.find("screen=", at + 1)) {
                    const std::string line = c.text.substr(at, c.text.find('\n', at) - at);
                    if (!frames.empty()) frames += " ", lags += " ";
                    frames += std::to_string(LastNumberAfter(line, "frames=")) + "/" +
                              std::to_string(LastNumberAfter(line, "expected="));
                    lags += std::to_string(LastNumberAfter(line, "maxlag_ms="));
                }
            }
        }
        std::printf("%-10s %-9s %12s %14s %14s %30s %22s%s\n", name, "tolvanix",
                    Fixed(Median(ctrlw), 0).c_str(), Fixed(Median(cpu), 3).c_str(),
                    Fixed(Median(cpuFromKey), 3).c_str(), frames.c_str(), lags.c_str(),
                    failures ? ("  " + std::to_string(failures) + " FAILED").c_str() : "");
        if (std::string(name) != "1080p.mp4") continue;
        std::vector<Child> four_gst;
        for (int i = 0; i < 4; ++i) {
            if (auto c = Spawn(GstPlayArgs(file))) four_gst.push_back(std::move(*c));
        }
        Collect(four_gst, kGstPlayMarkers, seconds * 3 + 30);
        double used = 0;
        std::string shown;
        bool ok = true;
        for (const Child& c : four_gst) {
            used += c.cpu_seconds;
            if (!shown.empty()) shown += " ";
            shown += std::to_string(LastNumberAfter(c.text, "rendered: ")) + "/" + Fixed(seconds * 25, 0);
            ok = ok && c.exited_ok;
        }
        std::printf("%-10s %-9s %12s %14s %14s %30s %22s%s\n", name, "gst-play x4", "-",
                    Fixed(used / seconds, 3).c_str(), "-", shown.c_str(), "-", ok ? "" : "  FAILED");
        if (!cpu.empty() && used > 0)
            std::printf("%-10s %-9s %12s %13sx   (target: CPU <= 1.00x)\n", name, "ratio", "",
                        Fixed(Median(cpu) / (used / seconds), 2).c_str());
    }
    std::printf("medians of %d runs; frames and strays of the last run\n", runs);
}

// Splits a pipeline description at its blanks (it holds no quoted parts).
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find(' ', at);
        const std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!word.empty()) words.push_back(word);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return words;
}

std::vector<std::string> GstLaunchDvdArgs(const std::string& folder, bool window) {
    std::vector<std::string> args{"/usr/bin/gst-launch-1.0"};
    const std::string pipeline =
        "rsndvdbin device=" + folder +
        " name=d dvdspu name=s d.video ! s.video d.subpicture ! s.subpicture"
        " d.audio ! audioconvert ! audioresample ! audio/x-raw,format=F32LE,layout=interleaved,channels=2"
        " ! volume ! audioconvert ! fakesink sync=true s.src ! videoconvert ! " +
        (window ? std::string("videoscale ! ximagesink")
                : std::string("video/x-raw,format=BGRx ! appsink sync=true qos=true max-buffers=1 drop=true"
                              " enable-last-sample=false"));
    for (const std::string& word : Words(pipeline)) args.push_back(word);
    return args;
}

void DvdComparison(const std::string& player, const std::string& folder, int runs) {
    constexpr double kPlaySeconds = 12;  // title 1 lasts 14 s
    // The DVD source skips the disc's first-play program unless told not
    // to; our engine runs it. Both then start title 1 at once.
    setenv("DVDFASTSTART", "0", 1);
    struct Side {
        const char* name;
        std::function<std::vector<std::string>()> args;
        Markers markers;
        SideFigures figures;
    };
    Side sides[] = {
        {"gst-launch (appsink)",
         [&] { return GstLaunchDvdArgs(folder, false); },
         Markers{"Setting pipeline to PAUSED", "PREROLLED"},
         {}},
        {"gst-launch (ximagesink)",
         [&] { return GstLaunchDvdArgs(folder, true); },
         Markers{"Setting pipeline to PAUSED", "PREROLLED"},
         {}},
        {"tolvanix",
         [&] {
             return std::vector<std::string>{player, folder};
         },
         Markers{"OPEN", "PICTURE"},
         {}},
    };
    for (int run = 0; run < runs; ++run) {
        // A different order each run, so that a disturbance of the machine
        // does not fall on one side only.
        for (int i = 0; i < 3; ++i) {
            Side& side = sides[(run + i) % 3];
            auto child = Spawn(side.args());
            if (!child) continue;
            child->stop_after_playing = kPlaySeconds;
            child->stop_signal = SIGINT;
            std::vector<Child> one{std::move(*child)};
            Collect(one, side.markers, kPlaySeconds + 40);
            const Child& c = one[0];
            std::fprintf(stderr, "dvd %s run %d: %s\n", side.name, run + 1, c.exited_ok ? "done" : "FAILED");
            if (!c.exited_ok || !c.open_at || !c.playing_at) {
                ++side.figures.failures;
                continue;
            }
            side.figures.open_ms.push_back(Seconds(*c.playing_at - *c.open_at) * 1000);
            side.figures.cpu_per_second.push_back(c.cpu_seconds / Seconds(c.ended - *c.playing_at));
        }
    }
    unsetenv("DVDFASTSTART");
    std::printf("\nDVD title 1 of %s, %.0f s of play after the first picture\n", folder.c_str(),
                kPlaySeconds);
    std::printf("%-24s %18s %14s %20s %8s\n", "player", "open ms (min)", "CPU s per s", "CPU lowest-highest",
                "failed");
    for (const Side& side : sides) {
        const SideFigures& f = side.figures;
        const std::string open =
            Fixed(Median(f.open_ms), 0) + " (" +
            Fixed(f.open_ms.empty() ? 0 : *std::min_element(f.open_ms.begin(), f.open_ms.end()), 0) + ")";
        std::printf("%-24s %18s %14s %20s %8d\n", side.name, open.c_str(),
                    Fixed(Median(f.cpu_per_second), 3).c_str(), Spread(f.cpu_per_second, 3).c_str(),
                    f.failures);
    }
    // The ximagesink pipeline paints into a window as ours does: it is the
    // one held to the target; the appsink pipeline is shown beside it.
    constexpr double kCpuTarget = 1.2;
    const SideFigures& ours = sides[2].figures;
    for (int i = 0; i < 2; ++i) {
        const SideFigures& theirs = sides[i].figures;
        if (ours.open_ms.empty() || theirs.open_ms.empty()) continue;
        const double cpu = Median(ours.cpu_per_second) / Median(theirs.cpu_per_second);
        const std::string target = i ? "   (target: CPU <= " + Fixed(kCpuTarget, 2) +
                                           "x: " + (cpu <= kCpuTarget ? "met" : "NOT met") + ")"
                                     : "";
        std::printf("%-24s %17sx %13sx%s\n",
                    (std::string("ratio to ") + (i ? "ximagesink" : "appsink")).c_str(),
                    Fixed(Median(ours.open_ms) / Median(theirs.open_ms), 2).c_str(), Fixed(cpu, 2).c_str(),
                    target.c_str());
    }
    std::printf("medians of %d runs each, ratios of the medians\n", runs);
}

// The whole player against the programs a user would pick instead to see a
// file: gst-play-1.0 and mpv, each started the same way on the same files,
// in a turning order. Measured from the process start:
//   first picture  of the red clips (a solid box over the middle third),
//                  the moment the X server shows the red at the centre of
//                  the program's window
//   first sound    of tone.mp3: the GStreamer programs' first buffer that
//                  their sound sink renders (basesink's log, "rendering
//                  object"), mpv's start of its sound output (its log,
//                  "starting audio playback", written when its first
//                  samples go out)
//   strip          the player's main window (368x40) painted on the screen
//   hand-over      a running player shows the blue clip; a second start of
//                  the player with the red clip, to the red picture in the
//                  running player's window; held against a fresh start of
//                  the better peer on the red clip
//   CPU            user + system seconds of the whole process over the
//                  seconds of media it played
//   RSS            resident memory 10 s after the start, held to
//                  gst-play-1.0's (mpv's is shown beside it)
//   list           the list panel of the player importing, drawing and
//                  exporting a list of 10,000 rows (the program given with
//                  --list, bench_list.cpp)
enum Program { kPlayer, kGstPlay, kMpv, kPrograms };
const char* const kProgramNames[kPrograms] = {"tolvanix", "gst-play-1.0", "mpv"};

constexpr std::uint32_t kRed = 0xff0000;
constexpr std::uint32_t kBlue = 0x0000ff;
constexpr int kStripWidth = 368;
constexpr int kStripHeight = 40;
constexpr double kRssAfterSeconds = 10;

// mpv as it comes, without any configuration of the user's or the system's,
// painting through plain X. Its null sound output takes the samples at the
// pace of a sound card behind a buffer of its own (it keeps the clock, as
// fakesink sync=true does for the others). Its log goes to stdout.
std::vector<std::string> MpvArgs(const std::string& file) {
    return {"/usr/bin/mpv",
            "--no-config",
            "--vo=x11",
            "--ao=null",
            "--no-input-terminal",
            "--msg-level=all=warn,cplayer=v",
            file};
}

struct StartFigures {
    std::vector<double> picture_ms, sound_ms, strip_ms, cpu_per_second, rss_mb;
    int strip_covered = 0;  // starts whose strip was covered before it was seen painted
    int failures = 0;
};

// One start of a program on a file, followed to its end; the player, which
// does not end by itself, is asked to end a second after its media has
// played (the state log tells when it plays). With `shot`, the screen is
// saved at the first picture, to be looked at.
void MeasureStart(Program program, const std::string& app, const std::string& file, double seconds,
                  bool sound, const std::string& shot, StartFigures& into) {
    setenv("GST_DEBUG", sound ? "GST_STATES:4,basesink:5" : "GST_STATES:4", 1);
    ScreenWatch::Goal goal;
    if (!sound) goal.colour = kRed;
    if (program == kPlayer) goal.strip_width = kStripWidth, goal.strip_height = kStripHeight;
    goal.shot = shot;
    ScreenWatch watch(goal);
    if (!watch.ok()) {
        ++into.failures;
        return;
    }
    std::optional<Child> child = program == kPlayer    ? Spawn({app, file}, true)
                                 : program == kGstPlay ? Spawn(GstPlayArgs(file), true)
                                                       : Spawn(MpvArgs(file));
    if (!child) {
        ++into.failures;
        return;
    }
    child->rss_after = kRssAfterSeconds;
    if (program == kPlayer) child->stop_after_playing = seconds + 1;
    const char* playing = sound ? (program == kMpv ? "starting audio playback" : "rendering object")
                                : (program == kMpv ? "playback restart complete" : kStateLogMarkers.playing);
    std::vector<Child> one{std::move(*child)};
    Collect(one, Markers{"", playing}, seconds * 3 + 30);
    const Child& c = one[0];
    const std::optional<Clock::time_point> shown = sound ? c.playing_at : watch.colour_at();
    const bool ok = c.exited_ok && shown && c.rss_kb > 0;
    std::fprintf(stderr, "%s %s: %s\n", file.c_str(), kProgramNames[program], ok ? "done" : "FAILED");
    if (!ok) {
        ++into.failures;
        return;
    }
    (sound ? into.sound_ms : into.picture_ms).push_back(Seconds(*shown - c.started) * 1000);
    if (const auto strip = watch.strip_at())
        into.strip_ms.push_back(Seconds(*strip - c.started) * 1000);
    else if (program == kPlayer && watch.strip_covered())
        ++into.strip_covered;
    into.cpu_per_second.push_back(c.cpu_seconds / seconds);
    into.rss_mb.push_back(c.rss_kb / 1024.0);
}

// The player started without a file, as from a menu: to its strip painted.
void MeasureStripAlone(const std::string& app, std::vector<double>& into, int& failures) {
    unsetenv("GST_DEBUG");
    ScreenWatch watch(ScreenWatch::Goal{std::nullopt, kStripWidth, kStripHeight, ""});
    if (!watch.ok()) {
        ++failures;
        return;
    }
    std::vector<Child> one;
    std::optional<double> ms;
    if (auto child = Spawn({app}, true)) {
        if (const auto at = watch.WaitForStrip(Clock::now() + std::chrono::seconds(30)))
            ms = Seconds(*at - child->started) * 1000;
        kill(child->pid, SIGTERM);
        one.push_back(std::move(*child));
    }
    Collect(one, kStateLogMarkers, 30);
    const bool ok = ms && !one.empty() && one[0].exited_ok;
    std::fprintf(stderr, "strip alone: %s\n", ok ? "done" : "FAILED");
    if (ok)
        into.push_back(*ms);
    else
        ++failures;
}

// A running player shows the blue clip; a second start of the player with
// the red one hands its file over and ends. Timed from the second start to
// the red picture in the running player's window.
void MeasureHandOver(const std::string& app, const std::string& from, const std::string& to,
                     std::vector<double>& into, int& failures) {
    unsetenv("GST_DEBUG");
    constexpr auto kDeadline = std::chrono::seconds(30);
    std::vector<Child> children;
    std::optional<double> ms;
    ScreenWatch first(ScreenWatch::Goal{kBlue, 0, 0, ""});
    bool running_shows = false;
    if (!first.ok()) {
        ++failures;
        return;
    }
    if (auto running = Spawn({app, from}, true)) children.push_back(std::move(*running));
    if (!children.empty() && first.WaitForColour(Clock::now() + kDeadline)) {
        running_shows = true;
        usleep(1000 * 1000);  // playing a while, as a user's player would be
        ScreenWatch second(ScreenWatch::Goal{kRed, 0, 0, ""});
        if (auto handing = Spawn({app, to}, true)) {
            if (const auto at = second.WaitForColour(Clock::now() + kDeadline))
                ms = Seconds(*at - handing->started) * 1000;
            children.push_back(std::move(*handing));
        }
    }
    if (!children.empty()) kill(children[0].pid, SIGTERM);
    Collect(children, kStateLogMarkers, 30);
    bool ok = ms && children.size() == 2;
    for (const Child& c : children) ok = ok && c.exited_ok;
    if (ok) {
        std::fprintf(stderr, "hand-over: done\n");
        into.push_back(*ms);
        return;
    }
    std::fprintf(stderr,
                 "hand-over: FAILED (running player's picture %s, handed file's picture %s, wait statuses",
                 running_shows ? "seen" : "not seen", ms ? "seen" : "not seen");
    for (const Child& c : children) std::fprintf(stderr, " %#x", static_cast<unsigned>(c.status));
    std::fprintf(stderr, ")\n");
    ++failures;
}

// One row of the table: each program's figures, printed as their median and
// spread (lowest to highest), and the target.
struct Measure {
    std::string name;
    std::vector<double> samples[kPrograms];
    int digits = 0;
    double ratio_limit = 0;      // above 0: the player over the better peer at most this
    double limit = 0;            // above 0: the player's own figure under this
    bool gst_play_only = false;  // the ratio is to gst-play-1.0, not the better peer
};

std::optional<double> MedianOf(const std::vector<double>& v) {
    if (v.empty()) return std::nullopt;
    return Median(v);
}

void PrintTable(const std::vector<Measure>& rows) {
    std::printf("%-44s %22s %22s %22s %8s %14s %5s\n", "measure", kProgramNames[kPlayer],
                kProgramNames[kGstPlay], kProgramNames[kMpv], "ratio", "target", "met");
    for (const Measure& m : rows) {
        std::string cells[kPrograms];
        std::optional<double> value[kPrograms];
        for (int p = 0; p < kPrograms; ++p) {
            value[p] = MedianOf(m.samples[p]);
            cells[p] = value[p] ? Fixed(*value[p], m.digits) : "-";
            const std::string spread = Spread(m.samples[p], m.digits);
            if (!spread.empty()) cells[p] += " (" + spread + ")";
        }
        std::optional<double> best;
        for (int p = kGstPlay; p < (m.gst_play_only ? kGstPlay + 1 : kPrograms); ++p) {
            if (value[p] && (!best || *value[p] < *best)) best = value[p];
        }
        const std::optional<double> ours = value[kPlayer];
        std::string ratio = "-", target = "-", met = "-";
        if (ours && best && *best > 0) ratio = Fixed(*ours / *best, 2) + "x";
        if (m.ratio_limit > 0) {
            target = "<= " + Fixed(m.ratio_limit, 1) + "x" + (m.gst_play_only ? " gst" : "");
            if (ours && best) met = *ours <= m.ratio_limit * *best ? "yes" : "NO";
        } else if (m.limit > 0) {
            target = "< " + Fixed(m.limit, 0) + " ms";
            if (ours) met = *ours < m.limit ? "yes" : "NO";
        }
        std::printf("%-44s %22s %22s %22s %8s %14s %5s\n", m.name.c_str(), cells[kPlayer].c_str(),
                    cells[kGstPlay].c_str(), cells[kMpv].c_str(), ratio.c_str(), target.c_str(), met.c_str());
    }
}

void QuickComparison(const std::string& app, const std::string& list_bench, const std::string& media,
                     int runs, const std::string& shots) {
    const PrivateHome home;
    if (!home.ok()) return;
    struct Clip {
        const char* name;
        bool sound;
        double seconds;
        StartFigures figures[kPrograms];
    };
    Clip clips[] = {
        {"red_720p.mp4", false, 0, {}}, {"red_1080p.mp4", false, 0, {}}, {"tone.mp3", true, 0, {}}};
    for (Clip& clip : clips) clip.seconds = MediaSeconds(media + "/" + clip.name);
    std::vector<double> handover, strip_alone, import_ms, shown_ms, export_ms;
    int handover_failures = 0, strip_failures = 0, list_failures = 0;
    for (int run = 0; run < runs; ++run) {
        for (Clip& clip : clips) {
            // A different order each run, so that a disturbance of the
            // machine does not fall on one program only.
            for (int i = 0; i < kPrograms; ++i) {
                const Program program = static_cast<Program>((run + i) % kPrograms);
                const std::string shot =
                    shots.empty() || clip.sound || run > 0
                        ? ""
                        : shots + "/" + kProgramNames[program] + "-" + clip.name + ".ppm";
                MeasureStart(program, app, media + "/" + clip.name, clip.seconds, clip.sound, shot,
                             clip.figures[program]);
            }
        }
        MeasureStripAlone(app, strip_alone, strip_failures);
        MeasureHandOver(app, media + "/blue_720p.mp4", media + "/red_720p.mp4", handover, handover_failures);
        if (list_bench.empty()) continue;
        auto child = Spawn({list_bench, "--rows", "10000"});
        if (!child) continue;
        std::vector<Child> one{std::move(*child)};
        Collect(one, Markers{"", "export_ms="}, 120);
        const Child& c = one[0];
        std::fprintf(stderr, "list: %s\n", c.exited_ok ? "done" : "FAILED");
        if (!c.exited_ok) {
            ++list_failures;
            continue;
        }
        import_ms.push_back(static_cast<double>(LastNumberAfter(c.text, "import_ms=")));
        shown_ms.push_back(static_cast<double>(LastNumberAfter(c.text, "shown_ms=")));
        export_ms.push_back(static_cast<double>(LastNumberAfter(c.text, "export_ms=")));
    }

    std::vector<Measure> rows;
    const StartFigures* f720 = clips[0].figures;
    for (const Clip& clip : clips) {
        const StartFigures* f = clip.figures;
        const std::string what = clip.sound ? std::string("first sound ") : std::string("first picture ");
        rows.push_back(
            {what + clip.name + ", ms",
             {clip.sound ? f[0].sound_ms : f[0].picture_ms, clip.sound ? f[1].sound_ms : f[1].picture_ms,
              clip.sound ? f[2].sound_ms : f[2].picture_ms},
             0,
             clip.sound ? 0 : 1.0,
             0});
    }
    rows.push_back({"strip on screen, started alone, ms", {strip_alone, {}, {}}, 0, 0, 250});
    rows.push_back(
        {"strip on screen, started with red_720p, ms", {f720[kPlayer].strip_ms, {}, {}}, 0, 0, 250});
    rows.push_back({"hand-over red_720p.mp4, ms (peers: fresh)",
                    {handover, f720[kGstPlay].picture_ms, f720[kMpv].picture_ms},
                    0,
                    1.2,
                    0});
    for (int i = 0; i < 2; ++i) {
        const Clip& clip = clips[i];
        const StartFigures* f = clip.figures;
        rows.push_back({std::string("CPU s per s ") + clip.name,
                        {f[0].cpu_per_second, f[1].cpu_per_second, f[2].cpu_per_second},
                        3,
                        1.0,
                        0});
        rows.push_back({std::string("RSS MB after 10 s ") + clip.name,
                        {f[0].rss_mb, f[1].rss_mb, f[2].rss_mb},
                        0,
                        1.0,
                        0,
                        true});
    }
    rows.push_back({"10,000-row list imported, ms", {import_ms, {}, {}}, 0, 0, 0});
    rows.push_back({"10,000-row list imported and shown, ms", {shown_ms, {}, {}}, 0, 0, 500});
    rows.push_back({"10,000-row list exported, ms", {export_ms, {}, {}}, 0, 0, 500});

    std::printf("\nthe player against gst-play-1.0 and mpv, from the process start (medians of %d runs)\n",
                runs);
    PrintTable(rows);
    std::string failed;
    for (int p = 0; p < kPrograms; ++p) {
        int n = 0;
        for (const Clip& clip : clips) n += clip.figures[p].failures;
        failed += std::string(p ? ", " : "") + kProgramNames[p] + " " + std::to_string(n);
    }
    std::printf("failed starts: %s; hand-overs %d; strips alone %d; lists %d\n", failed.c_str(),
                handover_failures, strip_failures, list_failures);
    if (f720[kPlayer].strip_covered > 0)
        std::printf(
            "the strip was covered by the video window before it was seen painted in %d of %d starts with a "
            "file\n",
            f720[kPlayer].strip_covered, runs);
    std::printf(
        "ratio: the player over the better of gst-play-1.0 and mpv (\"gst\": over gst-play-1.0); medians, "
        "each program's lowest-highest in brackets\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string player, app, media, preview, only, dvd_player, dvd, list_bench, shots;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--player") player = argv[i + 1];
        if (flag == "--app") app = argv[i + 1];
        if (flag == "--media") media = argv[i + 1];
        if (flag == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (flag == "--preview") preview = argv[i + 1];
        if (flag == "--only") only = argv[i + 1];
        if (flag == "--dvd-player") dvd_player = argv[i + 1];
        if (flag == "--dvd") dvd = argv[i + 1];
        if (flag == "--list") list_bench = argv[i + 1];
        if (flag == "--shots") shots = argv[i + 1];
    }
    if (media.empty()) {
        std::fprintf(stderr, "usage: tolvanix_bench [--player PATH] --media DIR [--runs N]\n");
        return 2;
    }
    // Without our player (the engine not built) only gst-play is measured.
    const bool with_ours = !player.empty() && access(player.c_str(), X_OK) == 0;
    gst_init(nullptr, nullptr);
    const std::string load_before = LoadAverage();
    const bool with_preview = !preview.empty() && access(preview.c_str(), X_OK) == 0;
    const bool with_dvd = !dvd_player.empty() && access(dvd_player.c_str(), X_OK) == 0 && !dvd.empty();
    // --only dvd: the DVD figures alone.
    if (only == "dvd") {
        if (with_dvd) DvdComparison(dvd_player, dvd, runs);
        std::printf("\nload average before: %s, after: %s\n", load_before.c_str(), LoadAverage().c_str());
        return with_dvd ? 0 : 1;
    }
    const bool with_app = !app.empty() && access(app.c_str(), X_OK) == 0;
    // --only quick: the player against gst-play-1.0 and mpv.
    if (only == "quick") {
        if (with_app) QuickComparison(app, list_bench, media, runs, shots);
        std::printf("\nload average before: %s, after: %s\n", load_before.c_str(), LoadAverage().c_str());
        return with_app ? 0 : 1;
    }
    // --only flash: a Flash movie of Sorenson video and MP3 sound in the whole
    // player against gst-play on the FLV file it was copied from.
    if (only == "flash") {
        // The movie and its FLV are made by bench/swf_av.sh, not by run.sh.
        if (!std::filesystem::exists(media + "/flash_640x480.swf")) {
            std::fprintf(stderr, "no %s/flash_640x480.swf: bench/swf_av.sh makes it and runs this\n",
                         media.c_str());
            return 2;
        }
        if (with_app) AppComparison(app, media, runs, {{"flash_640x480.swf", "flash_640x480.flv"}});
        std::printf("\nload average before: %s, after: %s\n", load_before.c_str(), LoadAverage().c_str());
        return with_app ? 0 : 1;
    }
    // --only preview: the preview's figures alone.
    if (only == "preview") {
        if (with_preview) PreviewComparison(preview, media, runs);
        std::printf("\nload average before: %s, after: %s\n", load_before.c_str(), LoadAverage().c_str());
        return with_preview ? 0 : 1;
    }

    if (!with_ours) std::fprintf(stderr, "no player given or not executable: measuring gst-play only\n");
    struct Row {
        std::string name;
        double seconds;
        SideFigures gst_play, ours;
    };
    std::vector<Row> rows;
    for (const char* name : {"1080p.mp4", "720p.mp4"}) {
        const std::string file = media + "/" + name;
        Row row{name, MediaSeconds(file), {}, {}};
        if (row.seconds <= 0) {
            std::fprintf(stderr, "no media at %s (run bench/make_bench_media.sh)\n", file.c_str());
            return 1;
        }
        const double deadline = row.seconds * 3 + 30;
        // Alternate the sides so that a disturbance on the machine does not
        // fall on one of them only.
        for (int run = 0; run < runs; ++run) {
            for (int side = 0; side < 2; ++side) {
                const bool ours = (run + side) % 2 == 1;
                if (ours && !with_ours) continue;
                auto child = ours ? Spawn({player, "--graphs", "1", file}) : Spawn(GstPlayArgs(file));
                if (!child) return 1;
                std::vector<Child> one{std::move(*child)};
                Collect(one, ours ? kOurMarkers : kGstPlayMarkers, deadline);
                std::fprintf(stderr, "%s %s run %d: %s\n", name, ours ? "tolvanix" : "gst-play", run + 1,
                             one[0].exited_ok ? "done" : "FAILED");
                Record(ours ? row.ours : row.gst_play, one[0], row.seconds, FramesShown(one[0], ours));
            }
        }
        rows.push_back(std::move(row));
    }

    // Four graphs of the 720p file at once: ours in one process (one window
    // each), gst-play as four processes, each counting its shown and dropped
    // frames through fpsdisplaysink.
    const std::string file720 = media + "/720p.mp4";
    const double seconds720 = MediaSeconds(file720);
    const double frames720 = seconds720 * 25;
    std::vector<Child> four_ours;
    if (with_ours) {
        if (auto c = Spawn({player, "--graphs", "4", file720})) four_ours.push_back(std::move(*c));
        Collect(four_ours, kOurMarkers, seconds720 * 3 + 30);
    }
    std::vector<Child> four_gst;
    for (int i = 0; i < 4; ++i) {
        if (auto c = Spawn(GstPlayArgs(file720))) {
            four_gst.push_back(std::move(*c));
        }
    }
    Collect(four_gst, kGstPlayMarkers, seconds720 * 3 + 30);

    std::printf("\n%-10s %-9s %14s %14s %14s %8s\n", "file", "player", "open ms (min)", "CPU s per s",
                "frames shown", "failed");
    for (const Row& row : rows) {
        for (int side = 0; side < 2; ++side) {
            const SideFigures& f = side ? row.ours : row.gst_play;
            if (f.open_ms.empty() && f.failures == 0) continue;  // side not measured
            const std::string frames =
                f.frames.empty() ? "-" : Fixed(Median(f.frames), 0) + "/" + Fixed(row.seconds * 25, 0);
            const std::string open =
                Fixed(Median(f.open_ms), 0) + " (" +
                Fixed(f.open_ms.empty() ? 0 : *std::min_element(f.open_ms.begin(), f.open_ms.end()), 0) + ")";
            std::printf("%-10s %-9s %14s %14s %14s %8d\n", row.name.c_str(), side ? "tolvanix" : "gst-play",
                        open.c_str(), Fixed(Median(f.cpu_per_second), 3).c_str(), frames.c_str(), f.failures);
        }
        if (row.ours.open_ms.empty() || row.gst_play.open_ms.empty()) continue;
        const double open_ratio = Median(row.ours.open_ms) / Median(row.gst_play.open_ms);
        const double cpu_ratio = Median(row.ours.cpu_per_second) / Median(row.gst_play.cpu_per_second);
        std::printf("%-10s %-9s %14s %14s   (targets: open <= 1.20x, CPU <= 1.30x)\n", row.name.c_str(),
                    "ratio", (Fixed(open_ratio, 2) + "x").c_str(), (Fixed(cpu_ratio, 2) + "x").c_str());
    }
    std::printf("medians of %d runs each, ratios of the medians\n", runs);

    std::printf("\nfour graphs of 720p.mp4 at once (%.1f s, %.0f frames each)\n", seconds720, frames720);
    std::printf("%-9s %10s %14s %26s\n", "player", "wall s", "CPU s per s", "frames shown per graph");
    if (!four_ours.empty()) {
        const Child& c = four_ours[0];
        std::string shown;
        for (size_t at = c.text.find("frames="); at != std::string::npos;
             at = c.text.find("frames=", at + 1)) {
            if (!shown.empty()) shown += " ";
            shown += std::to_string(std::strtol(c.text.c_str() + at + 7, nullptr, 10));
        }
        const double wall = c.playing_at ? Seconds(c.ended - *c.playing_at) : 0;
        std::printf("%-9s %10s %14s %26s%s\n", "tolvanix", Fixed(wall, 2).c_str(),
                    Fixed(c.cpu_seconds / seconds720, 3).c_str(), shown.c_str(),
                    c.exited_ok ? "" : "  FAILED");
        const long lag = LastNumberAfter(c.text, "maxlag_ms=");
        if (lag >= 0)
            std::printf("%-9s worst lag of a graph's position behind the wall clock: %ld ms\n", "", lag);
    }
    if (!four_gst.empty()) {
        double cpu = 0, wall = 0;
        std::string shown;
        bool ok = true;
        for (const Child& c : four_gst) {
            cpu += c.cpu_seconds;
            if (c.playing_at) wall = std::max(wall, Seconds(c.ended - *c.playing_at));
            if (!shown.empty()) shown += " ";
            shown += std::to_string(LastNumberAfter(c.text, "rendered: ")) + "(-" +
                     std::to_string(LastNumberAfter(c.text, "dropped: ")) + ")";
            ok = ok && c.exited_ok;
        }
        std::printf("%-9s %10s %14s %26s%s\n", "gst-play", Fixed(wall, 2).c_str(),
                    Fixed(cpu / seconds720, 3).c_str(), shown.c_str(), ok ? "" : "  FAILED");
    }
    if (with_app) {
        AppComparison(app, media, runs, {{"1080p.mp4", "1080p.mp4"}, {"720p.mp4", "720p.mp4"}});
        QuickComparison(app, list_bench, media, runs, shots);
    }
    if (with_preview) PreviewComparison(preview, media, runs);
    if (with_dvd) DvdComparison(dvd_player, dvd, runs);
    std::printf("\nload average before: %s, after: %s\n", load_before.c_str(), LoadAverage().c_str());
    return 0;
}
