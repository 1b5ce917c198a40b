// Help ("帮助(&K)..." of the pop-up menu) on a real desktop under icewm and
// openbox: a help viewer that is open already, minimized or not, is
// maximized and brought to the front and no other one starts; one that the
// help file starts new comes up maximized. The viewer is a stand-in: this
// test program again, showing a window with the viewer's title, started by
// the case or, through xdg-open, by the player.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "support/desktop.h"
#include "support/test_files.h"
#include "support/wait_for.h"
#include "support/x11_child.h"

namespace tolvanix {
namespace {

using test::Desktop;
using test::WaitFor;
using test::XWindow;

constexpr char kStandIn[] = "TOLVANIX_HELP_STAND_IN";
const QString kHelpTitle = QStringLiteral("青柚播放器V5.0 帮助");

TEST(HelpStandInChild, ShowsTheViewersWindow) {
    if (!test::RunsAsX11Child(kStandIn)) GTEST_SKIP() << "runs only as the stand-in viewer";
    QWidget viewer;
    viewer.setWindowTitle(kHelpTitle);
    viewer.resize(320, 240);
    if (qgetenv(kStandIn) == "minimized")
        viewer.showMinimized();
    else
        viewer.show();
    // Until the case that started it ends it.
    QEventLoop loop;
    QTimer::singleShot(240000, &loop, &QEventLoop::quit);
    loop.exec();
}

// The player from a folder of its own, beside its help file, on a desktop
// whose xdg-open starts the stand-in viewer for it.
class HelpDesktop : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        const QString program = folder_.filePath("tolvanix");
        // A hard link: the player's folder is its binary's real one.
        if (::link(QFile::encodeName(QStringLiteral(TOLVANIX_BINARY)).constData(),
                   QFile::encodeName(program).constData()) != 0) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVANIX_BINARY), program));
        }
        // A help file as its format begins.
        test::Put(folder_.filePath("zqHelp.chm"), QByteArray("ITSF\x03\0\0\0", 8) + QByteArray(96, '\0'));
        const QString root = desk_.Home().Root();
        QDir().mkpath(root + "/data/applications");
        test::Put(root + "/data/applications/help-stand-in.desktop",
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Help stand-in\n"
                                 "Exec=env %1=shown %2 --gtest_filter=HelpStandInChild.* %f\n")
                      .arg(QLatin1String(kStandIn), QCoreApplication::applicationFilePath())
                      .toUtf8());
        test::Put(root + "/config/mimeapps.list",
                  "[Default Applications]\napplication/vnd.ms-htmlhelp=help-stand-in.desktop\n");
        ASSERT_TRUE(desk_.Start("N", test::FixturePath("long.mp4"), program));
    }
    void TearDown() override {
        if (viewer_) {
            viewer_->kill();
            viewer_->waitForFinished(10000);
        }
        // A viewer the player started is ended by its window.
        for (const XWindow& w : Viewers()) desk_.Tool("xdotool", {"windowkill", w.id});
    }

    // 帮助(&K) of the pop-up menu, by its key.
    void AskForHelp() {
        ASSERT_TRUE(desk_.OpenPopupMenuOnStrip());
        desk_.Tool("xdotool", {"key", "k"});
    }
    // The viewer's window up maximized, in front of the others.
    bool ViewerMaximizedInFront(XWindow& w) const {
        w = desk_.Named(kHelpTitle);
        return w.viewable && w.state.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
               w.state.contains("_NET_WM_STATE_MAXIMIZED_HORZ") &&
               !w.state.contains("_NET_WM_STATE_HIDDEN") &&
               desk_.Tool("xdotool", {"getactivewindow"}).trimmed() == w.id;
    }
    QList<XWindow> Viewers() const {
        QList<XWindow> found;
        const QStringList ids = desk_.Tool("xdotool", {"search", "--name", "^" + kHelpTitle + "$"})
                                    .split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            XWindow w;
            w.id = id.trimmed();
            found << w;
        }
        return found;
    }
    // The stand-in started by the case, its window up as asked.
    void StartViewer(bool minimized) {
        viewer_ = std::make_unique<QProcess>();
        QProcessEnvironment env = desk_.Server().Environment();
        env.insert(kStandIn, minimized ? "minimized" : "shown");
        viewer_->setProcessEnvironment(env);
        viewer_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        viewer_->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=HelpStandInChild.*"});
        XWindow w;
        ASSERT_TRUE(WaitFor([&] {
            w = desk_.Named(kHelpTitle);
            return minimized ? w.state.contains("_NET_WM_STATE_HIDDEN") && !w.viewable : w.viewable;
        })) << w.Describe();
        EXPECT_FALSE(w.state.contains("MAXIMIZED")) << w.Describe();
    }

    QTemporaryDir folder_{QFileInfo(QStringLiteral(TOLVANIX_BINARY)).absolutePath() + "/help-XXXXXX"};
    Desktop desk_{QString::fromLatin1(GetParam())};
    std::unique_ptr<QProcess> viewer_;
};

TEST_P(HelpDesktop, AViewerStartedNewComesUpMaximized) {
    AskForHelp();
    XWindow w;
    EXPECT_TRUE(WaitFor([&] { return ViewerMaximizedInFront(w); })) << w.Describe();
    EXPECT_EQ(Viewers().size(), 1);
}

TEST_P(HelpDesktop, AnOpenViewerIsMaximizedInFrontAndNoOtherStarts) {
    for (const bool minimized : {false, true}) {
        SCOPED_TRACE(minimized ? "minimized" : "shown");
        StartViewer(minimized);
        AskForHelp();
        XWindow w;
        EXPECT_TRUE(WaitFor([&] { return ViewerMaximizedInFront(w); })) << w.Describe();
        EXPECT_EQ(Viewers().size(), 1);
        viewer_->kill();
        viewer_->waitForFinished(10000);
        ASSERT_TRUE(WaitFor([&] { return Viewers().isEmpty(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, HelpDesktop, ::testing::Values("icewm", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
}  // namespace tolvanix
