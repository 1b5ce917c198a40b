// The properties dialog aForm: the file's texts, the inspected graph's
// filters and pins, the pin information, the unfolding with its inventory,
// the tool tip of the filter list, and what the dialog lets go when it
// closes. On the simulated engine, and once on the real one.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/simulated_player.h"
#include "dialogs/filter_inventory.h"
#include "dialogs/properties_dialog.h"
#include "platform/media/gst_registry_view.h"
#include "platform/registry/registry_reader.h"
#include "platform/registry/registry_store.h"
#include "platform/win/window_proc.h"
#include "videowindow/segment_preview.h"

namespace tolvanix {
namespace {

using platform::RegHive;
using platform::RegValue;

// An inventory of registered filters written by the test, with a count of
// how often the dialog opened it.
class TestInventory {
  public:
    TestInventory() {
        // Each time the dialog opens the filter registry, it is handed a reader over this test's
        // own store, and the count of openings grows by one.
        SetFilterRegistryOpener([this] {
            ++opened;
            std::vector<std::shared_ptr<platform::RegistrySource>> sources{
                std::make_shared<platform::StoreRegistrySource>(store)};
            return std::make_unique<platform::RegistryReader>(std::move(sources));
        });
    }
    // The opener captures this object, so it is cleared before the object goes.
    ~TestInventory() { SetFilterRegistryOpener(nullptr); }

    // A filter of one category, with its server file ("" for none).
    void Filter(const QString& id, const QString& name, const QString& file) {
        const QString categories = QString::fromLatin1(platform::kFilterCategoriesKey);
        const auto text = [this](const QString& key, const QString& value, const QString& data) {
            ASSERT_TRUE(store.SetValue(RegHive::ClassesRoot, key, value, RegValue::FromString(data)));
        };
        text(categories + "\\cat", "CLSID", "{CAT}");
        text(categories + "\\cat", "FriendlyName", "Category");
        const QString key = "CLSID\\{CAT}\\Instance\\" + id;
        ASSERT_TRUE(store.SetValue(RegHive::ClassesRoot, key, "FilterData",
                                   RegValue::FromBinary(QByteArray("\x00\x00\x20\x00", 4))));
        text(key, "CLSID", id);
        text(key, "FriendlyName", name);
        if (!file.isEmpty()) text("CLSID\\" + id + "\\InprocServer32", "", file);
    }

