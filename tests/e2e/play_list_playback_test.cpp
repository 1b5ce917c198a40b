// The player core on the real media engine: a play list of two rows plays
// through, row by row, to its end, paced by the play tick's own timer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include "core/open_road.h"
#include "core/play_tick.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "platform/registry/registry_store.h"
#include "support/forms.h"
#include "support/test_env.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

class PlayListPlayback : public test::HiddenVideoPlayerTest {};

TEST_F(PlayListPlayback, TwoRowsPlayThroughToTheEnd) {
    const QString rows[] = {test::FixturePath("clip.wav"), test::FixturePath("clip.mp4")};
    for (const QString& row : rows) ASSERT_TRUE(QFileInfo(row).isFile()) << row.toStdString();
    KForm& form = *kForm;
    for (int i = 0; i < 2; ++i) {
        form.ListJustFile.AddItem(QString::number(i + 1) + ". " + GetFileName(rows[i]));
        form.ListFullFile.AddItem(rows[i]);
    }
    OpenMediaFile(rows[0]);
    SetListPlayMode();
    ASSERT_EQ(gOpenMode, OpenSeekable) << form.LabPlayInfo.Caption().toStdString();

    // Everything the player goes through, seen every 50 ms while the real
    // timers run.
    QStringList opened{gMediaPath};
    bool stillInRange = true;
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (gMediaPath != opened.back()) opened << gMediaPath;
        const float m = form.LabPlayPos.Left();
        if (m < gPartStart || m > gPartEnd) stillInRange = false;
        if (gPlayState == PlayEnded || gOpenMode == OpenNone) loop.quit();
    });
    watch.start(50);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);  // a guard, not a pace
    loop.exec();

    const QStringList expected{rows[0], rows[1]};
    EXPECT_EQ(opened, expected);
    EXPECT_TRUE(stillInRange);
    ASSERT_EQ(gPlayState, PlayEnded) << form.LabPlayInfo.Caption().toStdString();
    EXPECT_EQ(form.LabPlayInfo.Caption(), "结束播放 clip.mp4");
    EXPECT_EQ(form.LabCtlButton(1).Caption(), ">");
    EXPECT_EQ(form.LabPlayPos.Left(), gPartEnd);
    EXPECT_EQ(form.ListJustFile.ItemData(1), 1);
    EXPECT_EQ(form.ListJustFile.ItemData(0), 0);
    // The time label stands at the end: position and length agree.
    const QStringList times = form.LabPlayTime.Caption().split('/');
    ASSERT_EQ(times.size(), 2);
    EXPECT_EQ(times[0], times[1]);
    EXPECT_EQ(form.ListMyRecentFile.List(0), rows[1]);

    // The end holds: the ticks that follow neither resume nor restart it.
    bool leftTheEnd = false;
    QObject::disconnect(&watch, nullptr, nullptr, nullptr);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (gPlayState != PlayEnded || gMediaPath != rows[1]) leftTheEnd = true;
    });
    QTimer::singleShot(1200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(leftTheEnd);
    EXPECT_EQ(form.LabPlayInfo.Caption(), "结束播放 clip.mp4");
}

}  // namespace
}  // namespace tolvanix
