/*
 * Handles the play-list pop-up menu's items: each first refreshes kForm, then adds files from a
 * multi-select dialog, removes the selected row, or empties both lists. Adding goes through a
 * PlayListAdder, so paths already listed are skipped and the last added row is selected once.
 * Inserting renumbers the rows afterwards with PlayListReorder. A removal or emptying that leaves
 * no rows returns to single-play mode and clears the marks.
 */
#include "mainwindow/play_list_menu.h"

#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "dialogs/about_box.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "mainwindow/play_list.h"
#include "mainwindow/window_procs.h"
#include "platform/forms/common_dialog.h"

namespace tolvanix {

namespace {

// The add dialog's filters: every playable type first, then one per type.
std::vector<platform::forms::FileFilter> AddDialogFilters() {
    // The first filter holds every pattern in gMediaPatterns, so filterIndex 1 shows all playable
    // types at once.
    std::vector<platform::forms::FileFilter> filters{{QStringLiteral("媒体文件"), gMediaPatterns}};
    for (const char* ext :
         {"CDA", "MID", "MP3", "WAV", "WMA", "ASF", "AVI", "DAT", "FLV", "MKV", "MP4", "MPG"})
        filters.push_back({QString::fromLatin1(ext) + QStringLiteral(" 文件"), QStringLiteral("*.") + ext});
    filters.push_back({QStringLiteral("Real文件"), QStringLiteral("*.RM;*.RMVB")});
    filters.push_back({QStringLiteral("WMV 文件"), QStringLiteral("*.WMV")});
    filters.push_back({QStringLiteral("SWF 文件"), QStringLiteral("*.SWF")});
    return filters;
}

}  // namespace

void BForm::DesignListMenu() {
    ListInsert.onClick = [] {
        kForm->Refresh();
        AddFilesToPlayList(kAddInsert);
    };
    ListAppend.onClick = [] {
        kForm->Refresh();
        AddFilesToPlayList(kAddAppend);
    };
    ListRemove.onClick = [] {
        kForm->Refresh();
        RemovePlayListItem();
    };
    ListEmpty.onClick = [] {
        kForm->Refresh();
        ClearPlayList();
    };
}

void BForm::List_Menu() {
    PopupMenu(ListMenu);
}

void AddFilesToPlayList(std::int16_t mode) {
    KForm& form = *kForm;
    const bool append = mode == kAddAppend;
    // The selection is read before the dialog opens; inserts start at that row, or at row 0 when
    // nothing is selected.
    const int selected = form.ListJustFile.ListIndex();

    platform::forms::FileDialogRequest request;
    request.title = append ? QStringLiteral("添加媒体文件") : QStringLiteral("插入媒体文件");
    request.filters = AddDialogFilters();
    request.filterIndex = 1;
    request.initialFolder = !ExistingFolder(gLastOpenDir).isEmpty() ? gLastOpenDir : gAppDir;
    request.multiSelect = true;
    request.owner = form.hWnd();
    request.onInit = [](Hwnd dialog) { OpenDialogHook(dialog); };
    // The hook names the OK button after the kind.
    gOpenDialogKind = append ? DialogAppend : DialogInsert;
    const platform::forms::FileDialogAnswer answer =
        ShowModalFileDialog(request, FileDialogKind::Open, PlayModes::Kept);
    gOpenDialogKind = DialogOpen;
    if (!answer.ok || answer.files.isEmpty()) return;

    // The dialog answers absolute paths, all in the folder the choice was
    // made in, in the order chosen.
    int at = selected >= 0 ? selected : 0;
    PlayListAdder adder;
    for (const QString& path : answer.files) {
        if (PlayListFull()) break;
        // Files gone since the dialog, and paths already listed or chosen twice, are skipped; the
        // loop stops once the list holds kMaxPlayListRows rows.
        if (ExistingFile(path).isEmpty() || adder.Has(path)) continue;
        if (append) {
            adder.Append(path);
        } else {
            adder.Insert(at, path);
            // Advancing the row keeps the chosen order: with row 2 selected, three files land at
            // rows 2, 3 and 4, and the old row 2 moves to row 5.
            ++at;
        }
    }
    adder.Finish();
    // Each inserted row was numbered from its own position, but the rows after it kept their old
    // numbers, so every row is numbered again.
    if (!append) form.PlayListReorder();
    // This is set even when every chosen file was skipped.
    gLastOpenDir = GetFileFolder(answer.files.first());
}

void RemovePlayListItem() {
    KForm& form = *kForm;
    if (form.ListJustFile.ListCount() == 0) return;
    const int i = form.ListJustFile.ListIndex();
    if (i >= 0) {
        form.ListJustFile.RemoveItem(i);
        form.ListFullFile.RemoveItem(i);
        // After removal the same index names the next row; when the last row went, the one before
        // it is selected. For example, removing index 4 of five rows selects index 3, and removing
        // the only row selects -1.
        form.ListJustFile.SetListIndex(i < form.ListJustFile.ListCount() ? i : i - 1);
        form.PlayListReorder();
    }
    // This check also runs when nothing was selected, so an existing list is left in its mode.
    if (form.ListJustFile.ListCount() == 0) {
        SetSinglePlayMode();
        ClearPlayListMarks();
    }
}

void ClearPlayList() {
    KForm& form = *kForm;
    // An empty list returns early, leaving the play mode as it is.
    if (form.ListJustFile.ListCount() == 0) return;
    form.ListJustFile.Clear();
    form.ListFullFile.Clear();
    SetSinglePlayMode();
    ClearPlayListMarks();
}

}  // namespace tolvanix
