#include "mainwindow/play_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <QFile>
#include <QListWidget>

#include <algorithm>
#include <exception>
#include <optional>

#include "core/component_readiness.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/status_texts.h"
#include "core/step_guard.h"
#include "core/utilities.h"
#include "dialogs/about_box.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "mainwindow/window_procs.h"
#include "platform/forms/common_dialog.h"
#include "platform/ipc/unique_fd.h"
#include "platform/text/ansi.h"
#include "platform/win/drop_files.h"
#include "platform/win/window_proc.h"
#include "platform/win/window_services.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

using platform::forms::RGB;
using platform::forms::vbLeftButton;
using platform::forms::vbRightButton;

const QString kListFilter = QStringLiteral("列表文件");
const QString kListPattern = QStringLiteral("*.LST");

// The largest list file read: a full list of the longest paths Linux
// names, each with its CR LF. Anything larger is no list of ours.
constexpr qint64 kMaxListFileBytes = qint64{kMaxPlayListRows} * (PATH_MAX + 2);

// The list file's bytes, or nothing when it cannot be read. Unlike the
// program's whole-file reader this tells an unreadable file from an empty
// one, so that a failed import leaves the list as it was. The file is
// opened first, without waiting (a FIFO or a device would block or never
// end), and what was opened is checked, so a name changed meanwhile cannot
// slip another kind of file in.
std::optional<QByteArray> ReadListFile(const QString& path) {
    platform::UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid()) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxListFileBytes)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        // A file that grows while it is read keeps to the bound as well.
        if (bytes.size() + n > kMaxListFileBytes) return std::nullopt;
        bytes.append(chunk, static_cast<qsizetype>(n));
    }
    return bytes;
}

// The first reading of a list line that names an existing file; "" when
// none does.
QString ExistingReading(const QStringList& readings) {
    for (const QString& path : readings) {
        if (!ExistingFile(path).isEmpty()) return path;
    }
    return {};
}

// Paths from outside (list files, drops) reach the list only when absolute:
// a relative one would name another file for every working folder.
bool IsAbsolutePath(const QString& path) {
    return path.startsWith(u'/');
}

// Empties both lists.
void EmptyPlayList() {
    KForm& form = *kForm;
    form.ListJustFile.Clear();
    form.ListFullFile.Clear();
}

// Starts row r of the list: marks it, stops what is open and opens the
// row's file.
void StartPlayListRow(int r) {
    KForm& form = *kForm;
    MarkPlayListItem(r);
    if (gOpenMode > OpenNone) StopCurrentMedia();
    const QString path = form.ListFullFile.List(r);
    ShowLoading(path);
    OpenMediaByKind(path);
    AddRecentFile(path);
}

// Copies row `from` of both lists to index `to` (counted before the copy),
// with its text and its mark.
void CopyRow(int from, int to) {
    KForm& form = *kForm;
    const std::int32_t mark = form.ListJustFile.ItemData(from);
    form.ListJustFile.AddItem(form.ListJustFile.List(from), to);
    form.ListJustFile.SetItemData(to, mark);
    form.ListFullFile.AddItem(form.ListFullFile.List(from), to);
}

void RemoveRow(int row) {
    KForm& form = *kForm;
    form.ListJustFile.RemoveItem(row);
    form.ListFullFile.RemoveItem(row);
}

// Page Up, Page Down, End, Home and the arrows move the focus row with any
// shift state; digits (and the keypad's) only without Shift, Ctrl or Alt.
bool IsTrackingKey(std::int16_t code, std::int16_t shift) {
    if (code >= 33 && code <= 40) return true;
    const bool digit = (code >= 48 && code <= 57) || (code >= 96 && code <= 105);
    return digit && shift == 0;
}

void ImportPlayList() {
    KForm& form = *kForm;
    platform::forms::FileDialogRequest request;
    request.title = QStringLiteral("导入列表文件");
    request.filters = {{kListFilter, kListPattern}};
    request.filterIndex = 1;
    request.initialFolder = GetMyListDir();
    request.owner = form.hWnd();
    request.onInit = [](Hwnd dialog) { OpenDialogHook(dialog); };
    // The hook names the OK button after the kind.
    gOpenDialogKind = DialogImport;
    const platform::forms::FileDialogAnswer answer =
        ShowModalFileDialog(request, FileDialogKind::Open, PlayModes::Kept);
    gOpenDialogKind = DialogOpen;
    if (!answer.ok || answer.files.isEmpty()) return;

    const QString path = answer.files.first();
    // The file is read before anything changes: a file that cannot be read
    // leaves the list as it was.
    const std::optional<QByteArray> bytes = ExistingFile(path).isEmpty() ? std::nullopt : ReadListFile(path);
    if (!bytes) {
        form.Refresh();
        return;
    }
    if (form.ListJustFile.ListCount() > 0) {
        EmptyPlayList();
        SetSinglePlayMode();
        ClearPlayListMarks();
    }
    PlayListAdder adder;
    for (const QStringList& readings : PlayListFileLines(*bytes)) {
        if (PlayListFull()) break;
        const QString line = ExistingReading(readings);
        if (!IsAbsolutePath(line)) continue;
        if (adder.Has(line) || !IsPlayableInList(line)) continue;
        adder.Append(line);
    }
    adder.Finish();
    if (form.ListJustFile.ListCount() == 0) {
        SetSinglePlayMode();
        ClearPlayListMarks();
    }
    form.Refresh();
}

