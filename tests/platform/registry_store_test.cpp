#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/ipc/unique_fd.h"
#include "platform/registry/registry_store.h"
#include "support/disk_writes.h"
#include "support/failure_reports.h"
#include "support/test_files.h"
#include "support/wait_for.h"

namespace tolvanix::platform {
namespace {

using test::Contents;
using test::DiskWrites;
using test::Put;

constexpr auto kHkcu = RegHive::CurrentUser;

QString Text(const std::optional<RegValue>& v) {
    return v && v->type == RegType::String ? QString::fromUtf8(v->data) : QStringLiteral("<none>");
}

class RegistryStoreTest : public ::testing::Test {
  protected:
    QString Folder() const { return temp_.filePath("tolvanix"); }
    QTemporaryDir temp_;
};

TEST_F(RegistryStoreTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    RegistryStore store(Folder());
    ASSERT_TRUE(
        store.SetValue(kHkcu, "Software\\Tolvanix\\MySet", "VideoTopFlag", RegValue::FromString("Y")));
    EXPECT_EQ(Text(store.GetValue(kHkcu, "SOFTWARE\\tolvanix\\myset", "videotopflag")), "Y");

    ASSERT_TRUE(
        store.SetValue(kHkcu, "software\\TOLVANIX\\MYSET", "VIDEOTOPFLAG", RegValue::FromString("N")));
    EXPECT_EQ(Text(store.GetValue(kHkcu, "Software\\Tolvanix\\MySet", "VideoTopFlag")), "N");
    EXPECT_EQ(store.SubKeyNames(kHkcu, "Software"), QStringList{"Tolvanix"});
    EXPECT_EQ(store.SubKeyNames(kHkcu, "Software\\Tolvanix"), QStringList{"MySet"});
    EXPECT_EQ(store.ValueNames(kHkcu, "Software\\Tolvanix\\MySet"), QStringList{"VideoTopFlag"});

    // Empty parts of a key path are no keys.
    EXPECT_EQ(Text(store.GetValue(kHkcu, "Software\\\\Tolvanix\\MySet\\", "VideoTopFlag")), "N");
}

TEST_F(RegistryStoreTest, KeepsEveryTypeAndTheDefaultValue) {
    RegistryStore store(Folder());
    const QString key = "Software\\Pack";
    const QString longText =
        QString(200000, u'x') + QString::fromUtf8("青柚\xF0\x9F\x8E\xAC\xF0\xA0\x80\x80");
    const QByteArray binary("\x00\x01\xFF\x80zz", 6);
    ASSERT_TRUE(store.SetValue(kHkcu, key, "", RegValue::FromString("default")));
    ASSERT_TRUE(store.SetValue(kHkcu, key, "long", RegValue::FromString(longText)));
    ASSERT_TRUE(store.SetValue(kHkcu, key, "dword", RegValue::FromDword(0x01020304)));
    ASSERT_TRUE(store.SetValue(kHkcu, key, "binary", RegValue::FromBinary(binary)));

    // A second store on the same folder reads the file afresh.
    RegistryStore other(Folder());
    EXPECT_EQ(Text(other.GetValue(kHkcu, key, "")), "default");
    EXPECT_EQ(Text(other.GetValue(kHkcu, key, "long")), longText);
    EXPECT_EQ(other.GetValue(kHkcu, key, "dword"),
              (RegValue{RegType::Dword, QByteArray("\x04\x03\x02\x01", 4)}));
    EXPECT_EQ(other.GetValue(kHkcu, key, "binary"), RegValue::FromBinary(binary));
    EXPECT_FALSE(other.GetValue(kHkcu, key, "missing"));
    EXPECT_FALSE(other.GetValue(kHkcu, "Software\\Missing", ""));
}

TEST_F(RegistryStoreTest, HivesAreSeparate) {
    RegistryStore store(Folder());
    ASSERT_TRUE(store.SetValue(RegHive::ClassesRoot, ".mp4", "", RegValue::FromString("zqFile\\MP4")));
    EXPECT_FALSE(store.GetValue(kHkcu, ".mp4", ""));
    EXPECT_FALSE(store.GetValue(RegHive::LocalMachine, ".mp4", ""));
    EXPECT_EQ(Text(store.GetValue(RegHive::ClassesRoot, ".MP4", "")), "zqFile\\MP4");
}

TEST_F(RegistryStoreTest, DeletesKeysWithTheirSubkeys) {
    RegistryStore store(Folder());
    ASSERT_TRUE(store.SetValue(kHkcu, "A\\B\\C", "v", RegValue::FromString("1")));
    ASSERT_TRUE(store.SetValue(kHkcu, "A\\Other", "v", RegValue::FromString("2")));
    ASSERT_TRUE(store.DeleteKey(kHkcu, "a\\b"));
    EXPECT_FALSE(store.KeyExists(kHkcu, "A\\B"));
    EXPECT_FALSE(store.KeyExists(kHkcu, "A\\B\\C"));
    EXPECT_EQ(Text(store.GetValue(kHkcu, "A\\Other", "v")), "2");

    EXPECT_FALSE(store.DeleteKey(kHkcu, "A\\B"));  // already gone
    EXPECT_FALSE(store.DeleteKey(kHkcu, ""));      // the hive itself stays
    EXPECT_TRUE(store.KeyExists(kHkcu, ""));

    ASSERT_TRUE(store.CreateKey(kHkcu, "A\\New\\Deep"));
    EXPECT_TRUE(store.KeyExists(kHkcu, "a\\new"));
    EXPECT_TRUE(store.CreateKey(kHkcu, "A\\NEW"));  // exists already
    EXPECT_EQ(store.SubKeyNames(kHkcu, "A\\New"), QStringList{"Deep"});

    ASSERT_TRUE(store.DeleteValue(kHkcu, "A\\Other", "V"));
    EXPECT_FALSE(store.GetValue(kHkcu, "A\\Other", "v"));
    EXPECT_FALSE(store.DeleteValue(kHkcu, "A\\Other", "v"));
}

TEST_F(RegistryStoreTest, ReplacesAKeyWhole) {
    RegistryStore store(Folder());
    ASSERT_TRUE(store.SetValue(kHkcu, "A\\B\\C", "v", RegValue::FromString("1")));
    ASSERT_TRUE(store.SetValue(kHkcu, "A\\B", "x", RegValue::FromString("old")));
    ASSERT_TRUE(store.SetValue(kHkcu, "A\\B", "y", RegValue::FromString("old")));
    ASSERT_TRUE(store.SetValue(kHkcu, "A\\Other", "v", RegValue::FromString("2")));
    ASSERT_TRUE(store.ReplaceKey(kHkcu, "a\\b",
                                 {{"", RegValue::FromString("")}, {"x", RegValue::FromString("new")}}));
    EXPECT_EQ(Text(store.GetValue(kHkcu, "A\\B", "x")), "new");
    EXPECT_EQ(Text(store.GetValue(kHkcu, "A\\B", "")), "");
    EXPECT_FALSE(store.GetValue(kHkcu, "A\\B", "y"));
    EXPECT_FALSE(store.KeyExists(kHkcu, "A\\B\\C"));
    EXPECT_EQ(Text(store.GetValue(kHkcu, "A\\Other", "v")), "2");
    // What another store reads from the file is the new key.
    RegistryStore other(Folder());
    EXPECT_EQ(other.ValueNames(kHkcu, "A\\B").size(), 2);

    // A missing key is made with its parents; the hive itself is no key.
    ASSERT_TRUE(store.ReplaceKey(kHkcu, "N\\Deep", {{"a", RegValue::FromString("1")}}));
    EXPECT_EQ(Text(store.GetValue(kHkcu, "N\\Deep", "A")), "1");
    EXPECT_FALSE(store.ReplaceKey(kHkcu, "", {}));
    EXPECT_TRUE(store.KeyExists(kHkcu, "A\\Other"));
}

// A value stored again as it is leaves the file alone (no new file, no
// sync); any change writes it anew.
TEST_F(RegistryStoreTest, AValueStoredAsItIsWritesNothing) {
    RegistryStore store(Folder());
    const auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(store.HiveFile(kHkcu)).constData(), &st), 0);
        return st.st_ino;
    };
    ASSERT_TRUE(store.SetValue(kHkcu, "K", "v", RegValue::FromString("x")));
    const auto first = inode();
    // Kept open, the replaced file's inode cannot be handed out again.
    const int held = ::open(QFile::encodeName(store.HiveFile(kHkcu)).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    EXPECT_TRUE(store.SetValue(kHkcu, "K", "v", RegValue::FromString("x")));
    EXPECT_TRUE(store.CreateKey(kHkcu, "K"));
    EXPECT_EQ(inode(), first) << "rewritten though nothing changed";
    EXPECT_TRUE(store.SetValue(kHkcu, "K", "v", RegValue::FromString("y")));
    EXPECT_NE(inode(), first) << "a change is written";
    ::close(held);
    EXPECT_EQ(Text(store.GetValue(kHkcu, "K", "v")), "y");
}

