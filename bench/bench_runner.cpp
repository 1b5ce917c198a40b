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
//           SIGINT 12 s after its first picture, inside title 1.
//
//   preview the four-screen preview in the whole player (the program given
//           with --preview, bench_preview.cpp): Ctrl+W to four pictures, the
//           CPU of the four quarters playing against four gst-play
//           processes of the same file, frames shown and positions
//
// Usage: tolvanix_bench [--player PATH] [--app PATH] [--preview PATH]
//                       [--dvd-player PATH --dvd FOLDER]
//                       --media DIR [--runs N] [--only preview|dvd|flash]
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    // Above 0: SIGTERM this long after playing_at (a program that does not
    // end at the end of its media).
    double stop_after_playing = 0;
    int stop_signal = SIGTERM;
    bool stop_sent = false;
};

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

// What the whole player opens and what gst-play opens to compare with it:
// the same file, or (a Flash movie) the file its streams were copied from.
struct FilePair {
    const char* ours;
    const char* theirs;
};

// The whole player against gst-play, both timed from the process start by
// GStreamer's state log. The player gets a private home (settings, data,
// runtime folder), so it starts as a first player with default settings.
void AppComparison(const std::string& app, const std::string& media, int runs,
                   const std::vector<FilePair>& files) {
    char home[] = "/tmp/tolvanix-bench-XXXXXX";
    if (!mkdtemp(home)) return;
    const std::string root = home;
    for (const char* sub : {"/config", "/data", "/runtime"}) mkdir((root + sub).c_str(), 0700);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("GST_DEBUG", "GST_STATES:4", 1);
    setenv("GST_DEBUG_NO_COLOR", "1", 1);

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
            std::printf("%-10s %-9s %14s %14s %8d\n", name, side ? "tolvanix" : "gst-play", open.c_str(),
                        Fixed(Median(f.cpu_per_second), 3).c_str(), f.failures);
        }
        if (!ours.open_ms.empty() && !gst_play.open_ms.empty()) {
            std::printf("%-10s %-9s %13sx %13sx\n", name, "ratio",
                        Fixed(Median(ours.open_ms) / Median(gst_play.open_ms), 2).c_str(),
                        Fixed(Median(ours.cpu_per_second) / Median(gst_play.cpu_per_second), 2).c_str());
        }
    }
    unsetenv("GST_DEBUG");
    unsetenv("GST_DEBUG_NO_COLOR");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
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
            const auto perSecond = [&](const char* used_key, const char* wall_key, std::vector<double>& into) {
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
        std::printf("%-10s %-9s %12s %14s %14s %30s %22s%s\n", name, "tolvanix", Fixed(Median(ctrlw), 0).c_str(),
                    Fixed(Median(cpu), 3).c_str(), Fixed(Median(cpuFromKey), 3).c_str(), frames.c_str(), lags.c_str(),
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
    std::printf("%-24s %18s %14s %8s\n", "player", "open ms (min)", "CPU s per s", "failed");
    for (const Side& side : sides) {
        const SideFigures& f = side.figures;
        const std::string open =
            Fixed(Median(f.open_ms), 0) + " (" +
            Fixed(f.open_ms.empty() ? 0 : *std::min_element(f.open_ms.begin(), f.open_ms.end()), 0) + ")";
        std::printf("%-24s %18s %14s %8d\n", side.name, open.c_str(),
                    Fixed(Median(f.cpu_per_second), 3).c_str(), f.failures);
    }
    const SideFigures& ours = sides[2].figures;
    for (int i = 0; i < 2; ++i) {
        const SideFigures& theirs = sides[i].figures;
        if (ours.open_ms.empty() || theirs.open_ms.empty()) continue;
        std::printf("%-24s %17sx %13sx   (target: CPU <= 1.30x)\n",
                    (std::string("ratio to ") + (i ? "ximagesink" : "appsink")).c_str(),
                    Fixed(Median(ours.open_ms) / Median(theirs.open_ms), 2).c_str(),
                    Fixed(Median(ours.cpu_per_second) / Median(theirs.cpu_per_second), 2).c_str());
    }
    std::printf("medians of %d runs each, ratios of the medians\n", runs);
}

}  // namespace

int main(int argc, char** argv) {
    std::string player, app, media, preview, only, dvd_player, dvd;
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
    }
    if (media.empty()) {
        std::fprintf(stderr, "usage: tolvanix_bench [--player PATH] --media DIR [--runs N]\n");
        return 2;
    }
    // Without our player (the engine not built) only gst-play is measured.
    const bool with_ours = !player.empty() && access(player.c_str(), X_OK) == 0;
    if (!with_ours) std::fprintf(stderr, "no player given or not executable: measuring gst-play only\n");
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
    // --only flash: a Flash movie of Sorenson video and MP3 sound in the whole
    // player against gst-play on the FLV file it was copied from.
    if (only == "flash") {
        const bool with_app = !app.empty() && access(app.c_str(), X_OK) == 0;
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
    if (!app.empty() && access(app.c_str(), X_OK) == 0)
        AppComparison(app, media, runs, {{"1080p.mp4", "1080p.mp4"}, {"720p.mp4", "720p.mp4"}});
    if (with_preview) PreviewComparison(preview, media, runs);
    if (with_dvd) DvdComparison(dvd_player, dvd, runs);
    std::printf("\nload average before: %s, after: %s\n", load_before.c_str(), LoadAverage().c_str());
    return 0;
}
