// Previous and next over the play list, the recent list and the disc lists.
#include <gtest/gtest.h>

#include "core/disc_recognition.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/prev_next.h"
#include "play_fixture.h"

namespace tolvanix {
namespace {

class PrevNext : public test::PlayFixture {
  protected:
    // The recent-files list, newest first: opening a, b and c in turn leaves c, b, a.
    QStringList Recent() const { return kForm->ListMyRecentFile.items(); }
};

// In list mode the commands step through the play list rows, wrapping at either end only when
// gLoopPlay is set. A step opens the row's file, names it in the info caption, sets that row's
// item data to 1, puts the file first in the recent list and keeps list mode.
TEST_F(PrevNext, WalkThePlayList) {
    const QString a = File("a.mp4", 60.0), b = File("b.mp4", 60.0), c = File("c.mp4", 60.0);
    const struct {
        bool next;
        bool loop;
        int from;
        int to;  // -1: nothing happens
    } rows[] = {
        {true, false, 0, 1},  {true, false, 2, -1},  {true, true, 2, 0},
        {false, false, 1, 0}, {false, false, 0, -1}, {false, true, 0, 2},
    };
    const QStringList rowsPaths{a, b, c};
    SetPlayList(rowsPaths);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << (r.next ? "next" : "previous") << " loop " << r.loop << " from " << r.from);
        OpenMediaFile(rowsPaths[r.from]);
        // The walk over the play list needs list mode; the history test, which leaves it unset,
        // walks the recent list instead.
        SetListPlayMode();
        gLoopPlay = r.loop ? 1 : 0;
        // A row where nothing happens must also build no new graph, so the count is taken before
        // the command.
        const int graphs = media_->GraphsMade();
        r.next ? PlayNext() : PlayPrevious();
        if (r.to < 0) {
            EXPECT_EQ(gMediaPath, rowsPaths[r.from]);
            EXPECT_EQ(media_->GraphsMade(), graphs);
            continue;
        }
        EXPECT_EQ(gMediaPath, rowsPaths[r.to]);
        EXPECT_EQ(Info(), "正在播放 " + GetFileName(rowsPaths[r.to]));
        EXPECT_EQ(kForm->ListJustFile.ItemData(r.to), 1);
        EXPECT_EQ(Recent().value(0), rowsPaths[r.to]);
        EXPECT_EQ(gListPlay, ListModeList);
    }
    gLoopPlay = 0;

    // A one-row list, or media outside the list: nothing.
    OpenMediaFile(a);
    SetListPlayMode();
    SetPlayList({a});
    PlayNext();
    PlayPrevious();
    EXPECT_EQ(gMediaPath, a);
    const QString other = File("other.mp4", 60.0);
    SetPlayList({a, b});
    OpenMediaFile(other);
    SetListPlayMode();
    PlayNext();
    PlayPrevious();
    EXPECT_EQ(gMediaPath, other);
}

// Outside list mode the commands walk the recent list: next moves to an older entry and previous
// to a newer one, and neither end wraps. Unlike an open, these steps keep the list's order, and
// list mode stays single.
TEST_F(PrevNext, WalkTheHistoryWithoutReorderingIt) {
    const QString a = File("a.mp4", 60.0), b = File("b.mp4", 60.0), c = File("c.mp4", 60.0);
    OpenMediaFile(a);
    OpenMediaFile(b);
    OpenMediaFile(c);
    const QStringList history{c, b, a};
    ASSERT_EQ(Recent(), history);

    PlayPrevious();  // c is the newest: nothing newer
    EXPECT_EQ(gMediaPath, c);
    PlayNext();
    EXPECT_EQ(gMediaPath, b);
    EXPECT_EQ(Info(), "正在播放 b.mp4");
    PlayNext();
    EXPECT_EQ(gMediaPath, a);
    PlayNext();  // the oldest: nothing older
    EXPECT_EQ(gMediaPath, a);
    PlayPrevious();
    EXPECT_EQ(gMediaPath, b);
    EXPECT_EQ(Recent(), history);
    EXPECT_EQ(gListPlay, ListModeSingle);

    // A file outside the history goes back to its newest entry either way.
    const QString odd = File("odd.xyz", 60.0);
    // The unchanged history below shows that a file opened this way is not added to the recent
    // list.
    OpenMediaFileAnyType(odd);
    ASSERT_EQ(gMediaPath, odd);
    PlayPrevious();
    EXPECT_EQ(gMediaPath, c);
    OpenMediaFileAnyType(odd);
    PlayNext();
    EXPECT_EQ(gMediaPath, c);
    EXPECT_EQ(Recent(), history);
}

