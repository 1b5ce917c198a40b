// The properties dialog over a file playing on the real engine: the graph's
// real elements by their long names, their negotiated media types and their
// peers across the bins.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMap>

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
    // Both forms are unloaded and the settings deleted, so the main form loads fresh before the
    // file opens.
    vForm.Unload();
    kForm.Unload();
    platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
    (void)*kForm;
    gVideoHide = 1;
    // The file is opened on the real engine, so the element names below are the engine's own long
    // names.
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
    // A linked pin shows nine lines. The last reads "Connected： element（pin）" with a full-width
    // colon and parentheses, and the peer element is the text before the opening parenthesis.
    ASSERT_EQ(lines.size(), 9) << video.toStdString();
    EXPECT_EQ(lines[1], "Direction： Output");
    EXPECT_TRUE(lines[5].startsWith(" SubType ： x-h264")) << lines[5].toStdString();
    EXPECT_TRUE(lines[8].startsWith("Connected： ")) << lines[8].toStdString();
    const QString peer = lines[8].mid(QString("Connected： ").size()).section(u'（', 0, 0);
    EXPECT_TRUE(filters.contains(peer)) << peer.toStdString() << " is an element of the list";

    // Every pin of every element: a linked pin shows its nine lines and
    // names its peer, which names it back; the source feeds the graph and
    // every other element is fed.
    struct Pin {
        int lines = 0;
        QString peer;  // "filter（pin）"
        bool input = false;
    };
    // Each pin is keyed by its element and pin names, in the same form the peers are named.
    QMap<QString, Pin> pins;  // by "filter（pin）"
    // The element names are counted, so that pairs with a repeated element name can be skipped,
    // since their keys would be ambiguous.
    QMap<QString, int> named;
    for (const QString& f : filters) ++named[f];
    for (int f = 0; f < filters.size(); ++f) {
        form.ListUseFilter.SetListIndex(f);
        for (int p = 0; p < form.ListUsePin.ListCount(); ++p) {
            form.ListUsePin.SetListIndex(p);
            const QStringList text = form.TextUsePinInfo.Text().split("\r\n");
            Pin pin;
            pin.lines = static_cast<int>(text.size());
            pin.input = text.size() > 1 && text[1] == "Direction： Input";
            if (text.size() == 9) pin.peer = text[8].mid(QString("Connected： ").size());
            pins[filters[f] + "（" + form.ListUsePin.List(p) + "）"] = pin;
        }
    }
    for (auto it = pins.cbegin(); it != pins.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const Pin& pin = it.value();
        // Nine lines is a linked pin, six is a free pin with its headings only, and one is an
        // empty text.
        EXPECT_TRUE(pin.lines == 9 || pin.lines == 6 || pin.lines == 1) << pin.lines << " lines";
        if (pin.peer.isEmpty()) continue;
        const QString peerFilter = pin.peer.section(u'（', 0, 0);
        if (named.value(peerFilter) != 1 || named.value(it.key().section(u'（', 0, 0)) != 1) continue;
        ASSERT_TRUE(pins.contains(pin.peer)) << pin.peer.toStdString();
        EXPECT_EQ(pins[pin.peer].peer, it.key()) << "named back by its peer";
        // A link joins an input to an output, so the two ends must differ in direction.
        EXPECT_NE(pins[pin.peer].input, pin.input);
    }
    for (const QString& f : filters) {
        SCOPED_TRACE(f.toStdString());
        bool fed = false, feeds = false;
        for (auto it = pins.cbegin(); it != pins.cend(); ++it) {
            // Only linked pins of this element count; each one marks the element as fed or as
            // feeding.
            if (it.key().section(u'（', 0, 0) != f || it.value().peer.isEmpty()) continue;
            (it.value().input ? fed : feeds) = true;
        }
        if (f == "File Source")
            EXPECT_TRUE(feeds) << "the source's output is linked";
        else
            EXPECT_TRUE(fed) << "every other element is fed";
    }

    aForm.Unload();
    CloseMediaAndVideo(CloseIdle);
    vForm.Unload();
    kForm.Unload();
    // Deferred deletions are flushed so the unloaded forms' widgets are gone before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace tolvanix
