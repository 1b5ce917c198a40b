// A failing comparison of Qt's texts says what the texts were: quoted, in
// their own characters, with escapes only for what would not show, and a C
// string compared with one of them as the text it holds; a colour shows its
// channels.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvanix {
namespace {

using testing::PrintToString;

// Each row holds what PrintToString gave for one value next to the text it should read as; a null
// expected marks the one row whose text is too long to write out.
TEST(FailureMessages, QtTextsPrintAsText) {
    const struct {
        std::string printed;
        const char* expected;
    } rows[] = {
        {PrintToString(QStringLiteral("正在播放 a.mp4")), "\"正在播放 a.mp4\""},
        {PrintToString(QString()), "\"\""},
        {PrintToString(QStringLiteral("say \"hi\"\\\n\r\t")), R"("say \"hi\"\\\n\r\t")"},
        {PrintToString(QStringLiteral("a\u200Bb\u0085\u0001")), R"("a\u200Bb\u0085\u0001")"},
        {PrintToString(QString::fromUcs4(U"\U0001F600")), "\"\U0001F600\""},
        {PrintToString(QStringList{"欢迎", "VideoTopFlag=Y"}), R"({ "欢迎", "VideoTopFlag=Y" })"},
        {PrintToString(QStringList{}), "{}"},
        {PrintToString(QByteArray("FileExte=MP4\n")), R"("FileExte=MP4\n")"},
        {PrintToString(QByteArray("\x01\xFF\xE6\xAC\xA2\x7F", 6)), R"("\x01\xFF欢\x7F")"},
        {PrintToString(QByteArray("\xE6\xAC", 2)), R"("\xE6\xAC")"},          // cut short
        {PrintToString(QByteArray("\xED\xA0\x80", 3)), R"("\xED\xA0\x80")"},  // a surrogate
        {PrintToString(QByteArray("\xC0\xAF", 2)), R"("\xC0\xAF")"},          // overlong
        {PrintToString(QByteArray("\xC2\x85", 2)), R"("\u0085")"},
        {PrintToString(QByteArray("\0a", 2)), R"("\x00a")"},
        {PrintToString(QByteArray(16386, 'a')), nullptr},
        {PrintToString(QColor(255, 128, 32)), "QColor(255, 128, 32)"},
        {PrintToString(QColor(0, 0, 255, 7)), "QColor(0, 0, 255, alpha 7)"},
        {PrintToString(QColor()), "QColor()"},
        // Inside what gtest prints itself.
        {PrintToString(std::optional<QString>(QStringLiteral("欢迎"))), "(\"欢迎\")"},
        {PrintToString(std::vector<QByteArray>{"a", "b"}), R"({ "a", "b" })"},
    };
    // Rows are all printed while the table is built, so a printer that throws or crashes stops the
    // test before any comparison runs.
    for (const auto& r : rows) {
        if (r.expected) {
            EXPECT_EQ(r.printed, r.expected);
        } else {
            // The 16386-byte array prints only its first 16384 bytes, then the count left over:
            // 16386 - 16384 = 2 gives " and 2 bytes more".
            EXPECT_EQ(r.printed, "\"" + std::string(16384, 'a') + "\" and 2 bytes more");
        }
    }
}

// The message of the one failure that compare adds.
std::string FailureOf(const std::function<void()>& compare) {
    // Collects every test-part result reported while the reporter below is in scope, instead of
    // letting it fail the running test.
    testing::TestPartResultArray results;
    {
        // The inner block ends the interception before the check on the count, so a wrong count
        // fails this test for real.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        compare();
    }
    // No failure, or more than one, is itself a failure; the empty message then returned makes
    // every later find miss as well.
    EXPECT_EQ(results.size(), 1);
    return results.size() == 1 ? results.GetTestPartResult(0).message() : std::string();
}

// The lambdas capture the locals by reference, so the locals must outlive the loop that runs them.
TEST(FailureMessages, AFailingComparisonShowsBothSidesAsText) {
    // As an array with its own name, kLoading is shown by gtest as the expression followed by
    // "Which is:" and its text, which the first row's second part checks.
    static const char kLoading[] = "正在载入 a.mp4";
    const QString playing = QStringLiteral("正在播放 a.mp4");
    const QByteArray line("FileExte=MP4\n");
    const char* other = "FileExte=AVI\n";
    const struct {
        std::function<void()> compare;
        std::vector<std::string> shown;
    } rows[] = {
        {[&] { EXPECT_EQ(playing, kLoading); },
         {"Which is: \"正在播放 a.mp4\"", "kLoading\n    Which is: \"正在载入 a.mp4\""}},
        {[&] { EXPECT_EQ(kLoading, playing); },
         {"Which is: \"正在载入 a.mp4\"", "Which is: \"正在播放 a.mp4\""}},
        {[&] { EXPECT_EQ(line, other); }, {R"(Which is: "FileExte=MP4\n")", R"(Which is: "FileExte=AVI\n")"}},
        {[&] { EXPECT_EQ(QStringList{playing}, QStringList{}); }, {R"(Which is: { "正在播放 a.mp4" })"}},
        {[&] { EXPECT_NE(playing, playing); }, {"actual: \"正在播放 a.mp4\" vs \"正在播放 a.mp4\""}},
    };
    for (const auto& r : rows) {
        const std::string message = FailureOf(r.compare);
        // The whole message is streamed on a miss, so the failure shows what was printed instead.
        for (const std::string& part : r.shown) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace tolvanix
