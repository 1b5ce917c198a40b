// File names that are no UTF-8: their bytes survive the way through the
// program's text, the hand-over and the settings.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_names.h"
#include "platform/ipc/dde_link.h"
#include "platform/registry/registry_store.h"

namespace tolvanix::platform {
namespace {

TEST(FileNames, EveryNameComesBackToItsBytes) {
    const struct {
        const char* label;
        QByteArray bytes;
        QString text;  // what it reads as; empty: only that it comes back
    } rows[] = {
        {"ASCII", "/m/a b.mp4", "/m/a b.mp4"},
        {"UTF-8", "/m/\xE9\x9D\x92\xE6\x9F\x9A.mp3", QStringLiteral("/m/青柚.mp3")},
        {"beyond the basic plane", "/m/\xF0\x9F\x8E\xB5.wav", QStringLiteral("/m/🎵.wav")},
        {"a byte-order mark kept", "\xEF\xBB\xBF/a", QStringLiteral("\uFEFF/a")},
        {"GBK", "/m/\xC7\xE0\xD3\xC6.mp3", QStringLiteral("/m/\uEFC7\uEFE0\uEFD3\uEFC6.mp3")},
        {"cut UTF-8", "/m/\xE9\x9D", QStringLiteral("/m/\uEFE9\uEF9D")},
        {"overlong slash", "/m/\xC0\xAF", QStringLiteral("/m/\uEFC0\uEFAF")},
        {"a surrogate in UTF-8", "\xED\xA0\x80", QStringLiteral("\uEFED\uEFA0\uEF80")},
        {"a character of the byte range itself", "\xEE\xBE\x80", QStringLiteral("\uEFEE\uEFBE\uEF80")},
        {"every byte", {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        QByteArray bytes = row.bytes;
        if (bytes.isEmpty())
            for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
        const QString text = FileNameFromBytes(bytes);
        if (!row.text.isEmpty()) {
            EXPECT_EQ(text.toStdU16String(), row.text.toStdU16String());
        }
        EXPECT_EQ(FileNameBytes(text).toHex().toStdString(), bytes.toHex().toStdString());
    }
    // Text that no name gave: half a surrogate pair names nothing.
    EXPECT_EQ(FileNameBytes(QString(QChar(0xD800)) + "a"), QByteArray("\xEF\xBF\xBD"
                                                                      "a"));
}

// The text of such a name goes through the hand-over and the settings
// (both UTF-8) unchanged, and still names the file.
TEST(FileNames, ANameThatIsNoUtf8TravelsAsTextAndStillNamesItsFile) {
    QTemporaryDir dir;
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/\xC7\xE0\xD3\xC6 .mp3";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString name = FileNameFromBytes(bytes);

    const QByteArray service = DdeService(kDdeApplication, kDdeTopic);
    const auto handed = ParseDdeExecuteMessage(BuildDdeExecuteMessage(service, name), service);
    ASSERT_TRUE(handed);
    EXPECT_EQ(*handed, name);

    RegistryStore store(dir.filePath("config"));
    ASSERT_TRUE(store.SetValue(RegHive::CurrentUser, "K", "A", RegValue::FromString(name)));
    const auto stored = RegistryStore(dir.filePath("config")).GetValue(RegHive::CurrentUser, "K", "A");
    ASSERT_TRUE(stored);
    EXPECT_EQ(QString::fromUtf8(stored->data), name);

    struct stat st {};
    EXPECT_EQ(::stat(FileNameBytes(*handed).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

}  // namespace
}  // namespace tolvanix::platform
