#include "core/prev_next.h"

#include <QStringList>

#include "core/disc_playback.h"
#include "core/disc_recognition.h"
#include "core/dvd_playback.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/status_texts.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"

namespace tolvanix {

namespace {

enum class Direction { Previous, Next };

void StartPlayListRow(int row) {
    const QString path = kForm->ListFullFile.List(row);
    if (gOpenMode > OpenNone) StopCurrentMedia();
    ShowLoading(path);
    OpenMediaByKind(path);
    MarkPlayListItem(row);
    AddRecentFile(path);
}

// The recent list keeps its order: walking it is a walk through history.
void StartRecentEntry(int entry) {
    const QString path = kForm->ListMyRecentFile.List(entry);
    if (gOpenMode > OpenNone) StopCurrentMedia();
    ShowLoading(path);
    OpenMediaByKind(path);
}

// The row before or after i in a list of n rows; -1 when there is none.
// Only the play list wraps, and only with loop on.
int Neighbour(Direction d, int i, int n, bool wraps) {
    if (d == Direction::Previous) {
        if (i > 0) return i - 1;
        return wraps ? n - 1 : -1;
    }
    if (i < n - 1) return i + 1;
    return wraps ? 0 : -1;
}

void WalkPlayList(Direction d) {
    const int n = kForm->ListFullFile.ListCount();
    if (n < 2) return;
    const int i = ListFindPath(kForm->ListFullFile.items(), gMediaPath);
    if (i < 0) return;
    const int row = Neighbour(d, i, n, gLoopPlay == 1);
    if (row >= 0) StartPlayListRow(row);
}

void WalkRecentList(Direction d) {
    const int n = kForm->ListMyRecentFile.ListCount();
    if (n < 2) return;
    const int i = ListFindPath(kForm->ListMyRecentFile.items(), gMediaPath);
    // A file outside the history (opened without a recent entry) goes back
    // to its newest entry either way.
    if (i < 0) {
        StartRecentEntry(0);
        return;
    }
    const int entry = Neighbour(d, i, n, false);
    if (entry >= 0) StartRecentEntry(entry);
}

void WalkDiscList(Direction d) {
    std::int16_t list;
    const QStringList* entries;
    std::int16_t* index;
    if (!gDiscFilePattern.isEmpty() && gDiscFromMenuList == DiscListFiles) {
        list = DiscListFiles;
        entries = &gDiscFileEntries;
        index = &gDiscFileIndex;
    } else if (!gDiscMenuPattern.isEmpty() && gDiscFromMenuList == DiscListMenu) {
        list = DiscListMenu;
        entries = &gDiscMenuEntries;
        index = &gDiscMenuFileIndex;
    } else {
        return;
    }
    const int count = static_cast<int>(entries->size());
    if (count < 2) return;
    // Entries are 1-based; the disc lists wrap with loop on.
    int k;
    if (d == Direction::Previous) {
        if (*index >= 2)
            k = *index - 1;
        else if (*index == 1 && gLoopPlay == 1)
            k = count;
        else
            return;
    } else {
        if (*index < count)
            k = *index + 1;
        else if (*index == count && gLoopPlay == 1)
            k = 1;
        else
            return;
    }
    if (k < 1 || k > count) return;
    if (gOpenMode > OpenNone) StopDiscFile();
    const QString path = DiscEntryPath(list, static_cast<std::int16_t>(k));
    ShowLoading(path);
    PlayDiscFile(list, static_cast<std::int16_t>(k));
    *index = static_cast<std::int16_t>(k);
}

void Walk(Direction d) {
    switch (gMediaKind) {
        case MediaNone:
            if (kForm->ListMyRecentFile.ListCount() >= 1) StartRecentEntry(0);
            break;
        case MediaFile:
        case MediaFlash:
            if (gListPlay == ListModeList)
                WalkPlayList(d);
            else
                WalkRecentList(d);
            break;
        case MediaDisc:
            WalkDiscList(d);
            break;
        case MediaDvd:
            // The DVD keeps the title within its range itself; titles never wrap.
            if (gOpenMode == OpenSeekable)
                PlayDvdTitle(GetDvdCurrentTitle() + (d == Direction::Previous ? -1 : 1));
            break;
        default:
            break;
    }
}

}  // namespace

void PlayPrevious() {
    Walk(Direction::Previous);
}

void PlayNext() {
    Walk(Direction::Next);
}

}  // namespace tolvanix