void ExportPlayList() {
    KForm& form = *kForm;
    platform::forms::FileDialogRequest request;
    request.title = QStringLiteral("保存列表文件");
    request.filters = {{kListFilter, kListPattern}};
    request.filterIndex = 1;
    request.initialFolder = GetMyListDir();
    request.fileName = DefaultPlayListName();
    request.defaultExt = QStringLiteral("LST");
    request.confirmOverwrite = false;
    request.owner = form.hWnd();
    request.onInit = [](Hwnd dialog) { OpenDialogHook(dialog); };
    const platform::forms::FileDialogAnswer answer =
        ShowModalFileDialog(request, FileDialogKind::Save, PlayModes::Kept);
    if (!answer.ok || answer.files.isEmpty()) return;
    // Written whole to a temporary file and renamed: a failed write keeps
    // the file that was there.
    WriteWholeFile(PlayListFileText(form.ListFullFile.items()), answer.files.first());
}

void MoveRowUp() {
    KForm& form = *kForm;
    const int i = form.ListJustFile.ListIndex();
    if (i <= 0) return;
    CopyRow(i, i - 1);
    RemoveRow(i + 1);
    form.ListJustFile.SetListIndex(i - 1);
    form.PlayListReorder();
}

void MoveRowDown() {
    KForm& form = *kForm;
    const int i = form.ListJustFile.ListIndex();
    if (i < 0 || i >= form.ListJustFile.ListCount() - 1) return;
    CopyRow(i, i + 2);
    RemoveRow(i);
    form.ListJustFile.SetListIndex(i + 1);
    form.PlayListReorder();
}

void PlaySelectedRow() {
    KForm& form = *kForm;
    if (form.ListJustFile.ListCount() == 0) return;
    const int r = form.ListJustFile.ListIndex();
    if (r < 0) return;
    StartPlayListRow(r);
    SetListPlayMode();
}

void ChooseSingleMode() {
    if (gListPlay != ListModeList) return;
    SetSinglePlayMode();
    ClearPlayListMarks();
}

void ChooseListMode() {
    if (gListPlay != ListModeSingle) return;
    KForm& form = *kForm;
    if (form.ListJustFile.ListCount() == 0) {
        SetSinglePlayMode();
        ClearPlayListMarks();
        return;
    }
    const int playing = ListFindPath(form.ListFullFile.items(), gMediaPath);
    if (playing >= 0 && (gMediaKind == MediaFile || gMediaKind == MediaFlash)) {
        // The open file goes on playing as the list's current entry.
        MarkPlayListItem(playing);
        if (gMediaKind == MediaFile && gViewMode == ViewSegments) EndSegmentPreview();
    } else {
        const int selected = form.ListJustFile.ListIndex();
        StartPlayListRow(selected >= 0 ? selected : 0);
    }
    SetListPlayMode();
}

void ShowRowPathTip(float x, float y) {
    KForm& form = *kForm;
    form.HidePressButton();
    form.TimerHidekFormButtonLine.SetEnabled(false);
    const int px = RoundToLong(x / platform::forms::kTwipsPerPixel);
    const int py = RoundToLong(y / platform::forms::kTwipsPerPixel);
    const platform::LResult row = platform::SendMessage(form.ListJustFile.hWnd(), platform::LB_ITEMFROMPOINT,
                                                        0, platform::MakeLParam(px, py));
    const int count = form.ListJustFile.ListCount();
    form.ListJustFile.SetToolTipText(row >= 0 && row < count ? form.ListFullFile.List(static_cast<int>(row))
                                                             : QStringLiteral("播放列表"));
}

// The list's rows are as high as its design counts them: GetListRowsByLangDll
// rows fill its inner height, whatever the height of the font, so that the
// paging of the playing row into view shows it.
platform::WndProcId g_designOldProc = 0;
int g_rowPixels = 0;

platform::LResult MeasureListRows(platform::Hwnd h, platform::Uint msg, platform::WParam w,
                                  platform::LParam l) {
    if (msg == platform::WM_MEASUREITEM && l != 0 && g_rowPixels > 0) {
        reinterpret_cast<platform::MeasureItemStruct*>(l)->itemHeight =
            static_cast<platform::Uint>(g_rowPixels);
        return 1;
    }
    return platform::CallWindowProc(g_designOldProc, h, msg, w, l);
}