// With nothing open and an empty recent list, both commands leave no media. Once the list has
// entries, either command starts its first row, here b, the entry added first.
TEST_F(PrevNext, NothingOpenStartsTheNewestRecentFile) {
    PlayNext();
    PlayPrevious();
    EXPECT_EQ(gMediaKind, MediaNone);

    const QString a = File("a.mp4", 60.0), b = File("b.mp4", 60.0);
    kForm->ListMyRecentFile.AddItem(b);
    kForm->ListMyRecentFile.AddItem(a);
    PlayPrevious();
    EXPECT_EQ(gMediaPath, b);
    EXPECT_EQ(Info(), "正在播放 b.mp4");
    // After a close, next starts that same row rather than stepping past it.
    CloseMediaCommand();
    PlayNext();
    EXPECT_EQ(gMediaPath, b);
}

// Disc indices run from 1 to the entry count. The path is gDiscRoot, then the folder part of
// gDiscFilePattern, then the entry, so index 2 gives /media/cdrom/MPEGAV/AVSEQ02.DAT. Ends wrap
// only with gLoopPlay set.
TEST_F(PrevNext, WalkTheDiscList) {
    // The disc's entries, as the disc open leaves them; the folder does not
    // exist, so each chosen entry is tried and fails under its own path.
    gMediaKind = MediaDisc;
    gDiscRoot = "/media/cdrom/";
    gDiscFilePattern = "MPEGAV/*.DAT";
    gDiscFileEntries = {"AVSEQ01.DAT", "AVSEQ02.DAT", "AVSEQ03.DAT"};
    gDiscFromMenuList = DiscListFiles;
    const struct {
        bool next;
        bool loop;
        std::int16_t from;
        std::int16_t to;  // the index afterwards
        const char* info;
    } rows[] = {
        {true, false, 1, 2, "AVSEQ02.DAT"}, {true, false, 3, 3, nullptr},
        {true, true, 3, 1, "AVSEQ01.DAT"},  {false, false, 1, 1, nullptr},
        {false, true, 1, 3, "AVSEQ03.DAT"}, {false, false, 3, 2, "AVSEQ02.DAT"},
    };
    for (const auto& r : rows) {
        // These are markers: a row where nothing happens must leave both the caption and
        // gMediaPath at "-".
        kForm->LabPlayInfo.SetCaption("-");
        gMediaPath = "-";
        gDiscFileIndex = r.from;
        gLoopPlay = r.loop ? 1 : 0;
        r.next ? PlayNext() : PlayPrevious();
        EXPECT_EQ(gDiscFileIndex, r.to) << r.next << r.loop << r.from;
        EXPECT_EQ(gMediaKind, MediaDisc);
        EXPECT_EQ(gMediaPath, r.info ? "/media/cdrom/MPEGAV/" + QString(r.info) : QString("-"))
            << r.next << r.loop << r.from;
        EXPECT_EQ(Info(), r.info ? "无法播放 " + QString(r.info) : QString("-"))
            << r.next << r.loop << r.from;
    }
    // The menu list is not the current one; a single entry never moves.
    EXPECT_EQ(gDiscMenuFileIndex, 1);
    gDiscFileEntries = {"AVSEQ01.DAT"};
    gDiscFileIndex = 1;
    gLoopPlay = 1;
    PlayNext();
    EXPECT_EQ(gDiscFileIndex, 1);

    // The disc globals are cleared here, so the next test starts with no disc.
    gLoopPlay = 0;
    gDiscFileEntries.clear();
    gDiscFilePattern.clear();
    gDiscRoot.clear();
    gMediaKind = MediaNone;
}