TEST_F(RegistryStoreTest, FilesArePrivate) {
    RegistryStore store(Folder());
    ASSERT_TRUE(store.SetValue(kHkcu, "K", "v", RegValue::FromString("x")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store.HiveFile(kHkcu)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(Folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(store.HiveFile(kHkcu).startsWith(Folder() + "/"));
}

TEST_F(RegistryStoreTest, SeesWritesOfAnotherStoreAndLosesNone) {
    RegistryStore a(Folder());
    RegistryStore b(Folder());
    ASSERT_TRUE(a.SetValue(kHkcu, "K", "from a", RegValue::FromString("1")));
    EXPECT_EQ(Text(b.GetValue(kHkcu, "K", "from a")),
              "1");  // b reads the file now
    ASSERT_TRUE(b.SetValue(kHkcu, "K", "from b", RegValue::FromString("2")));
    ASSERT_TRUE(a.SetValue(kHkcu, "K", "from a", RegValue::FromString("3")));
    // a re-read the file before writing, so b's value survived a's write.
    EXPECT_EQ(Text(b.GetValue(kHkcu, "K", "from b")), "2");
    EXPECT_EQ(Text(b.GetValue(kHkcu, "K", "from a")), "3");
}

// A change is seen even when the file keeps its inode, size and times, as
// two quick writes within one clock tick can leave it.
TEST_F(RegistryStoreTest, SeesAChangeThatKeepsInodeSizeAndTime) {
    RegistryStore a(Folder());
    ASSERT_TRUE(a.SetValue(kHkcu, "K", "v", RegValue::FromString("1")));
    EXPECT_EQ(Text(a.GetValue(kHkcu, "K", "v")), "1");

    const QString file = a.HiveFile(kHkcu);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    QByteArray bytes = Contents(file);
    ASSERT_EQ(bytes.count("\"1\""), 1);
    bytes.replace("\"1\"", "\"2\"");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));  // in place: same inode
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);

    EXPECT_EQ(Text(a.GetValue(kHkcu, "K", "v")), "2");
}

