// The play-list panel: moving and renumbering rows, drops, the path tool
// tip, the highlight tracking, folding and unfolding, the list menu's
// additions and removals, and the two play modes.
#include <QListWidget>

#include "core/open_road.h"

#include "mainwindow/play_list_menu.h"
#include "platform/win/win.h"
#include "play_list_fixture.h"

namespace tolvanix {
namespace {

// Fixture for the panel tests; rows are compared by bare file name, so the expected values do not
// depend on the temporary folder's path.
class PlayList : public test::PlayListFixture {
  protected:
    // Rows a, b, c (or as many as given) of files that exist.
    QStringList Abc(const QStringList& names = {"a.mp3", "b.mp3", "c.mp3"}) {
        // Media creates each file (content "x") if it is missing, so every row names a file that
        // exists; Fill then appends the paths in the given order.
        QStringList paths;
        for (const QString& n : names) paths << Media(n);
        Fill(paths);
        return paths;
    }
    // Reduces the full-path list to file names, so a case can be written as {"a.mp3", ...} and
    // still check that the paths moved with their rows.
    QStringList Names() const {
        QStringList names;
        for (const QString& p : Paths()) names << GetFileName(p);
        return names;
    }
};

// Up and Down swap the selected row with its neighbour in both lists. The case table also checks
// that the ends, and no selection at all, leave the order untouched.
TEST_F(PlayList, MovesKeepTextsPathsAndMarksTogether) {
    struct Case {
        const char* what;
        int selected;
        bool up;
        QStringList names;  // afterwards
        int selectedAfter;
    };
    // Worked case "c up": with row 2 selected, c and b trade places to give a, c, b, and the
    // selection follows c to row 1.
    const Case cases[] = {
        {"c up", 2, true, {"a.mp3", "c.mp3", "b.mp3"}, 1},
        {"a down", 0, false, {"b.mp3", "a.mp3", "c.mp3"}, 1},
        {"first up", 0, true, {"a.mp3", "b.mp3", "c.mp3"}, 0},
        {"last down", 2, false, {"a.mp3", "b.mp3", "c.mp3"}, 2},
        {"none selected up", -1, true, {"a.mp3", "b.mp3", "c.mp3"}, -1},
        {"none selected down", -1, false, {"a.mp3", "b.mp3", "c.mp3"}, -1},
    };
    // Each case starts again from a, b, c. Both lists are cleared together because ListJustFile
    // holds the numbered texts and ListFullFile the paths at the same indices.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form_->ListJustFile.Clear();
        form_->ListFullFile.Clear();
        Abc();
        // Item data 1 marks b as the playing row, so the check below proves that the mark travels
        // with b and does not stay at index 1.
        form_->ListJustFile.SetItemData(1, 1);  // b is the playing row
        form_->ListJustFile.SetListIndex(c.selected);
        (c.up ? form_->CommListUp : form_->CommListDn).PerformClick();
        EXPECT_EQ(Names(), c.names);
        for (int r = 0; r < 3; ++r) {
            // After a move the texts are renumbered by position, so "N. " always matches the row's
            // index plus one.
            EXPECT_EQ(Rows().at(r), QString::number(r + 1) + ". " + c.names.at(r));
            EXPECT_EQ(Marks().at(r), c.names.at(r) == "b.mp3" ? 1 : 0) << "the mark stays with b";
        }
        EXPECT_EQ(Selected(), c.selectedAfter);
    }
}

// Renumbering ignores the old numbers: "7. a.mp3" at index 0 becomes "1. a.mp3". The text after
// the number is kept and the selection does not change.
TEST_F(PlayList, ReorderNumbersFromOneAndKeepsTheSelection) {
    Abc();
    form_->ListJustFile.SetList(0, "7. a.mp3");
    form_->ListJustFile.SetList(2, "12. c.mp3");
    form_->ListJustFile.SetListIndex(1);
    form_->PlayListReorder();
    EXPECT_EQ(Rows(), (QStringList{"1. a.mp3", "2. b.mp3", "3. c.mp3"}));
    EXPECT_EQ(Selected(), 1);
}

// Fourteen rows in a six-row view. Marking rows 0, 7, 11, 13 and then 6 makes the view scroll
// down, reach the last row and scroll back up.
TEST_F(PlayList, SixRowsShowAndThePlayingRowIsPagedIntoView) {
    form_->Show();
    form_->TogglePlayListPanel();
    QStringList names;
    for (int i = 0; i < 14; ++i) names << QString("%1.mp3").arg(i);
    Abc(names);
    QListWidget* list = form_->ListJustFile.list();
    const int height = list->viewport()->height();
    for (int row : {0, 7, 11, 13, 6}) {
        SCOPED_TRACE(row);
        MarkPlayListItem(row);
        // Lets the scroll and layout settle before the item rectangles are measured.
        QCoreApplication::processEvents();
        const QRect r = list->visualItemRect(list->item(row));
        EXPECT_GE(r.top(), 0);
        EXPECT_LE(r.bottom(), height - 1) << "the marked row is seen whole";
        // Whatever the top row is, six rows from it fit inside the viewport. For row 13 the top
        // can be at most 8, so top + 5 is still a real row.
        const int top = form_->ListJustFile.TopIndex();
        EXPECT_LE(list->visualItemRect(list->item(top + 5)).bottom(), height - 1) << "six rows show";
    }
}

// A drop keeps only playable, non-DVD names that neither the list nor the same drop already holds,
// and adds them in drop order.
TEST_F(PlayList, DropsAppendPlayableFilesOnceAndAlwaysFinish) {
    const QString a = Media("a.mp3");
    Fill({a});
    // A dropped file is judged by its extension here, not by whether it exists, unlike a line read
    // from a list file.
    const QString b = dir_.filePath("B.AVI");  // need not exist
    const platform::Hdrop drop = platform::MakeDrop({
        b,
        dir_.filePath("notes.txt"),     // not playable
        dir_.filePath("VIDEO_TS.IFO"),  // DVD entries never
        a,                              // in the list already
        dir_.filePath("c.swf"),
        b,  // twice in one drop
    });
    form_->DropListFiles(drop);
    EXPECT_EQ(Paths(), (QStringList{a, b, dir_.filePath("c.swf")}));
    EXPECT_EQ(Rows(), (QStringList{"1. a.mp3", "2. B.AVI", "3. c.swf"}));
    // The last row added is selected.
    EXPECT_EQ(Selected(), 2);
    // No drop handle is left open after the drop is handled.
    EXPECT_EQ(platform::OpenDropCount(), 0);
    EXPECT_EQ(gListPlay, ListModeSingle);
}

// The tool tip shows the full path of the row under the pointer, or the panel's caption when the
// pointer is below the last row.
TEST_F(PlayList, TheToolTipNamesTheRowUnderThePointer) {
    form_->Show();
    const QStringList paths = Abc();
    QListWidget* list = form_->ListJustFile.list();
    const QRect second = list->visualItemRect(list->item(1));
    // The mouse events take coordinates in twips; the test converts pixels at 15 twips per pixel.
    constexpr float kTwips = 15;
    form_->ListJustFile.onMouseMove(0, 0, (second.left() + 3) * kTwips, (second.top() + 2) * kTwips);
    EXPECT_EQ(form_->ListJustFile.ToolTipText(), paths.at(1));
    const QRect last = list->visualItemRect(list->item(2));
    form_->ListJustFile.onMouseMove(0, 0, 3 * kTwips, (last.bottom() + 6) * kTwips);
    EXPECT_EQ(form_->ListJustFile.ToolTipText(), QStringLiteral("播放列表"));
    // A pointer move over the list also stops this timer, which the test enabled just before.
    form_->TimerHidekFormButtonLine.SetEnabled(true);
    form_->ListJustFile.onMouseMove(0, 0, 3 * kTwips, 2 * kTwips);
    EXPECT_EQ(form_->ListJustFile.ToolTipText(), paths.at(0));
    EXPECT_FALSE(form_->TimerHidekFormButtonLine.Enabled());
}

// A key down starts tracking the highlight only for the keys the table marks true; the matching
// key up always ends it.
TEST_F(PlayList, NavigationKeysAndTheLeftButtonTrackTheHighlight) {
    struct Case {
        std::int16_t key, shift;
        bool tracks;
    };
    const Case cases[] = {
        {33, 0, true},  {40, 1, true},   {36, 2, true},  {38, 4, true},   // paging, ends, arrows: any shift
        {48, 0, true},  {57, 0, true},   {96, 0, true},  {105, 0, true},  // digits without shift
        {53, 1, false}, {100, 2, false}, {50, 4, false},                  // digits with a shift key
        {32, 0, false}, {41, 0, false},  {65, 0, false}, {13, 0, false},
    };
    for (const Case& c : cases) {
        // Reset before each case, so every check reads only the effect of its own key down.
        gListTracking = kFalse;
        std::int16_t key = c.key;
        form_->ListJustFile.onKeyDown(key, c.shift);
        EXPECT_EQ(gListTracking, c.tracks ? kTrue : kFalse) << c.key << "/" << c.shift;
        form_->ListJustFile.onKeyUp(key, c.shift);
        EXPECT_EQ(gListTracking, kFalse);
    }
    // Only the left button starts tracking; a right click leaves it off.
    form_->ListJustFile.onMouseDown(platform::forms::vbRightButton, 0, 0, 0);
    EXPECT_EQ(gListTracking, kFalse);
    form_->ListJustFile.onMouseDown(platform::forms::vbLeftButton, 0, 0, 0);
    EXPECT_EQ(gListTracking, kTrue);
    form_->ListJustFile.onMouseUp(platform::forms::vbLeftButton, 0, 0, 0);
    EXPECT_EQ(gListTracking, kFalse);
}

// Toggling switches the window between the full and compact heights and keeps the main window
// active; the close label also folds the panel.
TEST_F(PlayList, ThePanelUnfoldsBelowTheStripAndFoldsAway) {
    form_->Show();
    Abc();
    form_->TogglePlayListPanel();
    EXPECT_EQ(gListPanelShown, 1);
    EXPECT_EQ(form_->Height(), kFullHeight);
    EXPECT_EQ(platform::GetActiveWindow(), form_->hWnd());
    form_->TogglePlayListPanel();
    EXPECT_EQ(gListPanelShown, 0);
    EXPECT_EQ(form_->Height(), kCompactHeight);

    form_->TogglePlayListPanel();
    form_->LabListClose.onClick();
    EXPECT_EQ(gListPanelShown, 0);
    EXPECT_EQ(form_->Height(), kCompactHeight);
    EXPECT_EQ(Paths().size(), 3) << "folded, the panel keeps its rows";

    // A minimised window comes back first.
    form_->SetWindowState(platform::forms::vbMinimized);
    form_->TogglePlayListPanel();
    EXPECT_EQ(gListPanelShown, 1);
    EXPECT_FALSE(platform::IsIconic(form_->hWnd()));
}

// --- the list menu ------------------------------------------------------------------

TEST_F(PlayList, TheMenuHostsItsItemsOnTheAboutBox) {
    // The list's pop-up menu is owned by the about box form, which is never shown; the menu items
    // work without it.
    BForm& about = *bForm;
    EXPECT_FALSE(about.Visible());
    std::vector<QString> captions;
    // Separators appear in the caption list as "-".
    for (const platform::forms::Menu* item : about.ListMenu.Items()) captions.push_back(item->Caption());
    EXPECT_EQ(captions,
              (std::vector<QString>{QStringLiteral("插入(&I)..."), QStringLiteral("添加(&A)..."), "-",
                                    QStringLiteral("删除(&R)"), "-", QStringLiteral("清空(&E)")}));
    Abc();
    form_->ListJustFile.SetListIndex(1);
    about.ListRemove.PerformClick();
    EXPECT_EQ(Names(), (QStringList{"a.mp3", "c.mp3"}));
    about.ListEmpty.PerformClick();
    EXPECT_TRUE(Paths().isEmpty());
}

TEST_F(PlayList, AppendingTakesChosenFilesInOrderOnce) {
    const QString b = Media("b.mp3");
    Fill({b});
    Media("a.mp3");
    Media("c.avi");
    Media("d.mp4");
    // Names in the folder's order, so the answer is the same whether the
    // dialog has listed the folder yet or not.
    Answer(Typed({"a.mp3", "b.mp3", "c.avi", "d.mp4"}));
    // The trailing slash follows the form of gLastOpenDir; the dialog reports the folder without
    // it.
    gLastOpenDir = dir_.path() + "/";
    AddFilesToPlayList(kAddAppend);
    EXPECT_EQ(seen_.title, QStringLiteral("添加媒体文件"));
    EXPECT_EQ(seen_.openDialogKind, DialogAppend);
    EXPECT_EQ(seen_.okCaption, QStringLiteral("添加(&A)"));
    EXPECT_EQ(seen_.folder, dir_.path());
    EXPECT_TRUE(seen_.multiSelect);
    EXPECT_FALSE(seen_.mainEnabled);
    // Sixteen filters, and the combined media filter is selected first.
    ASSERT_EQ(seen_.filters.size(), 16);
    EXPECT_TRUE(seen_.filters.at(0).startsWith(QStringLiteral("媒体文件 (*.CDA *.MID")));
    EXPECT_EQ(seen_.filter, seen_.filters.at(0));
    EXPECT_EQ(seen_.filters.at(1), QStringLiteral("CDA 文件 (*.CDA)"));
    EXPECT_EQ(seen_.filters.at(13), QStringLiteral("Real文件 (*.RM *.RMVB)"));
    EXPECT_EQ(seen_.filters.at(15), QStringLiteral("SWF 文件 (*.SWF)"));
    // b was already listed and is skipped; the other choices follow in the order typed, and the
    // last one is selected.
    EXPECT_EQ(Names(), (QStringList{"b.mp3", "a.mp3", "c.avi", "d.mp4"}));
    EXPECT_EQ(Rows().at(3), "4. d.mp4");
    EXPECT_EQ(Selected(), 3);
    // After the dialog closes, the dialog kind returns to DialogOpen, the common dialog handle is
    // cleared and the main window is enabled again.
    EXPECT_EQ(gOpenDialogKind, DialogOpen);
    EXPECT_EQ(gCommonDialogWnd, 0);
    EXPECT_TRUE(form_->Enabled());
    EXPECT_EQ(gListPlay, ListModeSingle);

    // A file of no playable type, chosen by its name, is taken too.
    const QString notes = Media("notes.txt");
    // A full path typed in the name box chooses one file, whatever its type.
    Answer(notes);
    AddFilesToPlayList(kAddAppend);
    EXPECT_EQ(Paths().last(), notes);
}

TEST_F(PlayList, InsertingPutsTheChoiceBeforeTheSelectedRow) {
    struct Case {
        const char* what;
        QStringList rows;
        int selected;
        QStringList names;
        int selectedAfter;
    };
    // With b selected, x and y go in at index 1 and the last inserted row (2) is selected. With no
    // selection they go to the top.
    const Case cases[] = {
        {"b selected", {"a.mp3", "b.mp3", "c.mp3"}, 1, {"a.mp3", "x.mp3", "y.mp3", "b.mp3", "c.mp3"}, 2},
        {"none selected", {"a.mp3", "b.mp3"}, -1, {"x.mp3", "y.mp3", "a.mp3", "b.mp3"}, 1},
        {"empty list", {}, -1, {"x.mp3", "y.mp3"}, 1},
    };
    Media("x.mp3");
    Media("y.mp3");
    gLastOpenDir = dir_.path() + "/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form_->ListJustFile.Clear();
        form_->ListFullFile.Clear();
        Abc(c.rows);
        // The last old row is marked, so the check below shows the mark moving down with its row
        // as the new rows push it along.
        if (!c.rows.isEmpty()) form_->ListJustFile.SetItemData(c.rows.size() - 1, 1);
        form_->ListJustFile.SetListIndex(c.selected);
        Answer(Typed({"x.mp3", "y.mp3"}));
        AddFilesToPlayList(kAddInsert);
        EXPECT_EQ(seen_.title, QStringLiteral("插入媒体文件"));
        EXPECT_EQ(seen_.openDialogKind, DialogInsert);
        EXPECT_EQ(seen_.okCaption, QStringLiteral("插入(&S)"));
        EXPECT_EQ(Names(), c.names);
        for (int r = 0; r < c.names.size(); ++r) {
            EXPECT_EQ(Rows().at(r), QString::number(r + 1) + ". " + c.names.at(r));
            // Only the last old row was marked; inserted rows carry none.
            const bool marked = !c.rows.isEmpty() && c.names.at(r) == c.rows.last();
            EXPECT_EQ(Marks().at(r), marked ? 1 : 0) << r;
        }
        EXPECT_EQ(Selected(), c.selectedAfter);
    }
}