void PanelMouseDown(std::int16_t button) {
    if (button != vbLeftButton) return;
    KForm& form = *kForm;
    const int playing = ListFindPath(form.ListFullFile.items(), gMediaPath);
    if (playing >= 0) form.ListJustFile.SetListIndex(playing);
    // Dragged by the panel as by the face.
    platform::ReleaseCapture();
    platform::SendMessage(form.hWnd(), platform::WM_NCLBUTTONDOWN, platform::HTCAPTION, 0);
}

}  // namespace

void KForm::DesignPlayList() {
    ListJustFile.Move(90, 90, 5010, 1290);
    ListJustFile.SetBackColor(RGB(255, 192, 255));
    ListJustFile.SetForeColor(RGB(0, 0, 255));
    // Rows are drawn by the panel's window procedure: the playing row red.
    const int inner = RoundToLong(ListJustFile.Height() / platform::forms::kTwipsPerPixel) -
                      2 * ListJustFile.list()->frameWidth();
    g_rowPixels = std::max(1, inner / GetListRowsByLangDll());
    g_designOldProc = platform::SetWindowProc(PicPlayList.hWnd(), MeasureListRows);
    ListJustFile.SetOwnerDrawFixed(true);
    platform::SetWindowProcId(PicPlayList.hWnd(), g_designOldProc);
    g_designOldProc = 0;
    CommListUp.Move(5190, 285, 255, 420);
    CommListUp.SetCaption(QStringLiteral("↑"));
    CommListUp.SetToolTipText(QStringLiteral("上移"));
    CommListDn.Move(5190, 765, 255, 420);
    CommListDn.SetCaption(QStringLiteral("↓"));
    CommListDn.SetToolTipText(QStringLiteral("下移"));
    CommListLoad.Move(210, 1440, 735, 270);
    CommListLoad.SetCaption(QStringLiteral("导入"));
    CommListSave.Move(1200, 1440, 735, 270);
    CommListSave.SetCaption(QStringLiteral("保存"));
    for (OptionButton* option : {&Option1, &Option2}) {
        option->SetBackColor(RGB(0, 192, 192));
        option->SetForeColor(RGB(255, 255, 0));
    }
    Option1.Move(2670, 1485, 1020, 180);
    Option1.SetCaption(QStringLiteral("播放单曲"));
    Option2.Move(3960, 1485, 1020, 180);
    Option2.SetCaption(QStringLiteral("播放列表"));
    Option1.SetValue(true);
    LabListClose.Move(5265, 0, 180, 180);
    LabListClose.SetCaption(QStringLiteral("×"));
    LabListClose.SetAlignment(platform::forms::vbCenter);
    LabListClose.SetBackColor(RGB(0, 128, 128));
    LabListClose.SetForeColor(RGB(255, 255, 192));

    CommListLoad.onClick = [] { ImportPlayList(); };
    CommListSave.onClick = [] { ExportPlayList(); };
    CommListUp.onClick = [] { MoveRowUp(); };
    CommListDn.onClick = [] { MoveRowDown(); };
    ListJustFile.onDblClick = [] { PlaySelectedRow(); };
    ListJustFile.onMouseDown = [this](std::int16_t button, std::int16_t, float, float) {
        if (button != vbLeftButton) return;
        gListTracking = kTrue;
        ListJustFile.Refresh();
    };
    ListJustFile.onMouseUp = [](std::int16_t button, std::int16_t, float, float) {
        if (button == vbLeftButton) gListTracking = kFalse;
        if (button == vbRightButton) bForm->List_Menu();
    };
    ListJustFile.onMouseMove = [](std::int16_t, std::int16_t, float x, float y) { ShowRowPathTip(x, y); };
    ListJustFile.onKeyDown = [this](std::int16_t& code, std::int16_t shift) {
        if (!IsTrackingKey(code, shift)) return;
        gListTracking = kTrue;
        ListJustFile.Refresh();
    };
    ListJustFile.onKeyUp = [](std::int16_t&, std::int16_t) { gListTracking = kFalse; };
    Option1.onClick = [] { ChooseSingleMode(); };
    Option2.onClick = [] { ChooseListMode(); };
    LabListClose.onClick = [] {
        gListPanelShown = 0;
        SetCompactRegion();
    };
    PicPlayList.onMouseDown = [](std::int16_t button, std::int16_t, float, float) { PanelMouseDown(button); };
    PicPlayList.onMouseUp = [](std::int16_t button, std::int16_t, float, float) {
        if (button == vbRightButton) bForm->List_Menu();
    };
}

