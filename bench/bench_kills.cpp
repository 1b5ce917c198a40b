// Crash safety: a player is killed with SIGKILL at random moments while it
// writes, again and again, and after every kill what it wrote is checked.
//   settings   the player's own settings writes in a loop: the recent list
//              (written whole, as at exit) and a flag of the settings
//   playlist   the play-list panel's export through its button, of a list
//              of 500 rows that changes with every write
//   picture    the save-picture command on a 720x576 video whose colour
//              changes with every write (the simulated engine: the capture,
//              the save dialog and the BMP file are the player's own)
// Each writer numbers its writes on from what it finds on disk, so a write
// is whole when the file holds exactly what one numbered write wrote, and
// nothing is lost when the number never goes back. After each kill: the
// settings hive loads (nothing set aside as damaged, every section of the
// first start still there) and the recent list is one write whole; the
// list file is one export whole; the picture is one picture whole. Prints
//   KIND kills=N inside=N whole=N lost=N leftovers=N
// (inside: the kill came while the writing routine ran; leftovers:
// temporary files the killed writes left beside the file) and ends 0 when
// every kill left the file whole and nothing lost.
//
// Usage: tolvanix_bench_kills [--kills N] [--seed S] settings|playlist|picture...
//        (the writer runs in a child: tolvanix_bench_kills --writer KIND HOME)
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/open_road.h"
#include "core/play_modes.h"
#include "core/playback_state.h"
#include "core/settings_store.h"
#include "core/startup.h"
#include "mainwindow/main_form.h"
#include "mainwindow/play_list.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/forms.h"
#include "platform/media/filgraph_factory.h"
#include "platform/media/simulated_graph.h"
#include "platform/registry/registry_store.h"
#include "platform/text/ansi.h"

namespace {

using namespace tolvanix;
using platform::RegHive;
using platform::RegistryStore;

// Shared between the killer and its writer: where the writer is.
struct Shared {
    std::atomic<int> phase;     // 0 starting, 1 inside the writing routine, 2 between writes
    std::atomic<long> written;  // writes finished by this writer
};

constexpr int kListRows = 500;
constexpr int kPictureWidth = 720, kPictureHeight = 576;

Shared* MapShared(const QString& path, bool create) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | (create ? O_CREAT | O_TRUNC : 0), 0600);
    if (fd < 0 || (create && ::ftruncate(fd, sizeof(Shared)) != 0)) return nullptr;
    void* p = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<Shared*>(p);
}

void SetHome(const QString& home) {
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + "/runtime").toUtf8());
}

QString RecentPath(long n) {
    return QStringLiteral("/soak/recent/%1.mp4").arg(n);
}
QStringList ListRows(long n) {
    QStringList rows;
    for (int i = 0; i < kListRows; ++i) rows << QStringLiteral("/soak/%1/第%2首.mp3").arg(n).arg(i);
    return rows;
}
QRgb PictureColour(long n) {
    return qRgb(static_cast<int>(n % 251), static_cast<int>(n / 251 % 251),
                static_cast<int>(n / 63001 % 251));
}

// --- what is on disk: the number of the write that made it, -1 for none,
// -2 when it is no write whole ----------------------------------------------

long RecentNumber(const QString& home, QString* trouble) {
    RegistryStore store(home + "/config/tolvanix");
    const QString file = store.HiveFile(RegHive::CurrentUser);
    if (!QFile::exists(file)) return -1;
    const auto get = [&](const QString& key, const QString& name) {
        const auto v = store.GetValue(RegHive::CurrentUser, "Software\\" + key, name);
        return v ? QString::fromUtf8(v->data) : QString();
    };
    // Read before anything is asked of the store: a damaged file is set aside.
    if (QFile::exists(file + ".bad") || !store.KeyExists(RegHive::CurrentUser, "Software\\Tolvanix\\MySet") ||
        get("Tolvanix", "Install_Ver").isEmpty()) {
        *trouble = QStringLiteral("the hive fell back to empty");
        return -2;
    }
    const QString a = get("Tolvanix\\MyFile", "A");
    if (a.isEmpty()) return -1;
    const long n = QFileInfo(a).completeBaseName().toLong();
    // A, B, ... hold n, n-1, ... as far as this writer got: one write whole.
    for (int i = 1; i < 20; ++i) {
        const QString v = get("Tolvanix\\MyFile", QString(QChar('A' + i)));
        if (v.isEmpty()) break;
        if (v != RecentPath(n - i)) {
            *trouble = QStringLiteral("the recent list is no write whole");
            return -2;
        }
    }
    return n;
}

