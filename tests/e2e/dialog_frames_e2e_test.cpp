// The dialogs on a real desktop, under icewm and openbox: each comes up as a
// dialog of its owner with its caption and a close box (openbox adds its
// minimize button whatever the hints say), fixed in size, out of the task
// bar, closed by Alt+F4 and Esc, and
// the properties dialog keeps its client width as it unfolds and folds, its
// size hints never loosening on the way.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>

#include "support/desktop.h"

namespace tolvanix {
namespace {

using test::Desktop;
using test::WaitFor;
using test::XWindow;

const QString kGotoCaption = QStringLiteral("转到");
const QString kPropertiesCaption = QStringLiteral("属性");
constexpr int kPropertiesWidth = 6210 / 15;  // its client area, pixels

// Every minimum and maximum size of WM_NORMAL_HINTS in xprop's text, in order.
QList<QSize> SizesOf(const QString& hints, const char* which) {
    QList<QSize> sizes;
    const QRegularExpression re(QStringLiteral("program specified %1 size: (\\d+) by (\\d+)").arg(which));
    for (auto it = re.globalMatch(hints); it.hasNext();) {
        const auto m = it.next();
        sizes << QSize(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return sizes;
}

class DialogsOnDesktop : public ::testing::TestWithParam<const char*> {
  protected:
    static QString Manager() { return QString::fromLatin1(GetParam()); }
    // The dialog opened with Ctrl + key on the strip, once it shows.
    static XWindow Open(Desktop& desk, const QString& key, const QString& caption) {
        desk.CtrlKey(key);
        XWindow w;
        WaitFor([&] { return (w = desk.Named(caption)).viewable; });
        return w;
    }
};

TEST_P(DialogsOnDesktop, ACaptionAndACloseBoxOnlyAFixedSizeAndNoPlaceInTheTaskBar) {
    Desktop desk(Manager());
    ASSERT_TRUE(desk.Start("N"));
    for (const auto& [key, caption] : {std::pair{"g", kGotoCaption}, std::pair{"m", kPropertiesCaption}}) {
        SCOPED_TRACE(caption.toStdString());
        XWindow dialog = Open(desk, key, caption);
        ASSERT_TRUE(dialog.viewable);
        QString actions;
        EXPECT_TRUE(WaitFor([&] {
            actions = desk.Tool("xprop", {"-id", dialog.id, "_NET_WM_ALLOWED_ACTIONS"});
            return actions.contains("_NET_WM_ACTION_CLOSE");
        })) << actions.toStdString();
        for (const char* refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
            EXPECT_FALSE(actions.contains(refused)) << refused << " in " << actions.toStdString();
        // openbox lets no hint take its minimize button away.
        EXPECT_EQ(actions.contains("_NET_WM_ACTION_MINIMIZE"), Manager() == QLatin1String("openbox"))
            << actions.toStdString();
        // A dialog of its owner.
        EXPECT_TRUE(desk.Tool("xprop", {"-id", dialog.id, "_NET_WM_WINDOW_TYPE"})
                        .contains("_NET_WM_WINDOW_TYPE_DIALOG"));
        EXPECT_TRUE(desk.Tool("xprop", {"-id", dialog.id, "WM_TRANSIENT_FOR"}).contains("window id"));
        EXPECT_TRUE(dialog.state.contains("_NET_WM_STATE_SKIP_TASKBAR")) << dialog.Describe();
        EXPECT_TRUE(dialog.TitleBar()) << dialog.Describe();
        const QString hints = desk.Tool("xprop", {"-id", dialog.id, "WM_NORMAL_HINTS"});
        EXPECT_EQ(SizesOf(hints, "minimum"), QList<QSize>{QSize(dialog.width, dialog.height)})
            << hints.toStdString();
        EXPECT_EQ(SizesOf(hints, "maximum"), QList<QSize>{QSize(dialog.width, dialog.height)})
            << hints.toStdString();
        const char* close = caption == kGotoCaption ? "alt+F4" : "Escape";
        desk.KeyOn(dialog, close);
        EXPECT_TRUE(WaitFor([&] { return !desk.Named(caption).viewable; })) << close << " closes it";
    }
    EXPECT_EQ(test::Terminate(desk.Player()), 0);
}

// Enter presses the unfold button: the outer height changes, the client
// width stays, and the hints go from one fixed size to the next.
TEST_P(DialogsOnDesktop, ThePropertiesDialogKeepsItsWidthThroughUnfoldAndFold) {
    Desktop desk(Manager());
    ASSERT_TRUE(desk.Start("N"));
    XWindow dialog = Open(desk, "m", kPropertiesCaption);
    ASSERT_TRUE(dialog.viewable);
    EXPECT_EQ(dialog.width, kPropertiesWidth) << dialog.Describe();
    QProcess spy;
    spy.setProcessEnvironment(desk.Server().Environment());
    spy.start(QStandardPaths::findExecutable("xprop"), {"-spy", "-id", dialog.id, "WM_NORMAL_HINTS"});
    ASSERT_TRUE(spy.waitForStarted());
    for (const bool unfold : {true, false, true}) {
        SCOPED_TRACE(unfold ? "unfolded" : "folded");
        desk.KeyOn(dialog, "Return");
        // The outer height, title bar and border included, as designed.
        const int outer = (unfold ? 5730 : 2490) / 15;
        EXPECT_TRUE(WaitFor([&] {
            dialog = desk.Named(kPropertiesCaption);
            return dialog.top + dialog.height + dialog.bottom == outer;
        })) << dialog.Describe()
            << " outer " << outer;
        EXPECT_EQ(dialog.width, kPropertiesWidth) << dialog.Describe();
        const QString hints = desk.Tool("xprop", {"-id", dialog.id, "WM_NORMAL_HINTS"});
        EXPECT_EQ(SizesOf(hints, "minimum"), SizesOf(hints, "maximum")) << hints.toStdString();
    }
    spy.terminate();
    spy.waitForFinished(5000);
    const QString seen = QString::fromUtf8(spy.readAllStandardOutput());
    const QList<QSize> minimum = SizesOf(seen, "minimum");
    EXPECT_GE(minimum.size(), 3) << seen.toStdString();
    EXPECT_EQ(minimum, SizesOf(seen, "maximum")) << "never loosened: " << seen.toStdString();
    for (const QSize& s : minimum) EXPECT_EQ(s.width(), kPropertiesWidth);
    EXPECT_EQ(test::Terminate(desk.Player()), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DialogsOnDesktop, ::testing::Values("icewm", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
}  // namespace tolvanix