void KForm::DropListFiles(platform::Hdrop drop) {
    Guarded([&] {
        const platform::Uint n = platform::DragQueryFile(drop, platform::kDragQueryCount, nullptr);
        PlayListAdder adder;
        for (platform::Uint i = 0; i < n; ++i) {
            if (PlayListFull()) break;
            QString path;
            platform::DragQueryFile(drop, i, &path);
            const qsizetype nul = path.indexOf(QChar(0));
            if (nul >= 0) path.truncate(nul);
            if (!IsAbsolutePath(path) || !IsPlayableInList(path) || adder.Has(path)) continue;
            adder.Append(path);
        }
        adder.Finish();
    });
    platform::DragFinish(drop);
    Refresh();
}

void KForm::PlayListReorder() {
    const int count = ListJustFile.ListCount();
    if (count == 0) return;
    const int selected = ListJustFile.ListIndex();
    for (int n = 1; n <= count; ++n) {
        const QString old = ListJustFile.List(n - 1);
        // The old number goes; the point's blank and the name stay.
        ListJustFile.SetList(n - 1, QString::number(n) + u'.' + old.mid(old.indexOf(u'.') + 1));
    }
    ListJustFile.SetListIndex(selected);
}

void KForm::TogglePlayListPanel() {
    Guarded([this] {
        if (platform::IsIconic(hWnd()))
            platform::SendMessage(hWnd(), platform::WM_SYSCOMMAND, platform::SC_RESTORE, 0);
    });
    if (gListPanelShown == 1) {
        gListPanelShown = 0;
        Guarded([] { SetCompactRegion(); });
        return;
    }
    gListPanelShown = 1;
    Guarded([] { SetFullRegion(); });
    Guarded([this] { platform::SetActiveWindow(hWnd()); });
}

QString PlayListRowText(int row, const QString& path) {
    return QString::number(row + 1) + QStringLiteral(". ") + GetFileName(path);
}

namespace {

// Adds the path to both lists at `row` (-1: at the end) without selecting
// it; answers the row it went to.
int AddPlayListRow(int row, const QString& path) {
    KForm& form = *kForm;
    form.ListFullFile.AddItem(path, row);
    return form.ListJustFile.AddItem(PlayListRowText(row < 0 ? form.ListJustFile.ListCount() : row, path),
                                     row);
}

}  // namespace

void AppendPlayListPath(const QString& path) {
    kForm->ListJustFile.SetListIndex(AddPlayListRow(-1, path));
}

void InsertPlayListPath(int row, const QString& path) {
    kForm->ListJustFile.SetListIndex(AddPlayListRow(row, path));
}

PlayListAdder::PlayListAdder() {
    const QStringList paths = kForm->ListFullFile.items();
    paths_ = QSet<QString>(paths.begin(), paths.end());
}

PlayListAdder::~PlayListAdder() {
    Guarded([this] { Finish(); });
}

void PlayListAdder::Append(const QString& path) {
    selected_ = AddPlayListRow(-1, path);
    paths_.insert(path);
}

void PlayListAdder::Insert(int row, const QString& path) {
    selected_ = AddPlayListRow(row, path);
    paths_.insert(path);
}

void PlayListAdder::Finish() {
    if (selected_ < 0) return;
    const int row = selected_;
    selected_ = -1;
    kForm->ListJustFile.SetListIndex(row);
}

bool PlayListHasPath(const QString& path) {
    return ListFindPath(kForm->ListFullFile.items(), path) >= 0;
}

bool PlayListFull() {
    return kForm->ListFullFile.ListCount() >= kMaxPlayListRows;
}

QString PlayListFileText(const QStringList& paths) {
    QString text;
    for (const QString& p : paths) text += p + QStringLiteral("\r\n");
    return text;
}

QList<QStringList> PlayListFileLines(const QByteArray& bytes) {
    const bool utf8 = platform::IsValidUtf8(bytes);
    QList<QStringList> lines;
    qsizetype start = utf8 && bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (;;) {
        // A line ends at LF, alone as Linux writes it or after CR; the CR
        // before it is no part of the line. LF never stands inside a
        // character of either encoding, so each line's bytes read alone as
        // they read within the whole file.
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) break;
        const qsizetype cut = end > start && bytes[end - 1] == '\r' ? end - 1 : end;
        const QByteArray line = bytes.mid(start, cut - start);
        start = end + 1;
        QStringList readings{utf8 ? platform::DecodeUtf8(line) : platform::FromAnsi(line)};
        if (std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; })) {
            lines << readings;
            continue;
        }
        QString other;
        if (utf8)
            other = platform::FromAnsi(line);
        else if (platform::IsValidUtf8(line))
            other = platform::DecodeUtf8(line);
        if (!other.isEmpty() && other != readings.first()) readings << other;
        lines << readings;
    }
    return lines;
}

QString DefaultPlayListName() {
    return QStringLiteral("zqList") + GetTimeStamp() + QStringLiteral(".LST");
}

}  // namespace tolvanix