// Several processes writing at once: the lock and the re-read before each
// write keep every value.
TEST_F(RegistryStoreTest, ConcurrentProcessesLoseNoWrite) {
    constexpr int kChildren = 4;
    constexpr int kWrites = 25;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RegistryStore store(Folder());
            bool ok = true;
            for (int i = 0; i < kWrites; ++i)
                ok &= store.SetValue(kHkcu, "Shared", QString("c%1-%2").arg(c).arg(i),
                                     RegValue::FromString(QString::number(i)));
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegistryStore store(Folder());
    EXPECT_EQ(store.ValueNames(kHkcu, "Shared").size(), kChildren * kWrites);
    EXPECT_EQ(Text(store.GetValue(kHkcu, "Shared", "c3-24")), "24");
}

TEST_F(RegistryStoreTest, TheNextWriteClearsWhatAKilledWriterLeft) {
    RegistryStore store(Folder());
    ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqLeft", RegValue::FromString("150")));
    // What a writer killed between its temporary file and the rename leaves,
    // beside files that are not ours to remove.
    const QString hive = store.HiveFile(kHkcu);
    Put(hive + ".tmp-1x2y3z", "{\"format\": \"tolv");
    Put(hive + ".tmp-NOTOURS", "x");
    Put(hive + ".bak", "x");
    Put(store.HiveFile(RegHive::ClassesRoot) + ".tmp-abc",
        "x");  // another hive's, left to its own writes
    ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqTop", RegValue::FromString("150")));
    EXPECT_FALSE(QFile::exists(hive + ".tmp-1x2y3z"));
    for (const QString& kept :
         {hive + ".tmp-NOTOURS", hive + ".bak", store.HiveFile(RegHive::ClassesRoot) + ".tmp-abc"})
        EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();
    EXPECT_EQ(Text(RegistryStore(Folder()).GetValue(kHkcu, "Software\\Tolvanix", "zqLeft")), "150");
}

