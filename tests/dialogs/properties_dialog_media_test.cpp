// The properties dialog over a file playing on the real engine: the graph's
// real elements by their long names, their negotiated media types and their
// peers across the bins.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "dialogs/properties_dialog.h"
#include "mainwindow/main_form.h"
#include "platform/registry/registry_store.h"
#include "support/test_env.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

TEST(PropertiesDialogMedia, APlayingClipShowsItsElementsTypesAndPeers) {
    vForm.Unload();
    kForm.Unload();
    platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
    (void)*kForm;
    gVideoHide = 1;
    OpenMediaFile(test::FixturePath("clip.mp4"));
    ASSERT_EQ(gOpenMode, OpenSeekable);

    AForm& form = *aForm;
    const QStringList filters = form.ListUseFilter.items();
    for (const char* name : {"File Source", "QuickTime demuxer", "Fake Sink"})
        EXPECT_TRUE(filters.contains(name)) << name << " in " << filters.join(", ").toStdString();

    // The demuxer's video pin: its encoded type and the element it feeds.
    const int demuxer = static_cast<int>(filters.indexOf("QuickTime demuxer"));
    ASSERT_GE(demuxer, 0);
    form.ListUseFilter.SetListIndex(demuxer);
    QString video;
    for (int i = 0; i < form.ListUsePin.ListCount(); ++i) {
        form.ListUsePin.SetListIndex(i);
        if (form.TextUsePinInfo.Text().contains("MajorType： video")) video = form.TextUsePinInfo.Text();
    }
    const QStringList lines = video.split("\r\n");
    ASSERT_EQ(lines.size(), 9) << video.toStdString();
    EXPECT_EQ(lines[1], "Direction： Output");
    EXPECT_TRUE(lines[5].startsWith(" SubType ： x-h264")) << lines[5].toStdString();
    EXPECT_TRUE(lines[8].startsWith("Connected： ")) << lines[8].toStdString();
    const QString peer = lines[8].mid(QString("Connected： ").size()).section(u'（', 0, 0);
    EXPECT_TRUE(filters.contains(peer)) << peer.toStdString() << " is an element of the list";

    aForm.Unload();
    CloseMediaAndVideo(CloseIdle);
    vForm.Unload();
    kForm.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace tolvanix