    // temp is declared before store, so the directory exists before the store is built on a path
    // inside it.
    QTemporaryDir temp;
    platform::RegistryStore store{temp.filePath("registry")};
    int opened = 0;
};

class PropertiesDialog : public test::SimulatedPlayer {
  protected:
    void TearDown() override {
        Close();
        CloseMediaAndVideo(CloseIdle);
        SimulatedPlayer::TearDown();
    }
    // Deferred deletions are flushed so the next Open finds no half-deleted dialog.
    static void Close() {
        aForm.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Open closes first, so every opening runs Load afresh.
    static AForm& Open() {
        Close();
        return *aForm;
    }
    static QStringList Lines(const QString& text) { return text.split("\r\n"); }
    // Selects the filter row of that name, as a click does.
    static void SelectFilter(AForm& form, const QString& name) {
        const int row = static_cast<int>(form.ListUseFilter.items().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString() << " in "
                          << form.ListUseFilter.items().join(", ").toStdString();
        form.ListUseFilter.SetListIndex(row);
    }
    static void SelectPin(AForm& form, const QString& name) {
        const int row = static_cast<int>(form.ListUsePin.items().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        form.ListUsePin.SetListIndex(row);
    }
    QString Play(const QString& name, platform::SimulatedFile file = {}) {
        const QString path = AddFile(name, file);
        OpenMediaFile(path);
        EXPECT_EQ(gOpenMode, OpenSeekable);
        return path;
    }
};

TEST(PropertiesLength, MinutesAndSecondsAsPlainNumbers) {
    // Spaces are trimmed and leading zeros dropped, so " 7 : 09" shows as 7 minutes 9 seconds.
    const std::pair<const char*, const char*> cases[] = {
        {"0:00", "0分0秒"}, {"3:05", "3分5秒"}, {"125:40", "125分40秒"}, {" 7 : 09", "7分9秒"}};
    for (const auto& [time, shown] : cases) EXPECT_EQ(LengthText(time), QString::fromUtf8(shown)) << time;
}

TEST_F(PropertiesDialog, OpensFoldedWithTheFileTextsAndTheFirstFiltersPins) {
    platform::SimulatedFile clip;
    clip.duration = 185.0;
    const QString path = Play("clip.mp4", clip);
    TestInventory inventory;
    AForm& form = Open();

    EXPECT_EQ(form.Caption(), "属性");
    EXPECT_EQ(form.Text1.Text(), "clip.mp4");
    // Text2 holds the file's directory with a trailing slash, and Text3 holds its extension in
    // capitals.
    EXPECT_EQ(form.Text2.Text(), dir_.path() + "/");
    EXPECT_EQ(form.Text3.Text(), "MP4");
    // 185 s is 3 minutes 5 seconds.
    EXPECT_EQ(form.Text4.Text(), "3分5秒");
    EXPECT_EQ(form.Comm3.Caption(), QString::fromUtf16(kFoldedCaption));
    EXPECT_TRUE(form.Comm3.Default());
    EXPECT_TRUE(form.Comm2.Cancel());
    EXPECT_TRUE(form.Comm3.Enabled());
    EXPECT_TRUE(form.ListUseFilter.Enabled());

    // The graph's filters, in its order; the first one selected with its
    // pins and its first pin's information, but no inventory yet.
    QStringList names;
    // The expected list is the graph's elements in its own order, with "?" standing for an element
    // that has no name.
    for (const auto& f : gMediaControl->ElementCollection().value_or({})) names << f->Name().value_or("?");
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(form.ListUseFilter.items(), names);
    EXPECT_EQ(form.ListUseFilter.ListIndex(), 0);
    EXPECT_GT(form.ListUsePin.ListCount(), 0);
    EXPECT_EQ(form.ListUsePin.ListIndex(), 0);
    EXPECT_TRUE(form.TextUsePinInfo.Text().startsWith("一、引脚功能\r\nDirection： "))
        << form.TextUsePinInfo.Text().toStdString();
    EXPECT_EQ(form.TextFilterInfo.Text(), "");
    EXPECT_EQ(inventory.opened, 0) << "the inventory waits for the first unfolding";
    // Every text box has the dialogs' box procedure.
    EXPECT_EQ(form.SubclassedBoxes().size(), 6u);
}

TEST_F(PropertiesDialog, UnfoldingBuildsTheInventoryOncePerOpening) {
    Play("clip.mp4");
    TestInventory inventory;
    // The inventory's only filter carries the name of a graph element, so the unfolded text finds
    // its class and file through that name.
    inventory.Filter("{VR-1}", "Video Renderer", "/usr/lib/gstreamer-1.0/libvideo.so");
    AForm& form = Open();
    SelectFilter(form, "Video Renderer");
    // While the dialog is folded the class text stays empty, even for a filter the inventory
    // holds.
    EXPECT_EQ(form.TextFilterInfo.Text(), "");

    form.Comm3.PerformClick();
    EXPECT_EQ(form.Comm3.Caption(), QString::fromUtf16(kUnfoldedCaption));
    EXPECT_FLOAT_EQ(form.Height(), kUnfoldedHeight);
    EXPECT_EQ(form.TextFilterInfo.Text(),
              "ClassID ： {VR-1}\r\n\r\nFromFile： /usr/lib/gstreamer-1.0/libvideo.so");
    // The name and file lists move together, so one index selects both.
    EXPECT_EQ(form.ListRegistFilterName.ListIndex(), form.ListRegistFilterFile.ListIndex());

    form.Comm3.PerformClick();  // folds
    EXPECT_EQ(form.Comm3.Caption(), QString::fromUtf16(kFoldedCaption));
    EXPECT_FLOAT_EQ(form.Height(), kFoldedHeight);
    form.Comm3.PerformClick();  // unfolds again, from what was built
    // Folding and unfolding again reuses what the first unfolding built, so the registry was
    // opened only once.
    EXPECT_EQ(inventory.opened, 1);
    EXPECT_EQ(form.ListRegistFilterName.ListCount(), 1);

    // A filter the inventory does not hold: no class text, its pins still listed.
    SelectFilter(form, form.ListUseFilter.List(0));
    EXPECT_EQ(form.TextFilterInfo.Text(), "");
    EXPECT_GT(form.ListUsePin.ListCount(), 0);

    // The next opening builds it anew on its own first unfolding.
    AForm& again = Open();
    // A new opening starts with nothing built, and its own first unfolding opens the registry
    // again.
    EXPECT_EQ(again.InventoryBuilt(), 0);
    EXPECT_EQ(again.ListRegistFilterName.ListCount(), 0);
    again.Comm3.PerformClick();
    EXPECT_EQ(inventory.opened, 2);
}

TEST_F(PropertiesDialog, PinInformationOfConnectedAndFreePins) {
    struct Case {
        const char* what;
        bool linkTypeFails;
        const char* filter;
        const char* pin;
        QStringList lines;
    };
    // Each case opens its own file, named by the case's index. The third case makes the link's
    // type query fail, and the pin's click empties the box rather than leaving part of a text.
    const Case cases[] = {
        {"an output into the renderer: nine lines",
         false,
         "Video Decoder",
         "Out",
         {"一、引脚功能", "Direction： Output", "", "二、媒体类型", "MajorType： video", " SubType ： x-raw",
          "", "三、连接位置", "Connected： Video Renderer（Input）"}},
        {"an input from the decoder",
         false,
         "Video Renderer",
         "Input",
         {"一、引脚功能", "Direction： Input", "", "二、媒体类型", "MajorType： video", " SubType ： x-raw",
          "", "三、连接位置", "Connected： Video Decoder（Out）"}},
        {"a link whose type cannot be asked for: the box keeps what it held",
         true,
         "Video Decoder",
         "Out",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SimulatedFile file;
        file.linkTypeFails = c.linkTypeFails;
        Play(QString("clip%1.mp4").arg(&c - cases), file);
        AForm& form = Open();
        SelectFilter(form, c.filter);
        SelectPin(form, c.pin);
        if (c.lines.isEmpty())
            EXPECT_EQ(form.TextUsePinInfo.Text(), QString()) << "emptied by the pin's click, no half text";
        else
            EXPECT_EQ(Lines(form.TextUsePinInfo.Text()), c.lines);
        Close();
    }
}

TEST_F(PropertiesDialog, AFreePinShowsNothingWhenItsPeerCannotBeAskedAndTheHeadingsWhenItHasNone) {
    for (bool noPin : {false, true}) {
        SCOPED_TRACE(noPin ? "the query answers no pin" : "the query fails");
        platform::SimulatedFile file;
        file.freePinsAnswerNoPin = noPin;
        Play(QString("free%1.mp4").arg(noPin), file);
        // A graph that holds only the file's source: its stream pins are free.
        auto bare = media_->NewGraph();
        auto source = bare->AddSourceFilter(gMediaPath);
        ASSERT_TRUE(source.ok());
        const auto pins = (*source)->Pins().value_or({});
        ASSERT_FALSE(pins.empty());
        const platform::FilgraphPtr playing = gMediaControl;
        gMediaControl = bare;
        AForm& form = Open();
        SelectFilter(form, (*source)->Name().value_or(""));
        SelectPin(form, pins.front()->Name().value_or(""));
        // A peer query that answers no pin gives the six heading lines; a failing query leaves the
        // box empty.
        if (noPin)
            EXPECT_EQ(
                Lines(form.TextUsePinInfo.Text()),
                QStringList({"一、引脚功能", "Direction： Output", "", "二、媒体类型", "", "三、连接位置"}));
        else
            EXPECT_EQ(form.TextUsePinInfo.Text(), "");
        Close();
        gMediaControl = playing;
    }
}

TEST_F(PropertiesDialog, WithoutAGraphTheListAndTheUnfoldingAreOff) {
    // A failed open leaves the file's texts to show and no graph.
    platform::SimulatedFile broken;
    broken.openFails = true;
    const QString path = AddFile("broken.avi", broken);
    OpenMediaFile(path);
    // The failed open leaves no graph, so the filter list stays empty and disabled and unfolding
    // is off. The file's texts still show, with a length of 0.
    ASSERT_EQ(gOpenMode, OpenNone);
    AForm& form = Open();
    EXPECT_EQ(form.Text1.Text(), "broken.avi");
    EXPECT_EQ(form.Text3.Text(), "AVI");
    EXPECT_EQ(form.Text4.Text(), "0分0秒");
    EXPECT_EQ(form.ListUseFilter.ListCount(), 0);
    EXPECT_FALSE(form.ListUseFilter.Enabled());
    EXPECT_FALSE(form.Comm3.Enabled());
}

TEST_F(PropertiesDialog, InThePreviewTheSelectedScreensGraphIsInspected) {
    const QString path = Play("clip.mp4");
    auto screen = media_->NewGraph();
    ASSERT_EQ(screen->RenderFile(path), platform::HResult::Ok);
    const platform::FilgraphPtr savedScreen = gPreviewGraphs.at(3);
    // In the segment view the dialog inspects the preview graph of the current segment, not the
    // playing graph. All three globals are saved and restored.
    gPreviewGraphs.at(3) = screen;
    const std::int16_t savedSegment = gCurSegment;
    gCurSegment = 3;
    gViewMode = ViewSegments;
    AForm& form = Open();
    EXPECT_EQ(form.InspectedGraph(), screen);
    EXPECT_NE(form.InspectedGraph(), gMediaControl);
    Close();
    gViewMode = ViewNormal;
    gCurSegment = savedSegment;
    gPreviewGraphs.at(3) = savedScreen;
}

TEST_F(PropertiesDialog, TheSelectedFilterAndTheGraphAreLetGoWhenTheDialogCloses) {
    Play("clip.mp4");
    std::weak_ptr<platform::IFilterInfo> selected;
    {
        AForm& form = Open();
        ASSERT_TRUE(gSelectedFilter);
        // Only a weak reference is kept, so the test itself does not hold the filter alive.
        selected = gSelectedFilter;
        EXPECT_TRUE(form.InspectedGraph());
    }
    Close();
    // Closing the dialog clears the selected filter. Once the media is closed, no owner is left,
    // so the weak reference expires.
    EXPECT_FALSE(gSelectedFilter);
    CloseMediaAndVideo(CloseIdle);
    EXPECT_TRUE(selected.expired()) << "nothing of the released graph is kept";
}

TEST_F(PropertiesDialog, TheFilterListsTipNamesTheRowUnderThePointer) {
    Play("clip.mp4");
    AForm& form = Open();
    ASSERT_GT(form.ListUseFilter.ListCount(), 1);
    // The list is given a fixed size so the point below falls in its first row.
    form.ListUseFilter.widget()->resize(198, 74);
    form.ListUseFilter_MouseMove(15 * 5, 15 * 3);  // in the first row
    EXPECT_EQ(form.ListUseFilter.ToolTipText(), form.ListUseFilter.List(0));
    // With the list cleared there is no row under the point, so the tip falls back to a fixed
    // caption.
    form.ListUseFilter.Clear();
    form.ListUseFilter_MouseMove(15 * 5, 15 * 3);
    EXPECT_EQ(form.ListUseFilter.ToolTipText(), "当前滤镜");
}

}  // namespace
}  // namespace tolvanix