// The bytes of a hive file of the format holding `root`, at `version`.
QByteArray HiveBytes(const QByteArray& root, const QByteArray& version = "1") {
    return R"({"format":"tolvanix-registry","version":)" + version + R"(,"root":)" + root + "}";
}

// A hive with the key Software\Tolvanix holding two good values and `bad`
// (more value objects, or more keys after "keys":[).
QByteArray HiveWith(const QByteArray& badValues, const QByteArray& badKeys = {}) {
    return HiveBytes(R"({"name":"","values":[],"keys":[{"name":"Software","values":[],"keys":[)"
                     R"({"name":"Tolvanix","values":[)"
                     R"({"name":"Install_Ver","type":"sz","data":"5.0"},)"
                     R"({"name":"zqLeft","type":"sz","data":"150"})" +
                     (badValues.isEmpty() ? QByteArray() : "," + badValues) + R"(],"keys":[)" + badKeys +
                     "]}]}]}");
}

// The files a store kept aside beside `file`, each named after it with the
// date and time.
QStringList SetAside(const QString& file) {
    const QFileInfo info(file);
    QStringList names = info.dir().entryList({info.fileName() + ".*.bad"}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(info.fileName()) +
                                       R"(\.\d{8}-\d{6}(-\d+)?\.bad$)")
                        .match(name)
                        .hasMatch())
            << name.toStdString();
    }
    names.sort();
    for (QString& name : names) name = info.dir().filePath(name);
    return names;
}

// A file that is no hive file at all is moved aside under a name of its own
// and its hive starts empty; the next write makes a good file again.
TEST_F(RegistryStoreTest, AFileThatIsNoHiveIsKeptAsideAndTheHiveStartsEmpty) {
    QByteArray good;
    {
        QTemporaryDir other;
        RegistryStore seed(other.filePath("seed"));
        ASSERT_TRUE(seed.SetValue(kHkcu, "Software\\Tolvanix", "Install_Ver", RegValue::FromString("5.0")));
        good = Contents(seed.HiveFile(kHkcu));
    }
    ASSERT_FALSE(good.isEmpty());
    const struct {
        const char* label;
        QByteArray bytes;
    } rows[] = {
        {"empty file", ""},
        {"truncated", good.left(good.size() / 2)},
        {"last byte missing", good.left(good.size() - 2)},
        {"garbage", QByteArray("\x00\xFF\x13garbage\x89", 11)},
        {"not an object", "[1,2,3]"},
        {"other format", QByteArray(good).replace("tolvanix-registry", "someone-else")},
        {"no version", QByteArray(good).replace("\"version\": 1", "\"version\": \"one\"")},
        {"version 0", QByteArray(good).replace("\"version\": 1", "\"version\": 0")},
        {"root not an object", HiveBytes("\"root\"")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        QTemporaryDir dir;
        const QString folder = dir.filePath("tolvanix");
        ASSERT_TRUE(QDir().mkpath(folder));
        RegistryStore store(folder);
        const QString file = store.HiveFile(kHkcu);
        Put(file, row.bytes);

        test::LogCapture log("tolvanix.registry");
        EXPECT_FALSE(store.GetValue(kHkcu, "Software\\Tolvanix", "Install_Ver"));
        EXPECT_FALSE(store.KeyExists(kHkcu, "Software"));
        const QStringList aside = SetAside(file);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(Contents(aside[0]), row.bytes);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_TRUE(log.Lines().join('\n').contains(aside[0])) << log.Lines().join('\n').toStdString();

        ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "Install_Ver", RegValue::FromString("5.1")));
        RegistryStore fresh(folder);
        EXPECT_EQ(Text(fresh.GetValue(kHkcu, "Software\\Tolvanix", "Install_Ver")), "5.1");
        EXPECT_EQ(SetAside(file), aside);
    }
}

