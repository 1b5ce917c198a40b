/*
 * Recognises what an optical disc or a folder holds, opens it, and builds the disc submenu of the
 * pop-up menu. OpenCompactDisc turns a drive caption or a folder into a root, and Recognise picks
 * the layout from the files present: Video CD, audio CD, DVD, then the custom layout from the
 * settings. A DVD goes to the DVD road; any other layout fills the two entry lists and plays entry
 * 1 of the menu list, or of the file list when the disc has no menu. The globals defined here are
 * the disc state that the disc ticks read and ResetDiscState puts back. UpdateOpenDiscMenu redraws
 * the submenu from that state at each call, and WireDiscMenu binds its clicks.
 */
#include "core/disc_recognition.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/component_readiness.h"
#include "core/disc_playback.h"
#include "core/dvd_playback.h"
#include "core/open_road.h"
#include "core/play_tick.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/status_texts.h"
#include "core/step_guard.h"
#include "core/utilities.h"
#include "dialogs/regist_form.h"
#include "mainwindow/main_form.h"
#include "mainwindow/popup_menu.h"
#include "platform/devices/devices.h"
#include "platform/devices/disc_files.h"

namespace tolvanix {

// Root folder of the open disc; empty while none is open. The submenu shows the disc lists only
// when both this and gDiscFilePattern are set.
QString gDiscRoot;
QString gDiscFilePattern;
// Patterns relative to the root, with folder names cased as the disc has them; an empty menu
// pattern means the disc has no menu list.
QString gDiscMenuPattern;
// The list (a DiscList) that the playing entry came from; each disc tick acts only while this
// names its own list.
std::int16_t gDiscFromMenuList = DiscListMenu;
// 1-based indexes of the playing entry in each list: DiscEntryPath maps index k to the entry at k
// - 1.
std::int16_t gDiscMenuFileIndex = 1;
std::int16_t gDiscFileIndex = 1;
// Element 0 stays empty; InitCompactDisc fills 1 to 23 with "D:" to "Z:".
std::array<QString, 24> gDiscDrives;
QStringList gDiscFileEntries;
// Entry names in the disc's own order, at most kMaxDiscEntries each; while a DVD is open the
// submenu draws the file list as its titles.
QStringList gDiscMenuEntries;

namespace {

// Status prefix, followed by the drive's caption or the root folder.
const QString kCheckingDrive = QStringLiteral("正在检查光驱 ");

// The layouts by their folder and mask under the root.
const QString kVideoCdFolder = QStringLiteral("MPEGAV");
const QString kVideoCdMask = QStringLiteral("*.DAT");
const QString kVideoCdMenuFolder = QStringLiteral("SEGMENT");
const QString kVideoCdMenuMask = QStringLiteral("ITEM*.DAT");
const QString kAudioCdMask = QStringLiteral("TRACK*.CDA");
const QString kDvdFolder = QStringLiteral("VIDEO_TS");
const QString kDvdVob = QStringLiteral("VIDEO_TS.VOB");
const QString kDvdIfo = QStringLiteral("VIDEO_TS.IFO");

enum class Layout { None, VideoCd, AudioCd, Dvd, Custom };

// "folder/" + mask, the folder part only when there is a folder.
QString Join(const QString& folder, const QString& mask) {
    return folder.isEmpty() ? mask : AddBackslash(folder) + mask;
}

QString CustomFilePattern() {
    return Join(gDiscFileDir, gDiscFilePrefix + QStringLiteral("*.") + gDiscFileExt);
}
QString CustomMenuPattern() {
    return Join(gDiscMenuDir, gDiscMenuPrefix + QStringLiteral("*.") + gDiscMenuExt);
}

// A pattern under the root with its folder names as the disc has them
// ("mpegav/*.DAT" on a disc that shows lower case); nothing when the
// folder is missing.
std::optional<QString> FoundPattern(const QString& root, const QString& pattern) {
    const std::optional<QString> folder = platform::FindFolderIgnoringCase(root, GetFileFolder(pattern));
    // A missing folder gives no pattern; the callers' value_or then leaves the pattern empty,
    // which later reads as no list.
    if (!folder) return std::nullopt;
    return *folder + GetFileName(pattern);
}

// The names the pattern finds under the root, in the disc's own order.
QStringList Search(const QString& root, const QString& pattern, int limit) {
    // The pattern is resolved first, so that a folder named in lower case is searched under its
    // real name.
    const std::optional<QString> found = FoundPattern(root, pattern);
    if (!found) return {};
    return platform::FindFilesIgnoringCase(AddBackslash(root) + GetFileFolder(*found), GetFileName(*found),
                                           limit);
}

bool PatternFinds(const QString& root, const QString& pattern) {
    // A limit of 1: only whether anything matches is asked.
    return !Search(root, pattern, 1).isEmpty();
}

Layout Recognise(const QString& root) {
    if (DiscFileExists(root, kVideoCdFolder, kVideoCdMask)) return Layout::VideoCd;
    if (DiscFileExists(root, QString(), kAudioCdMask)) return Layout::AudioCd;
    // Both files are looked for, and both must be there.
    const bool vob = DiscFileExists(root, kDvdFolder, kDvdVob);
    const bool ifo = DiscFileExists(root, kDvdFolder, kDvdIfo);
    if (vob && ifo) return Layout::Dvd;
    const bool custom =
        DiscFileExists(root, gDiscFileDir, gDiscFilePrefix + QStringLiteral("*.") + gDiscFileExt);
    // The custom layout also needs a configured extension: with none it is never chosen, whatever
    // the search found.
    if (custom && !gDiscFileExt.isEmpty()) return Layout::Custom;
    return Layout::None;
}

// The custom menu list when the disc has it, else none.
QString CustomMenuPatternFound(const QString& root) {
    const bool found =
        DiscFileExists(root, gDiscMenuDir, gDiscMenuPrefix + QStringLiteral("*.") + gDiscMenuExt);
    // As with the file list, a custom menu needs a configured extension.
    if (!found || gDiscMenuExt.isEmpty()) return {};
    return FoundPattern(root, CustomMenuPattern()).value_or(QString());
}

// The first drive with this caption; nothing when no current drive has it, and OpenCompactDisc
// then has no root and returns.
std::optional<platform::OpticalDrive> DriveOfCaption(const QString& caption) {
    for (const platform::OpticalDrive& d : platform::ListOpticalDrives())
        if (platform::OpticalDriveCaption(d) == caption) return d;
    return std::nullopt;
}

bool IsDriveCaption(const QString& text) {
    // Only "D:" to "Z:" in upper case count; any other text, "C:" or "e:" included, is taken by
    // OpenCompactDisc as a folder path.
    return text.size() == 2 && text[1] == u':' && text[0] >= u'D' && text[0] <= u'Z';
}

// The caption of the optical drive whose disc is at root; the root itself
// when it is no optical drive's.
QString CaptionOfRoot(const QString& root) {
    for (const platform::OpticalDrive& d : platform::ListOpticalDrives()) {
        const QString caption = platform::OpticalDriveCaption(d);
        // Drives with no caption or no mounted root are passed over; the root must match exactly
        // as AddBackslash wrote it.
        if (!caption.isEmpty() && !d.root.isEmpty() && d.root == root) return caption;
    }
    return root;
}

// Called only once a layout is recognised, so a disc of no known layout leaves what plays
// untouched.
void CommonStart(const QString& shown) {
    ShowStatusFromStart(kCheckingDrive + shown);
    // The stop also closes an open disc.
    if (gOpenMode > 0) StopCurrentMedia();
    // Disc play is single play: the play-list marks and the previous disc's entry lists go before
    // the new ones load.
    SetSinglePlayMode();
    ClearPlayListMarks();
    ClearMyDiscFile();
    ClearMyMenuFile();
}

void OpenDvdDisc(const QString& root) {
    // Without a working DVD engine the open ends here with CloseNoDvd, after CommonStart has
    // already stopped what played.
    if (!CheckMSVidControl()) {
        CloseMediaAndVideo(CloseNoDvd);
        return;
    }
    gMediaKind = MediaDvd;
    // The folder and file as the disc names them.
    const QString folder = platform::FindFolderIgnoringCase(root, kDvdFolder).value_or(kDvdFolder + u'/');
    const QStringList ifo = platform::FindFilesIgnoringCase(root + folder, kDvdIfo, 1);
    OpenDvdFolder(root + folder + (ifo.isEmpty() ? kDvdIfo : ifo.first()));
}

void OpenEntryLists(Layout layout, const QString& root) {
    // Kind and root are set before the lists load, since DiscEntryPath builds every entry path
    // from gDiscRoot.
    gMediaKind = MediaDisc;
    gDiscRoot = root;
    switch (layout) {
        case Layout::VideoCd:
            gDiscFilePattern = FoundPattern(root, Join(kVideoCdFolder, kVideoCdMask)).value_or(QString());
            break;
        case Layout::AudioCd:
            // The audio CD mask has no folder part to look up, so it is used as it stands.
            gDiscFilePattern = kAudioCdMask;
            break;
        default:
            // The default branch is the custom layout: OpenCompactDisc sends only VideoCd, AudioCd
            // and Custom here.
            gDiscFilePattern = FoundPattern(root, CustomFilePattern()).value_or(QString());
            break;
    }
    LoadMyDiscFile(gDiscRoot, gDiscFilePattern);

    switch (layout) {
        case Layout::VideoCd:
            // A Video CD takes its menu list from SEGMENT/ITEM*.DAT, and from the custom menu
            // settings only when that is missing.
            if (DiscFileExists(gDiscRoot, kVideoCdMenuFolder, kVideoCdMenuMask))
                gDiscMenuPattern =
                    FoundPattern(gDiscRoot, Join(kVideoCdMenuFolder, kVideoCdMenuMask)).value_or(QString());
            else
                gDiscMenuPattern = CustomMenuPatternFound(gDiscRoot);
            break;
        case Layout::AudioCd:
            gDiscMenuPattern.clear();
            break;
        default:
            gDiscMenuPattern = CustomMenuPatternFound(gDiscRoot);
            break;
    }
    // With no menu pattern gDiscMenuEntries stays empty, as CommonStart cleared it.
    if (!gDiscMenuPattern.isEmpty()) LoadMyMenuFile(gDiscRoot, gDiscMenuPattern);

    // E.g. an audio CD has no menu pattern, so it starts at entry 1 of the file list.
    const std::int16_t first = gDiscMenuPattern.isEmpty() ? DiscListFiles : DiscListMenu;
    ShowLoading(DiscEntryPath(first, 1));
    PlayDiscFile(first, 1);
    gDiscFromMenuList = first;
    gDiscMenuFileIndex = 1;
    gCdPlayAll = 1;
    gDiscFileIndex = 1;
    // The tick starts with the list and play-all already set, since its guards compare both.
    SetPlayTick(true);
}

// --- the submenu ------------------------------------------------------------

using platform::forms::ControlArray;

// Item 1 blank and hidden, every later item unloaded.
void ClearItems(ControlArray<Menu>& items) {
    // Item 1 is only blanked and hidden, never unloaded; the loop unloads 2, 3 and on up to the
    // first index that is not loaded.
    items(1).SetCaption(QStringLiteral(" "));
    items(1).SetVisible(false);
    for (std::int16_t i = 2; items.Exists(i); ++i) items.Unload(i);
}

// Draws a list from its entries: one item per entry (item 1 blank and
// hidden for an empty list), each shown when `shown`, the mark on item
// `marked` only (0: none). Items whose caption already fits are kept, so a
// long list is built once, not at every pop-up.
void DrawItems(ControlArray<Menu>& items, const QStringList& entries, bool shown, int marked) {
    // E.g. 3 entries drawn over 8 items unload 8 down to 4; an empty list unloads down to 2 and
    // then blanks item 1.
    const int n = static_cast<int>(std::min<qsizetype>(entries.size(), kMaxDiscEntries));
    for (int i = items.Count(); i > std::max(n, 1); --i)
        if (items.Exists(static_cast<std::int16_t>(i))) items.Unload(static_cast<std::int16_t>(i));
    if (n == 0) {
        ClearItems(items);
        return;
    }
    for (int i = 1; i <= n; ++i) {
        const auto index = static_cast<std::int16_t>(i);
        Menu& item = items.Exists(index) ? items(index) : items.Load(index);
        // Each property is written only when it differs, so an unchanged list costs no redraw.
        if (item.Caption() != entries[i - 1]) item.SetCaption(entries[i - 1]);
        if (item.Visible() != shown) item.SetVisible(shown);
        // A marked value of 0, or one past n, checks no item.
        if (item.Checked() != (i == marked)) item.SetChecked(i == marked);
    }
}

void ShowDvdMenuItems(ZqMenu& m, bool shown) {
    for (Menu* item : {&m.DVDMenuRoot, &m.DVDMenuTitle, &m.DVDMenuChapter, &m.DVDMenuSubTitle,
                       &m.DVDMenuAudio, &m.DVDMenuAngle})
        item->SetVisible(shown);
}

void DrawDrives(ZqMenu& m) {
    const std::vector<platform::OpticalDrive> drives = platform::ListOpticalDrives();
    // A DVD's drive is found by the volume root of the open DVD's path.
    const QString dvdRoot = gMediaKind == MediaDvd ? platform::VolumeRootOf(gMediaPath) : QString();
    std::int16_t n = 1;
    for (std::size_t k = 1; k < gDiscDrives.size(); ++k) {
        const QString& name = gDiscDrives[k];
        const auto drive = std::find_if(drives.begin(), drives.end(), [&](const platform::OpticalDrive& d) {
            return platform::OpticalDriveCaption(d) == name;
        });
        // Absent drives take no position, so items stay contiguous: with only E: and G: present,
        // E: is item 1 and G: item 2.
        if (name.isEmpty() || drive == drives.end()) continue;
        Guarded([&] {
            // Item 1 always exists; later items are loaded anew, which works because
            // UpdateOpenDiscMenu unloads them just before.
            Menu& item = n > 1 ? m.MyDisc.Load(n) : m.MyDisc(1);
            item.SetCaption(name);
            item.SetVisible(true);
            // The mark goes to the drive whose disc is open, or whose disc
            // holds the open DVD.
            const bool holds =
                !drive->root.isEmpty() && ((gMediaKind == MediaDisc && drive->root == gDiscRoot) ||
                                           (gMediaKind == MediaDvd && drive->root == dvdRoot));
            item.SetChecked(holds);
        });
        ++n;
    }
}

void DiscFileClick(std::int16_t k) {
    if (gMediaKind == MediaDvd) {
        // While a DVD is open the file list holds its titles, so the index is a title number.
        PlayDvdTitle(k);
        return;
    }
    // An index above the entry count, as from a stale item, does nothing.
    if (gMediaKind != MediaDisc || k > gDiscFileEntries.size()) return;
    gDiscFromMenuList = DiscListFiles;
    // The previous entry's graph is released before the next one opens.
    StopDiscFile();
    ShowLoading(DiscEntryPath(DiscListFiles, k));
    PlayDiscFile(DiscListFiles, k);
    gDiscFileIndex = k;
}

void MenuFileClick(std::int16_t k) {
    if (gMediaKind != MediaDisc || k > gDiscMenuEntries.size()) return;
    gDiscFromMenuList = DiscListMenu;
    StopDiscFile();
    ShowLoading(DiscEntryPath(DiscListMenu, k));
    PlayDiscFile(DiscListMenu, k);
    gDiscMenuFileIndex = k;
}

void PlayAllClick() {
    if (gMediaKind != MediaDisc && gMediaKind != MediaDvd) return;
    // Flips between 1 and 0; the DVD submenu shows the item checked and disabled.
    gCdPlayAll = gCdPlayAll == 1 ? 0 : 1;
}

}  // namespace

void InitCompactDisc() {
    for (std::size_t k = 1; k < gDiscDrives.size(); ++k)
        gDiscDrives[k] = QString(QChar(static_cast<char16_t>(u'D' + (k - 1)))) + u':';
    ResetDiscState();
}

void ResetDiscState() {
    gDiscRoot.clear();
    gDiscFilePattern.clear();
    gDiscMenuPattern.clear();
    gDiscFromMenuList = DiscListMenu;
    gDiscMenuFileIndex = 1;
    // Play-all starts on, matching what OpenEntryLists sets.
    gCdPlayAll = 1;
    gDiscFileIndex = 1;
}

void OpenCompactDisc(const QString& drive) {
    QString root;
    QString shown = drive;
    // A drive caption leads to that drive's readable disc root; other non-empty text is a folder,
    // shown under the caption of the drive whose root it is.
    if (IsDriveCaption(drive)) {
        if (const auto d = DriveOfCaption(drive)) root = platform::ReadableDiscRoot(*d);
    } else if (!drive.isEmpty()) {
        root = AddBackslash(drive);
        shown = CaptionOfRoot(root);
    }
    // A drive without a readable medium ends here.
    if (root.isEmpty() || ExistingFolder(root).isEmpty()) return;
    // On a failure what was done stays; the information line keeps its
    // last text.
    Guarded([&] {
        // A folder of no known layout returns here, before CommonStart, so nothing changes.
        const Layout layout = Recognise(root);
        if (layout == Layout::None) return;
        CommonStart(shown);
        if (layout == Layout::Dvd)
            OpenDvdDisc(root);
        else
            OpenEntryLists(layout, root);
    });
}

bool DiscFileExists(const QString& drive, const QString& folder, const QString& mask) {
    return GuardedOr<bool>(false, [&]() -> bool {
        // An empty drive answers false, and so does a search that fails.
        return !drive.isEmpty() && PatternFinds(AddBackslash(drive), Join(folder, mask));
    });
}

void LoadMyDiscFile(const QString& drive, const QString& pattern) {
    // Replaces the whole list, capped at kMaxDiscEntries.
    gDiscFileEntries = Search(AddBackslash(drive), pattern, kMaxDiscEntries);
}

void LoadMyMenuFile(const QString& drive, const QString& pattern) {
    gDiscMenuEntries = Search(AddBackslash(drive), pattern, kMaxDiscEntries);
}

void ClearMyDisc() {
    // Only when rForm is loaded; otherwise nothing is done.
    if (RForm* form = rForm.IfLoaded()) ClearMyDisc(form->PopupItems());
}

void ClearMyDisc(ZqMenu& m) {
    ClearItems(m.MyDisc);
}

void ClearMyDiscFile() {
    gDiscFileEntries.clear();
}

void ClearMyMenuFile() {
    gDiscMenuEntries.clear();
}

void UpdateOpenDiscMenu() {
    UpdateOpenDiscMenu(rForm->PopupItems());
}

void UpdateOpenDiscMenu(ZqMenu& m) {
    // Each step is guarded on its own, so one that fails leaves the others to run.
    Guarded([&] { ClearMyDisc(m); });
    Guarded([&] { DrawDrives(m); });
    if (gMediaKind == MediaDisc && !gDiscRoot.isEmpty() && !gDiscFilePattern.isEmpty()) {
        Guarded([&] {
            m.JG131.SetVisible(true);
            m.PlayAllFile.SetVisible(true);
            // Checked from gCdPlayAll, and enabled: on a disc the user may turn play-all off.
            m.PlayAllFile.SetChecked(gCdPlayAll == 1);
            m.PlayAllFile.SetEnabled(true);
            m.JG132.SetVisible(true);
        });
        Guarded([&] {
            DrawItems(m.MyDiscFile, gDiscFileEntries, true,
                      gDiscFromMenuList == DiscListFiles ? gDiscFileIndex : 0);
        });
        Guarded([&] {
            const bool menu = !gDiscMenuPattern.isEmpty();
            DrawItems(m.MyMenuFile, gDiscMenuEntries, menu,
                      gDiscFromMenuList == DiscListMenu ? gDiscMenuFileIndex : 0);
            // The separator after the menu list shows only when that list is shown and its item 1
            // is visible; an empty list's item 1 is hidden.
            m.JG133.SetVisible(menu && m.MyMenuFile(1).Visible());
        });
        Guarded([&] { ShowDvdMenuItems(m, false); });
    } else if (gMediaKind == MediaDvd && gOpenMode > OpenNone) {
        Guarded([&] {
            m.JG131.SetVisible(true);
            m.PlayAllFile.SetVisible(true);
            // A DVD always plays on, so play-all is shown checked and cannot be changed.
            m.PlayAllFile.SetChecked(true);
            m.PlayAllFile.SetEnabled(false);
            m.JG132.SetVisible(true);
        });
        // The titles, the current one marked only while a title plays.
        Guarded([&] {
            DrawItems(m.MyDiscFile, gDiscFileEntries, true,
                      gOpenMode == OpenSeekable ? GetDvdCurrentTitle() : 0);
        });
        Guarded([&] { DrawItems(m.MyMenuFile, gDiscMenuEntries, false, 0); });
        Guarded([&] { m.JG133.SetVisible(true); });
        Guarded([&] { ShowDvdMenuItems(m, true); });
    } else {
        // No disc and no open DVD: every disc part of the submenu is hidden and play-all is left
        // enabled.
        Guarded([&] {
            m.JG131.SetVisible(false);
            m.PlayAllFile.SetVisible(false);
            m.PlayAllFile.SetEnabled(true);
            m.JG132.SetVisible(false);
        });
        Guarded([&] { DrawItems(m.MyDiscFile, gDiscFileEntries, false, 0); });
        Guarded([&] {
            m.JG133.SetVisible(false);
            DrawItems(m.MyMenuFile, gDiscMenuEntries, false, 0);
            m.JG134.SetVisible(false);
        });
        Guarded([&] { ShowDvdMenuItems(m, false); });
    }
}

void WireDiscMenu(ZqMenu& m) {
    m.MyDisc.Wire(
        [](Menu& item, std::int16_t) { item.onClick = [&item] { OpenCompactDisc(item.Caption()); }; });
    m.PlayAllFile.onClick = PlayAllClick;
    m.MyDiscFile.Wire(
        [](Menu& item, std::int16_t index) { item.onClick = [index] { DiscFileClick(index); }; });
    m.MyMenuFile.Wire(
        [](Menu& item, std::int16_t index) { item.onClick = [index] { MenuFileClick(index); }; });
    // The disc's own menus, shown only while a DVD is open.
    const struct {
        Menu* item;
        std::int16_t menuId;
    } dvdMenus[] = {
        {&m.DVDMenuRoot, platform::kDvdMenuRoot},       {&m.DVDMenuTitle, platform::kDvdMenuTitle},
        {&m.DVDMenuChapter, platform::kDvdMenuChapter}, {&m.DVDMenuSubTitle, platform::kDvdMenuSubpicture},
        {&m.DVDMenuAudio, platform::kDvdMenuAudio},     {&m.DVDMenuAngle, platform::kDvdMenuAngle},
    };
    // Each item opens its own DVD menu by the id captured here.
    for (const auto& d : dvdMenus) d.item->onClick = [id = d.menuId] { ShowDvdMenu(id); };
}

}  // namespace tolvanix