long ListNumber(const QString& file, QString* trouble) {
    QFile f(file);
    if (!f.exists()) return -1;
    if (!f.open(QIODevice::ReadOnly)) return -2;
    const QByteArray bytes = f.readAll();
    const QList<QStringList> lines = PlayListFileLines(bytes);
    if (lines.isEmpty()) {
        *trouble = QStringLiteral("an empty list file");
        return -2;
    }
    const long n = lines.first().first().section('/', 2, 2).toLong();
    if (bytes != platform::ToAnsi(PlayListFileText(ListRows(n)))) {
        *trouble = QStringLiteral("the list file is no export whole");
        return -2;
    }
    return n;
}

long PictureNumber(const QString& file, QString* trouble) {
    if (!QFile::exists(file)) return -1;
    const QImage image(file, "BMP");
    if (image.width() != kPictureWidth || image.height() != kPictureHeight) {
        *trouble = QStringLiteral("the picture does not load whole");
        return -2;
    }
    const QRgb c = image.pixel(0, 0);
    if (image.pixel(kPictureWidth - 1, kPictureHeight - 1) != c) {
        *trouble = QStringLiteral("the picture is two pictures");
        return -2;
    }
    return qRed(c) + 251L * qGreen(c) + 63001L * qBlue(c);
}

// --- the writers ------------------------------------------------------------

int RunWriter(const QString& kind, const QString& home, Shared* shared) {
    const QString work = home + "/work";
    // Everything is written by the player itself.
    if (!StartUp(QString()) || !kForm.IsLoaded()) return 1;
    QString trouble;
    if (kind == "picture") {
        const QString file = work + "/picture.BMP";
        long n = PictureNumber(file, &trouble);
        // A video of one colour per write: reopened with the next colour,
        // then saved through the command as Ctrl+B saves it.
        const std::shared_ptr<platform::SimulatedMedia> media = platform::SimulatedMedia::Create();
        const platform::ScopedFilgraphFactory twin(media->Factory());
        const QString clip = work + "/frame.mp4";
        {
            QFile f(clip);
            if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1) return 1;
        }
        for (;;) {
            platform::SimulatedFile frames;
            frames.width = kPictureWidth;
            frames.height = kPictureHeight;
            frames.colour = QColor(PictureColour(++n));
            media->AddFile(clip, frames);
            OpenMediaFile(clip);
            if (gVideoShown != 1) return 1;
            platform::forms::SetFileDialogScript([file](QFileDialog* d) {
                d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
                static_cast<QDialog*>(d)->accept();
            });
            shared->phase = 1;
            SavePictureCommand();
            shared->phase = 2;
            ++shared->written;
        }
    }
    if (kind == "settings") {
        long n = RecentNumber(home, &trouble);
        // The list this player loaded lost the made-up paths (no such
        // files): start it again from what is on disk.
        for (int i = 19; i >= 0; --i)
            if (n - i >= 0) AddRecentFile(RecentPath(n - i));
        for (;;) {
            AddRecentFile(RecentPath(++n));
            shared->phase = 1;
            SaveMyRecentFile();
            SaveMySetting(kSectionMySet, "VideoTopFlag", n % 2 ? "Y" : "N");
            shared->phase = 2;
            ++shared->written;
        }
    }
    if (kind == "playlist") {
        const QString file = work + "/list.LST";
        long n = ListNumber(file, &trouble);
        for (;;) {
            kForm->ListJustFile.Clear();
            kForm->ListFullFile.Clear();
            for (const QString& row : ListRows(++n)) AppendPlayListPath(row);
            platform::forms::SetFileDialogScript([file](QFileDialog* d) {
                d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
                static_cast<QDialog*>(d)->accept();
            });
            shared->phase = 1;
            kForm->CommListSave.PerformClick();
            shared->phase = 2;
            ++shared->written;
        }
    }
    return 2;
}

