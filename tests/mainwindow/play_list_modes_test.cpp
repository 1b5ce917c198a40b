// The two play modes of the list and starting its rows, over the simulated
// graph: a double click, the two option buttons, and what emptying or
// importing the list does to the mode.
#include "core/open_road.h"
#include "mainwindow/play_list_menu.h"
#include "platform/media/simulated_graph.h"
#include "play_list_fixture.h"

namespace tolvanix {
namespace {

// Rows of files that exist and that the simulated graph plays.
class PlayListModes : public test::PlayListFixture {
  protected:
    void SetUp() override {
        PlayListFixture::SetUp();
        for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) media_->AddFile(Media(n), {.duration = 5.0});
    }
    QStringList Abc() {
        const QStringList paths = {Media("a.mp3"), Media("b.mp3"), Media("c.mp3")};
        Fill(paths);
        return paths;
    }
    std::shared_ptr<platform::SimulatedMedia> media_ = platform::SimulatedMedia::Create();
    platform::ScopedFilgraphFactory twin_{media_->Factory()};
};

TEST_F(PlayListModes, ADoubleClickPlaysTheRowInListMode) {
    const QStringList paths = Abc();
    OpenMediaFile(paths.at(0));
    ASSERT_EQ(gMediaPath, paths.at(0));
    form_->ListJustFile.SetListIndex(2);
    form_->ListJustFile.onDblClick();
    EXPECT_EQ(gMediaPath, paths.at(2));
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Marks(), (std::vector<std::int32_t>{0, 0, 1}));
    EXPECT_EQ(gListPlay, ListModeList);
    EXPECT_TRUE(form_->Option2.Value());
    EXPECT_FALSE(form_->Option1.Value());
    EXPECT_EQ(form_->ListMyRecentFile.List(0), paths.at(2));

    // Single-file mode again: the file plays on, the marks go.
    form_->Option1.SetValue(true);
    EXPECT_EQ(gListPlay, ListModeSingle);
    EXPECT_EQ(gMediaPath, paths.at(2));
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Marks(), (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(PlayListModes, ListModeTakesThePlayingFileOrStartsARow) {
    // An empty list: the option falls back.
    form_->Option2.SetValue(true);
    EXPECT_EQ(gListPlay, ListModeSingle);
    EXPECT_TRUE(form_->Option1.Value());

    // The playing file is in the list: it becomes the current row, unrestarted.
    const QStringList paths = Abc();
    OpenMediaFile(paths.at(1));
    media_->AdvanceMs(1000);
    const int graphs = media_->GraphsMade();
    form_->Option2.SetValue(true);
    EXPECT_EQ(gListPlay, ListModeList);
    EXPECT_EQ(Marks(), (std::vector<std::int32_t>{0, 1, 0}));
    EXPECT_EQ(media_->GraphsMade(), graphs) << "not opened again";

    // Not in the list: the selected row starts.
    form_->Option1.SetValue(true);
    const QString other = Media("other.mp3");
    media_->AddFile(other, {});
    OpenMediaFile(other);
    form_->ListJustFile.SetListIndex(2);
    form_->Option2.SetValue(true);
    EXPECT_EQ(gMediaPath, paths.at(2));
    EXPECT_EQ(Marks(), (std::vector<std::int32_t>{0, 0, 1}));
    EXPECT_EQ(gListPlay, ListModeList);
}

TEST_F(PlayListModes, EmptyingOrImportingReturnsToSingleFileMode) {
    const QStringList paths = Abc();
    form_->ListJustFile.onDblClick();  // the last row added is selected
    ASSERT_EQ(gListPlay, ListModeList);
    ClearPlayList();
    EXPECT_EQ(gListPlay, ListModeSingle);
    EXPECT_EQ(gMediaPath, paths.at(2)) << "the media plays on";
    EXPECT_EQ(gPlayState, PlayPlaying);

    Fill({paths.at(0)});
    form_->ListJustFile.onDblClick();
    ASSERT_EQ(gListPlay, ListModeList);
    RemovePlayListItem();
    EXPECT_EQ(gListPlay, ListModeSingle);
    EXPECT_EQ(gPlayState, PlayPlaying);

    Fill(paths);
    form_->ListJustFile.onDblClick();
    test::Put(dir_.filePath("two.LST"), QFile::encodeName(paths.at(1) + "\r\n" + paths.at(0) + "\r\n"));
    Answer(dir_.filePath("two.LST"));
    form_->CommListLoad.PerformClick();
    EXPECT_EQ(Paths(), (QStringList{paths.at(1), paths.at(0)}));
    EXPECT_EQ(gListPlay, ListModeSingle);
    EXPECT_EQ(Marks(), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(gMediaPath, paths.at(2)) << "nothing starts";
}

}  // namespace
}  // namespace tolvanix