// One value or key that does not read well is left out and logged with its
// key; everything else stays, the file as it was is kept aside, and the
// hive's file holds what was kept.
TEST_F(RegistryStoreTest, OneForeignValueLosesOnlyItself) {
    const struct {
        const char* label;
        QByteArray values, keys;
        const char* logged;  // what the log names, besides the key
    } rows[] = {
        {"text holding a number", R"({"name":"zqTop","type":"sz","data":5})", {}, "\"zqTop\""},
        {"dword holding text", R"({"name":"zqTop","type":"dword","data":"5"})", {}, "\"zqTop\""},
        {"dword out of range", R"({"name":"zqTop","type":"dword","data":4294967296})", {}, "\"zqTop\""},
        {"negative dword", R"({"name":"zqTop","type":"dword","data":-1})", {}, "\"zqTop\""},
        {"fractional dword", R"({"name":"zqTop","type":"dword","data":1.5})", {}, "\"zqTop\""},
        {"binary not base64", R"({"name":"zqTop","type":"binary","data":"@@@"})", {}, "\"zqTop\""},
        {"unknown type", R"({"name":"zqTop","type":"qword","data":1})", {}, "\"qword\""},
        {"value without a name", R"({"type":"sz","data":"x"})", {}, "without a name"},
        {"names differing in case only", R"({"name":"ZQLEFT","type":"sz","data":"9"})", {}, "\"ZQLEFT\""},
        {"key name with a backslash", {}, R"({"name":"a\\b","values":[],"keys":[]})", "\"a\\b\""},
        {"key without a name", {}, R"({"name":"","values":[],"keys":[]})", "without a name"},
        {"keys differing in case only",
         {},
         R"({"name":"MySet","values":[],"keys":[]},{"name":"MYSET","values":[],"keys":[]})",
         "\"MYSET\""},
        {"values not a list", {}, R"({"name":"MyFile","values":{},"keys":[]})", "Tolvanix\\MyFile"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        QTemporaryDir dir;
        const QString folder = dir.filePath("tolvanix");
        ASSERT_TRUE(QDir().mkpath(folder));
        RegistryStore store(folder);
        const QString file = store.HiveFile(kHkcu);
        const QByteArray bytes = HiveWith(row.values, row.keys);
        Put(file, bytes);

        test::LogCapture log("tolvanix.registry");
        EXPECT_EQ(Text(store.GetValue(kHkcu, "Software\\Tolvanix", "Install_Ver")), "5.0");
        EXPECT_EQ(Text(store.GetValue(kHkcu, "Software\\Tolvanix", "zqLeft")), "150");
        EXPECT_FALSE(store.GetValue(kHkcu, "Software\\Tolvanix", "zqTop"));
        const QString lines = log.Lines().join('\n');
        EXPECT_TRUE(lines.contains("Software\\Tolvanix") && lines.contains(row.logged))
            << lines.toStdString();

        const QStringList aside = SetAside(file);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(Contents(aside[0]), bytes);
        // The file now holds what was kept, and reads with nothing left out.
        test::LogCapture again("tolvanix.registry");
        RegistryStore fresh(folder);
        EXPECT_EQ(Text(fresh.GetValue(kHkcu, "Software\\Tolvanix", "zqLeft")), "150");
        EXPECT_TRUE(again.Lines().isEmpty()) << again.Lines().join('\n').toStdString();
    }
}

TEST_F(RegistryStoreTest, EachDamagedFileIsKeptUnderItsOwnName) {
    RegistryStore store(Folder());
    const QString file = store.HiveFile(kHkcu);
    QStringList bytes;
    for (const char* damaged : {"first damage", "second damage", "third damage"}) {
        ASSERT_TRUE(store.SetValue(kHkcu, "K", "v", RegValue::FromString("x")));
        Put(file, damaged);
        EXPECT_FALSE(store.GetValue(kHkcu, "K", "v"));
        bytes << damaged;
    }
    QStringList kept;
    for (const QString& aside : SetAside(file)) kept << QString::fromUtf8(Contents(aside));
    kept.sort();
    bytes.sort();
    EXPECT_EQ(kept, bytes);
}

// A file of a later version is read for what this version knows and never
// written over: changes stay in memory, and the log says so.
TEST_F(RegistryStoreTest, AFileOfALaterVersionIsReadAndNeverWrittenOver) {
    ASSERT_TRUE(QDir().mkpath(Folder()));
    RegistryStore store(Folder());
    const QString file = store.HiveFile(kHkcu);
    const QByteArray bytes = HiveWith(R"({"name":"zqTop","type":"qword","data":1})")
                                 .replace(R"("version":1)", R"("version":2,"written by":"a later player")");
    ASSERT_TRUE(bytes.contains(R"("version":2)"));
    Put(file, bytes);

    test::LogCapture log("tolvanix.registry");
    EXPECT_EQ(Text(store.GetValue(kHkcu, "Software\\Tolvanix", "Install_Ver")), "5.0");
    EXPECT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqLeft", RegValue::FromString("300")));
    EXPECT_TRUE(store.DeleteValue(kHkcu, "Software\\Tolvanix", "Install_Ver"));
    {
        RegistryStore::Batch batch(store);
        EXPECT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqTop", RegValue::FromString("450")));
    }
    EXPECT_EQ(Text(store.GetValue(kHkcu, "Software\\Tolvanix", "zqLeft")), "300");
    EXPECT_EQ(Text(store.GetValue(kHkcu, "Software\\Tolvanix", "zqTop")), "450");
    EXPECT_FALSE(store.GetValue(kHkcu, "Software\\Tolvanix", "Install_Ver"));

    EXPECT_EQ(Contents(file), bytes);
    EXPECT_TRUE(SetAside(file).isEmpty());
    const QString lines = log.Lines().join('\n');
    EXPECT_TRUE(lines.contains("later version") && lines.contains("memory")) << lines.toStdString();
    EXPECT_EQ(Text(RegistryStore(Folder()).GetValue(kHkcu, "Software\\Tolvanix", "zqLeft")), "150");
}

// A hive file that is no regular file is not read (it would block or never
// end) and never written over: the hive reads as empty and the log says why.
TEST_F(RegistryStoreTest, AHiveFileThatIsNoRegularFileIsNotRead) {
    const struct {
        const char* label;
        std::function<void(const QString&)> make;
    } rows[] = {
        {"FIFO", [](const QString& f) { ASSERT_EQ(::mkfifo(QFile::encodeName(f).constData(), 0600), 0); }},
        {"folder", [](const QString& f) { ASSERT_TRUE(QDir().mkpath(f)); }},
        {"link to a device", [](const QString& f) { ASSERT_TRUE(QFile::link("/dev/zero", f)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        QTemporaryDir dir;
        const QString folder = dir.filePath("tolvanix");
        ASSERT_TRUE(QDir().mkpath(folder));
        RegistryStore store(folder);
        const QString file = store.HiveFile(kHkcu);
        row.make(file);

        test::LogCapture log("tolvanix.registry");
        std::atomic<bool> done{false};
        std::optional<RegValue> value;
        std::thread reader([&] {
            value = store.GetValue(kHkcu, "K", "v");
            done = true;
        });
        const bool answered = test::WaitFor([&] { return done.load(); });
        if (!answered) {
            // Let a reader stuck in the FIFO's open go, to fail here.
            ::close(::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK));
        }
        reader.join();
        ASSERT_TRUE(answered) << "the read waited on the file";
        EXPECT_FALSE(value);
        EXPECT_TRUE(log.Lines().join('\n').contains("not a regular file"))
            << log.Lines().join('\n').toStdString();
        EXPECT_FALSE(store.SetValue(kHkcu, "K", "v", RegValue::FromString("x")));
        EXPECT_TRUE(store.LastWriteError().contains("will not write over"))
            << store.LastWriteError().toStdString();
        EXPECT_FALSE(QFileInfo(file).isFile());
        EXPECT_TRUE(SetAside(file).isEmpty());
    }
}

// The hive's file is read once, and again only when it changed: a large
// file costs one read, not one per call.
TEST_F(RegistryStoreTest, ReadsTheFileOnceUntilItChanges) {
    RegistryStore writer(Folder());
    ASSERT_TRUE(writer.SetValue(kHkcu, "K", "v", RegValue::FromString("1")));
    // Every open of the hive's file shows as an event of its folder (its
    // closes too, so that opens in a row are not merged into one event).
    platform::UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(watch.Valid());
    ASSERT_GE(::inotify_add_watch(watch.Get(), QFile::encodeName(Folder()).constData(), IN_OPEN | IN_CLOSE),
              0);
    const auto opens = [&] {
        int n = 0;
        alignas(inotify_event) char buf[4096];
        ssize_t got;
        while ((got = ::read(watch.Get(), buf, sizeof buf)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if ((e->mask & IN_OPEN) && e->len > 0 && QByteArray(e->name) == "hkcu.json") ++n;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return n;
    };

    RegistryStore reader(Folder());
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(Text(reader.GetValue(kHkcu, "K", "v")), "1");
        ASSERT_TRUE(reader.KeyExists(kHkcu, "K"));
    }
    EXPECT_EQ(opens(), 1);

    ASSERT_TRUE(writer.SetValue(kHkcu, "K", "v", RegValue::FromString("2")));
    opens();  // the writer's own
    for (int i = 0; i < 200; ++i) ASSERT_EQ(Text(reader.GetValue(kHkcu, "K", "v")), "2");
    EXPECT_EQ(opens(), 1);
}

// A settings file kept elsewhere through a link (a dotfiles folder) stays a
// link: every write goes to the file it leads to.
TEST_F(RegistryStoreTest, AHiveFileThatIsALinkStaysALink) {
    const QString dots = temp_.filePath("dots");
    ASSERT_TRUE(QDir().mkpath(dots) && QDir().mkpath(Folder()));
    RegistryStore store(Folder());
    const QString file = store.HiveFile(kHkcu);
    ASSERT_EQ(::symlink("../dots/hkcu.json", QFile::encodeName(file).constData()), 0);
    for (const char* v : {"150", "300"})
        ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqLeft", RegValue::FromString(v)));
    ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqTop", RegValue::FromString("450")));
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    RegistryStore other(dots);  // reads the linked file as its own
    EXPECT_EQ(Text(other.GetValue(kHkcu, "Software\\Tolvanix", "zqLeft")), "300");
    EXPECT_EQ(Text(other.GetValue(kHkcu, "Software\\Tolvanix", "zqTop")), "450");
    EXPECT_EQ(QDir(dots).entryList(QDir::Files | QDir::Hidden), QStringList{"hkcu.json"});

    // A damaged linked file is kept aside beside itself, and the link stays.
    Put(dots + "/hkcu.json", "damaged");
    EXPECT_FALSE(store.GetValue(kHkcu, "Software\\Tolvanix", "zqLeft"));
    EXPECT_EQ(SetAside(dots + "/hkcu.json").size(), 1);
    ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqLeft", RegValue::FromString("600")));
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_EQ(Text(RegistryStore(dots).GetValue(kHkcu, "Software\\Tolvanix", "zqLeft")), "600");
}

// Values saved together reach the file in one write at the batch's end;
// until then the file holds none of them, while reads see them all.
TEST_F(RegistryStoreTest, ABatchReachesTheFileInOneWrite) {
    RegistryStore store(Folder());
    RegistryStore other(Folder());
    ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqLeft", RegValue::FromString("0")));
    ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix\\MyFile", "A", RegValue::FromString("/old.mp4")));
    {
        DiskWrites writes;
        RegistryStore::Batch batch(store);
        ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqLeft", RegValue::FromString("150")));
        {
            RegistryStore::Batch inner(store);  // ends with the outer one
            ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqTop", RegValue::FromString("300")));
        }
        ASSERT_TRUE(
            store.ReplaceKey(kHkcu, "Software\\Tolvanix\\MyFile", {{"A", RegValue::FromString("/new.mp4")}}));
        EXPECT_FALSE(store.DeleteValue(kHkcu, "Software\\Tolvanix", "missing"));
        EXPECT_EQ(Text(store.GetValue(kHkcu, "Software\\Tolvanix", "zqTop")), "300");
        EXPECT_EQ(writes.Count(), 0);
        EXPECT_EQ(Text(other.GetValue(kHkcu, "Software\\Tolvanix", "zqLeft")), "0");
        // Another process writes meanwhile: its value is kept, and the
        // batch's changes are made again on what it wrote.
        ASSERT_TRUE(other.SetValue(kHkcu, "Software\\Tolvanix", "VideoLeft", RegValue::FromString("9")));
        ASSERT_TRUE(other.SetValue(kHkcu, "Software\\Tolvanix\\MyFile", "B", RegValue::FromString("/b.mp4")));
        const int before = writes.Count();
        EXPECT_TRUE(batch.End());
        EXPECT_EQ(writes.Count() - before, 1);
    }
    RegistryStore fresh(Folder());
    EXPECT_EQ(Text(fresh.GetValue(kHkcu, "Software\\Tolvanix", "zqLeft")), "150");
    EXPECT_EQ(Text(fresh.GetValue(kHkcu, "Software\\Tolvanix", "zqTop")), "300");
    EXPECT_EQ(Text(fresh.GetValue(kHkcu, "Software\\Tolvanix", "VideoLeft")), "9");
    EXPECT_EQ(fresh.ValueNames(kHkcu, "Software\\Tolvanix\\MyFile"), QStringList{"A"});
    EXPECT_EQ(Text(fresh.GetValue(kHkcu, "Software\\Tolvanix\\MyFile", "A")), "/new.mp4");

    // A batch whose write fails leaves the file as it was, and the store
    // reads the file again.
    {
        DiskWrites none(0);
        RegistryStore::Batch batch(store);
        ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqLeft", RegValue::FromString("999")));
        EXPECT_FALSE(batch.End());
        EXPECT_TRUE(store.LastWriteError().startsWith("cannot write"))
            << store.LastWriteError().toStdString();
    }
    EXPECT_EQ(Text(store.GetValue(kHkcu, "Software\\Tolvanix", "zqLeft")), "150");
    // Nothing changed, nothing written.
    DiskWrites writes;
    {
        RegistryStore::Batch batch(store);
        ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqLeft", RegValue::FromString("150")));
    }
    EXPECT_EQ(writes.Count(), 0);
}

TEST_F(RegistryStoreTest, UnwritableFolderFailsQuietly) {
    // A file where the folder should be: nothing can be created there, not
    // even by root.
    Put(Folder(), "in the way");
    RegistryStore store(Folder());
    EXPECT_FALSE(store.SetValue(kHkcu, "K", "v", RegValue::FromString("x")));
    EXPECT_FALSE(store.CreateKey(kHkcu, "K"));
    EXPECT_FALSE(store.DeleteKey(kHkcu, "K"));
    EXPECT_FALSE(store.GetValue(kHkcu, "K", "v"));
    EXPECT_FALSE(store.KeyExists(kHkcu, "K"));
    EXPECT_TRUE(store.ValueNames(kHkcu, "K").isEmpty());
    EXPECT_EQ(Contents(Folder()), "in the way");
}

TEST_F(RegistryStoreTest, DefaultStoreFollowsTheConfigFolder) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp_.path()));
    RegistryStore& store = RegistryStore::Default();
    EXPECT_EQ(store.Folder(), Folder());
    const bool written = store.SetValue(kHkcu, "K", "v", RegValue::FromString("here"));
    qputenv("XDG_CONFIG_HOME", saved);
    ASSERT_TRUE(written);
    EXPECT_TRUE(QFileInfo::exists(Folder() + "/hkcu.json"));
    EXPECT_FALSE(store.GetValue(kHkcu, "K", "v"));  // back in the process's own folder
    qputenv("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(RegistryStore::DefaultFolder(), QDir::homePath() + "/.config/tolvanix");
    qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
}  // namespace tolvanix::platform
