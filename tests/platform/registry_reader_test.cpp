/*
 * Tests a registry reader that answers the ANSI registry calls from a list of file-backed stores.
 * The fixture builds the reader over two stores in a temporary folder, and each test writes into
 * the stores directly, then opens, enumerates and queries keys through the reader. Key paths match
 * without regard to case across stores. Where both stores have a value, the first one listed is
 * returned, and values found only in the second are still found. The reader counts the handles it
 * has open, and each handle closes exactly once.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>

#include "platform/registry/registry_reader.h"
#include "platform/text/ansi.h"

namespace tolvanix::platform {
namespace {

constexpr auto kHkcr = RegHive::ClassesRoot;

// temp is declared before first and second, so the folder exists before the stores take paths in
// it. The reader is built in the constructor body, after all three members are ready.
class RegistryReaderTest : public ::testing::Test {
  protected:
    RegistryReaderTest() {
        reader = std::make_unique<RegistryReader>(std::vector<std::shared_ptr<RegistrySource>>{
            std::make_shared<StoreRegistrySource>(first), std::make_shared<StoreRegistrySource>(second)});
    }
    // Reports a result that differs from the expected one as a test failure, but still returns the
    // key, which stays 0 when the open fails.
    HKey Open(const QString& path, std::int32_t expect = ERROR_SUCCESS) {
        HKey key = 0;
        EXPECT_EQ(reader->RegOpenKeyExA(HKEY_CLASSES_ROOT, ToAnsi(path), 0, KEY_READ, &key), expect)
            << path.toStdString();
        return key;
    }
    // Enumerates by index until a call fails. That failure must be ERROR_NO_MORE_ITEMS, so an
    // error in the middle does not pass for the end of the list. The length goes in as the buffer
    // size and comes back as the count of characters written.
    QStringList SubKeys(HKey key) {
        QStringList names;
        for (std::uint32_t i = 0;; ++i) {
            std::array<char, 64> name{};
            std::uint32_t length = name.size();
            const std::int32_t result = reader->RegEnumKeyExA(key, i, name.data(), &length);
            if (result != ERROR_SUCCESS) {
                EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
                return names;
            }
            names << FromAnsi(QByteArray(name.data(), static_cast<int>(length)));
        }
    }

    QTemporaryDir temp;
    RegistryStore first{temp.filePath("first")};
    RegistryStore second{temp.filePath("second")};
    std::unique_ptr<RegistryReader> reader;
};

TEST_F(RegistryReaderTest, JoinsItsSourcesTheFirstOneWinning) {
    ASSERT_TRUE(first.SetValue(kHkcr, "Top\\Shared", "v", RegValue::FromString("first")));
    ASSERT_TRUE(second.SetValue(kHkcr, "Top\\SHARED", "v", RegValue::FromString("second")));
    ASSERT_TRUE(second.SetValue(kHkcr, "Top\\Shared", "only", RegValue::FromString("from second")));
    ASSERT_TRUE(second.CreateKey(kHkcr, "Top\\Extra"));

    const HKey top = Open("Top");
    // Shared appears once although the second store spells it SHARED, and the subkeys of the first
    // store come before those found only in the second.
    EXPECT_EQ(SubKeys(top), QStringList({"Shared", "Extra"}));
    const HKey shared = Open("Top\\Shared");
    std::array<char, 32> buffer{};
    std::int32_t size = buffer.size();
    std::uint32_t type = 0;
    std::uint32_t bytes = buffer.size();
    ASSERT_EQ(
        reader->RegQueryValueExA(shared, "v", &type, reinterpret_cast<std::uint8_t*>(buffer.data()), &bytes),
        ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // Six bytes are returned: the five letters of "first" and its terminating NUL.
    EXPECT_EQ(QByteArray(buffer.data(), static_cast<int>(bytes)), QByteArray("first", 6));  // with its NUL
    bytes = buffer.size();
    ASSERT_EQ(reader->RegQueryValueExA(shared, "only", nullptr,
                                       reinterpret_cast<std::uint8_t*>(buffer.data()), &bytes),
              ERROR_SUCCESS);
    EXPECT_STREQ(buffer.data(), "from second");
    // A key without a default value reads as an empty text.
    ASSERT_EQ(reader->RegQueryValueA(top, "Extra", buffer.data(), &size), ERROR_SUCCESS);
    // The size returned is 1, just the NUL of an empty text.
    EXPECT_EQ(size, 1);
    EXPECT_EQ(buffer[0], '\0');

    Open("Top\\Missing", ERROR_FILE_NOT_FOUND);
    // The failed open added no handle, so only top and shared are counted.
    EXPECT_EQ(reader->OpenKeyCount(), 2);
    EXPECT_EQ(reader->RegCloseKey(top), ERROR_SUCCESS);
    EXPECT_EQ(reader->RegCloseKey(top), ERROR_INVALID_HANDLE);
    EXPECT_EQ(reader->RegCloseKey(shared), ERROR_SUCCESS);
    EXPECT_EQ(reader->OpenKeyCount(), 0);
}

TEST_F(RegistryReaderTest, BuffersTooSmallAndTypeQueriesAnswerTheSizeNeeded) {
    ASSERT_TRUE(first.SetValue(kHkcr, "K", "text", RegValue::FromString("青柚")));  // 4 GB18030 bytes
    ASSERT_TRUE(first.SetValue(kHkcr, "K", "bin", RegValue::FromBinary(QByteArray("\x01\x02\x03", 3))));
    ASSERT_TRUE(first.CreateKey(kHkcr, "K\\" + QString(70, 'n')));
    const HKey key = Open("K");

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // With no data buffer, the call reports only the type and the size.
    ASSERT_EQ(reader->RegQueryValueExA(key, "bin", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 3u);  // binary data gets no NUL

    std::array<std::uint8_t, 4> small{};
    size = small.size();
    EXPECT_EQ(reader->RegQueryValueExA(key, "text", nullptr, small.data(), &size), ERROR_MORE_DATA);
    // The size needed is 5, the four bytes of the text plus its NUL.
    EXPECT_EQ(size, 5u);

    std::array<char, 64> name{};
    std::uint32_t length = name.size();
    // The only subkey has a 70-character name, which does not fit the 64-character buffer. Index 1
    // is past that single subkey.
    EXPECT_EQ(reader->RegEnumKeyExA(key, 0, name.data(), &length), ERROR_MORE_DATA);
    EXPECT_EQ(reader->RegEnumKeyExA(key, 1, name.data(), &length), ERROR_NO_MORE_ITEMS);

    HKey denied = 0;
    // The reader refuses this access mask, though it opens the same key with KEY_READ, and it
    // refuses a root handle that it does not know.
    EXPECT_EQ(reader->RegOpenKeyExA(HKEY_CLASSES_ROOT, "K", 0, 0xF003F, &denied), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reader->RegOpenKeyExA(12345, "K", 0, KEY_READ, &denied), ERROR_INVALID_HANDLE);
    reader->RegCloseKey(key);
}

}  // namespace
}  // namespace tolvanix::platform