// With the menu list current (its pattern set, the menu list chosen), the
// commands walk the menu entries and their index; the file list stays.
TEST_F(PrevNext, WalkTheMenuList) {
    // Menu paths take the folder part of gDiscMenuPattern, so the second entry opens as
    // /media/cdrom/SEGMENT/ITEM0002.DAT. The four entries are indexed 1 to 4, and the last row,
    // looping from 2, is a plain step to 3.
    gMediaKind = MediaDisc;
    gDiscRoot = "/media/cdrom/";
    gDiscFilePattern = "MPEGAV/*.DAT";
    gDiscFileEntries = {"AVSEQ01.DAT", "AVSEQ02.DAT", "AVSEQ03.DAT"};
    gDiscMenuPattern = "SEGMENT/ITEM*.DAT";
    gDiscMenuEntries = {"ITEM0001.DAT", "ITEM0002.DAT", "ITEM0003.DAT", "ITEM0004.DAT"};
    gDiscFromMenuList = DiscListMenu;
    gDiscFileIndex = 2;
    const struct {
        bool next;
        bool loop;
        std::int16_t from;
        std::int16_t to;  // the menu index afterwards
        const char* entry;
    } rows[] = {
        {true, false, 1, 2, "ITEM0002.DAT"}, {true, false, 4, 4, nullptr},
        {true, true, 4, 1, "ITEM0001.DAT"},  {false, false, 1, 1, nullptr},
        {false, true, 1, 4, "ITEM0004.DAT"}, {false, false, 3, 2, "ITEM0002.DAT"},
        {true, true, 2, 3, "ITEM0003.DAT"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "next " << r.next << " loop " << r.loop << " from " << r.from);
        kForm->LabPlayInfo.SetCaption("-");
        gMediaPath = "-";
        gDiscMenuFileIndex = r.from;
        gLoopPlay = r.loop ? 1 : 0;
        r.next ? PlayNext() : PlayPrevious();
        EXPECT_EQ(gDiscMenuFileIndex, r.to);
        EXPECT_EQ(gMediaKind, MediaDisc);
        EXPECT_EQ(gMediaPath, r.entry ? "/media/cdrom/SEGMENT/" + QString(r.entry) : QString("-"));
        EXPECT_EQ(Info(), r.entry ? "无法播放 " + QString(r.entry) : QString("-"));
        EXPECT_EQ(gDiscFileIndex, 2) << "the file list's index stays";
        EXPECT_EQ(gDiscFromMenuList, DiscListMenu);
    }
    // The menu list chosen while the disc has none: nothing moves.
    gDiscMenuPattern.clear();
    gDiscMenuFileIndex = 1;
    gMediaPath = "-";
    // The commands do not fall back to the file list: the file index stays 2 and gMediaPath keeps
    // its marker.
    PlayNext();
    PlayPrevious();
    EXPECT_EQ(gMediaPath, "-");
    EXPECT_EQ(gDiscMenuFileIndex, 1);
    EXPECT_EQ(gDiscFileIndex, 2);

    // The disc globals are restored before leaving, including the menu-list choice and a file
    // index of 1.
    gLoopPlay = 0;
    gDiscFileEntries.clear();
    gDiscMenuEntries.clear();
    gDiscFilePattern.clear();
    gDiscFromMenuList = DiscListMenu;
    gDiscFileIndex = 1;
    gDiscRoot.clear();
    gMediaKind = MediaNone;
}

}  // namespace
}  // namespace tolvanix
