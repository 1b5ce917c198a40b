#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry/registry_store.h"
#include "support/test_files.h"

namespace tolvanix::platform {
namespace {

using test::Contents;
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
    EXPECT_EQ(Text(b.GetValue(kHkcu, "K", "from a")), "1");  // b reads the file now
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
    Put(store.HiveFile(RegHive::ClassesRoot) + ".tmp-abc", "x");  // another hive's, left to its own writes
    ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "zqTop", RegValue::FromString("150")));
    EXPECT_FALSE(QFile::exists(hive + ".tmp-1x2y3z"));
    for (const QString& kept :
         {hive + ".tmp-NOTOURS", hive + ".bak", store.HiveFile(RegHive::ClassesRoot) + ".tmp-abc"})
        EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();
    EXPECT_EQ(Text(RegistryStore(Folder()).GetValue(kHkcu, "Software\\Tolvanix", "zqLeft")), "150");
}

// Every damaged file is kept aside as ".bad", the hive starts empty, and the
// next write makes a good file again.
TEST_F(RegistryStoreTest, DamagedFilesAreKeptAsideAndTheHiveStartsEmpty) {
    QByteArray good;
    {
        QTemporaryDir other;
        RegistryStore seed(other.filePath("seed"));
        ASSERT_TRUE(seed.SetValue(kHkcu, "Software\\Tolvanix", "Install_Ver", RegValue::FromString("5.0")));
        good = Contents(seed.HiveFile(kHkcu));
    }
    ASSERT_FALSE(good.isEmpty());
    const auto wrap = [](const char* root) {
        return QByteArray(R"({"format":"tolvanix-registry","version":1,"root":)") + root + "}";
    };
    const auto withValue = [&](const char* value) {
        return wrap((QByteArray(R"({"name":"","values":[)") + value + R"(],"keys":[]})").constData());
    };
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
        {"newer version", QByteArray(good).replace("\"version\": 1", "\"version\": 2")},
        {"root not an object", wrap("\"root\"")},
        {"values not a list", wrap(R"({"name":"","values":{},"keys":[]})")},
        {"string holding a number", withValue(R"({"name":"a","type":"sz","data":5})")},
        {"dword holding text", withValue(R"({"name":"a","type":"dword","data":"5"})")},
        {"dword out of range", withValue(R"({"name":"a","type":"dword","data":4294967296})")},
        {"negative dword", withValue(R"({"name":"a","type":"dword","data":-1})")},
        {"fractional dword", withValue(R"({"name":"a","type":"dword","data":1.5})")},
        {"binary not base64", withValue(R"({"name":"a","type":"binary","data":"@@@"})")},
        {"unknown type", withValue(R"({"name":"a","type":"qword","data":1})")},
        {"value without a name", withValue(R"({"type":"sz","data":"x"})")},
        {"names differing in case only",
         withValue(R"({"name":"a","type":"sz","data":"1"},{"name":"A","type":"sz","data":"2"})")},
        {"key name with a backslash",
         wrap(R"({"name":"","values":[],"keys":[{"name":"a\\b","values":[],"keys":[]}]})")},
        {"key without a name", wrap(R"({"name":"","values":[],"keys":[{"name":"","values":[],"keys":[]}]})")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        QTemporaryDir dir;
        const QString folder = dir.filePath("tolvanix");
        ASSERT_TRUE(QDir().mkpath(folder));
        RegistryStore store(folder);
        const QString file = store.HiveFile(kHkcu);
        Put(file, row.bytes);

        EXPECT_FALSE(store.GetValue(kHkcu, "Software\\Tolvanix", "Install_Ver"));
        EXPECT_FALSE(store.KeyExists(kHkcu, "Software"));
        EXPECT_EQ(Contents(file + ".bad"), row.bytes);
        EXPECT_FALSE(QFileInfo::exists(file));

        ASSERT_TRUE(store.SetValue(kHkcu, "Software\\Tolvanix", "Install_Ver", RegValue::FromString("5.1")));
        RegistryStore fresh(folder);
        EXPECT_EQ(Text(fresh.GetValue(kHkcu, "Software\\Tolvanix", "Install_Ver")), "5.1");
        EXPECT_EQ(Contents(file + ".bad"), row.bytes);
    }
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