// Each add dialog opens in the folder of the previous accepted choice, stored in gLastOpenDir with
// a trailing slash.
TEST_F(PlayList, TheAddDialogStartsWhereTheLastChoiceWasMade) {
    QDir(dir_.path()).mkdir("one");
    QDir(dir_.path()).mkdir("many");
    const QString one = Media("one/a.mp3");
    Media("many/b.mp3");
    Media("many/c.mp3");

    // A remembered folder that does not exist makes the dialog open in the program's folder.
    gLastOpenDir = dir_.filePath("no such folder/");
    Answer(one);
    AddFilesToPlayList(kAddAppend);
    EXPECT_EQ(seen_.folder, QDir(gAppDir).absolutePath()) << "a missing folder falls back to the program's";
    EXPECT_EQ(gLastOpenDir, dir_.filePath("one/"));

    Answer(dir_.filePath("many/b.mp3"));
    AddFilesToPlayList(kAddAppend);
    EXPECT_EQ(seen_.folder, dir_.filePath("one"));
    // Two files chosen at once from "many": b is already listed and is not added twice, and the
    // folder is still remembered.
    Answer(Typed({"b.mp3", "c.mp3"}));  // b is in the list already
    AddFilesToPlayList(kAddAppend);
    EXPECT_EQ(gLastOpenDir, dir_.filePath("many/"));
    EXPECT_EQ(Names(), (QStringList{"a.mp3", "b.mp3", "c.mp3"}));

    // An empty answer cancels the dialog.
    Answer({});
    AddFilesToPlayList(kAddAppend);
    EXPECT_TRUE(seen_.shown);
    EXPECT_EQ(seen_.folder, dir_.filePath("many"));
    EXPECT_EQ(gLastOpenDir, dir_.filePath("many/")) << "a cancelled dialog leaves the folder";
    EXPECT_EQ(Paths().size(), 3);
    EXPECT_TRUE(form_->Enabled());
}

// Removing selects the row that moves into the removed row's place, or the row before it when the
// last row was removed.
TEST_F(PlayList, RemovingSelectsTheRowThatTakesItsPlace) {
    Abc();
    form_->ListJustFile.SetListIndex(1);
    RemovePlayListItem();
    EXPECT_EQ(Rows(), (QStringList{"1. a.mp3", "2. c.mp3"}));
    EXPECT_EQ(Selected(), 1);
    RemovePlayListItem();
    EXPECT_EQ(Rows(), QStringList{"1. a.mp3"});
    EXPECT_EQ(Selected(), 0) << "the last row gone, the one before it";
    form_->ListJustFile.SetListIndex(-1);
    RemovePlayListItem();
    EXPECT_EQ(Paths().size(), 1) << "nothing selected, nothing removed";
    form_->ListJustFile.SetListIndex(0);
    RemovePlayListItem();
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(Selected(), -1);
    // Removing from an empty list and then clearing it must both do nothing.
    RemovePlayListItem();  // an empty list: nothing happens
    ClearPlayList();
    EXPECT_TRUE(Paths().isEmpty());
}

}  // namespace
}  // namespace tolvanix