// --- the killer -------------------------------------------------------------

int Leftovers(const QString& folder, const QString& name) {
    int n = 0;
    for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (f.startsWith(name) && f != name) ++n;
    return n;
}

bool RunKills(const QString& self, const QString& kind, int kills, QRandomGenerator& random) {
    QTemporaryDir home;
    for (const char* sub : {"config", "data", "runtime", "work"}) QDir(home.path()).mkpath(sub);
    ::chmod(QFile::encodeName(home.path() + "/runtime").constData(), 0700);
    const QString work = home.path() + "/work";
    Shared* shared = MapShared(work + "/shared", true);
    if (shared == nullptr) return false;

    int inside = 0, whole = 0, lost = 0;
    long last = -1;
    for (int k = 0; k < kills; ++k) {
        shared->phase = 0;
        shared->written = 0;
        const pid_t pid = ::fork();
        if (pid == 0) {
            const QByteArray s = QFile::encodeName(self), h = QFile::encodeName(home.path()),
                             w = kind.toUtf8();
            ::execl(s.constData(), s.constData(), "--writer", w.constData(), h.constData(), nullptr);
            ::_exit(127);
        }
        // Once it writes: a random moment within the next few writes.
        for (int waited = 0; shared->phase == 0 && waited < 30000; waited += 2) QThread::msleep(2);
        QThread::usleep(static_cast<unsigned long>(random.bounded(1000, 300000)));
        const bool during = shared->phase == 1;
        const long finished = shared->written;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status)) {
            std::fprintf(stderr, "%s: the writer ended by itself (%d)\n", qPrintable(kind), status);
            return false;
        }
        if (during) ++inside;

        QString trouble;
        const long n = kind == "settings"   ? RecentNumber(home.path(), &trouble)
                       : kind == "playlist" ? ListNumber(work + "/list.LST", &trouble)
                                            : PictureNumber(work + "/picture.BMP", &trouble);
        if (n == -2) {
            std::fprintf(stderr, "%s: kill %d: %s\n", qPrintable(kind), k + 1, qPrintable(trouble));
        } else {
            ++whole;
        }
        // Every finished write is kept: this writer went on from the last
        // write on disk, so the number is at least that plus its finished
        // writes.
        if (n != -2 && n < last + finished) {
            ++lost;
            std::fprintf(stderr, "%s: kill %d: write %ld on disk, %ld were finished\n", qPrintable(kind),
                         k + 1, n, last + finished);
        }
        if (n >= 0) last = n;
    }
    const QString folder = kind == "settings" ? home.path() + "/config/tolvanix" : work;
    const QString name = kind == "settings" ? "hkcu.json" : kind == "playlist" ? "list.LST" : "picture.BMP";
    std::printf("%s kills=%d inside=%d whole=%d lost=%d leftovers=%d\n", qPrintable(kind), kills, inside,
                whole, lost, Leftovers(folder, name));
    std::fflush(stdout);
    return whole == kills && lost == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--writer") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString home = QString::fromLocal8Bit(argv[3]);
        SetHome(home);
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        platform::forms::InstallFontSubstitutions();
        Shared* shared = MapShared(home + "/work/shared", false);
        return shared ? RunWriter(QString::fromLatin1(argv[2]), home, shared) : 1;
    }
    QCoreApplication app(argc, argv);
    int kills = 100;
    quint32 seed = QRandomGenerator::global()->generate();
    QStringList kinds;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--kills" && i + 1 < args.size())
            kills = args[++i].toInt();
        else if (args[i] == "--seed" && i + 1 < args.size())
            seed = args[++i].toUInt();
        else
            kinds << args[i];
    }
    if (kinds.isEmpty()) kinds = QStringList{"settings", "playlist", "picture"};
    std::printf("seed=%u\n", seed);
    QRandomGenerator random(seed);
    bool ok = true;
    for (const QString& kind : kinds)
        ok = RunKills(QCoreApplication::applicationFilePath(), kind, kills, random) && ok;
    return ok ? 0 : 1;
}
