// The suite's leak check reports leaks of ours: only what Qt, GLib and
// GStreamer keep until the end on purpose is left out (GLib's first quark
// table among it, given up once GStreamer has named its types), so a leak
// that merely passes through one of them (a QString lost in a slot) is still
// reported.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace tolvanix {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#elif defined(__has_feature)
constexpr bool kLeakChecked = __has_feature(address_sanitizer);
#else
constexpr bool kLeakChecked = false;
#endif

TEST(LeakReports, ALeakThroughAQStringIsReportedAndTheLibrariesOwnKeepsAreNot) {
    if (!kLeakChecked) GTEST_SKIP() << "built without AddressSanitizer";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The options the suite runs with (scripts/test.sh), when this case
    // runs outside it.
    if (!env.contains("LSAN_OPTIONS"))
        env.insert("LSAN_OPTIONS",
                   QStringLiteral("suppressions=%1/tests/support/lsan.supp:print_suppressions=0")
                       .arg(QStringLiteral(TOLVANIX_SOURCE_DIR)));
    if (!env.contains("ASAN_OPTIONS"))
        env.insert("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:detect_odr_violation=0");
    const struct {
        const char* argument;
        const char* made;
        bool reported;
    } cases[] = {
        {"leak", "characters", true}, {"tidy", "characters", false}, {"gstreamer", "made identity", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(TOLVANIX_LEAK_PROBE), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(probe.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(probe.readAllStandardError());
        EXPECT_TRUE(out.contains(c.made)) << "the probe made what it loses or frees";
        EXPECT_EQ(err.contains("ERROR: LeakSanitizer: detected memory leaks"), c.reported)
            << err.toStdString();
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode() != 0, c.reported) << err.toStdString();
        if (c.reported) {
            EXPECT_TRUE(err.contains("leak_probe")) << "the leak is the probe's own";
        }
    }
}

}  // namespace
}  // namespace tolvanix
