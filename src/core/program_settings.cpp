/*
 * Reads the player's settings from the registry into the shared globals, driven by a table: kRows
 * names each stored value, the rule that checks it and the global it fills, and LoadMySet walks
 * the rows in order, handing each one to LoadRow under Guarded. LoadRow's answer steers the walk:
 * a rejected disc extension clears the remaining disc rows, and the alternate capture flag set to
 * "Y" ends the load. LoadMyType builds the custom pattern list from the letters A to Z. The
 * playable tests match a file's extension against gMediaPatterns, which the load itself never
 * sets.
 */
#include "core/program_settings.h"

#include <QFileInfo>

#include <cmath>
#include <exception>

#include "core/settings_store.h"
#include "core/step_guard.h"
#include "core/string_table.h"
#include "core/utilities.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "platform/text/val.h"

namespace tolvanix {

std::int16_t gTopmost = 0;
QString gIconFlag;
QString gMyIcoPath;
QString gImageFlag;
QString gMyImagePath;
QString gTotalTimeFlag;
QString gIdleInfoText;
std::int16_t gDblClickActivatesMain = 0;
std::int16_t gVideoHide = 0;
QString gVideoShowMode;
std::int32_t gVideoInitWidth = 0;
std::int32_t gVideoMinWidth = 0;
QString gVideoCaption;
std::int16_t gShowCtlBarOnHover = 0;
float gSpeedStep = 0.0f;
std::int16_t gAutoPlaySaveFile = 0;
std::int16_t gAutoPlayDisc = 0;
std::int16_t gSaveRecentOnExit = 0;
std::int16_t gFlashSelfMode = 0;
std::int16_t gAltGraphCapture = 0;
std::int16_t gGrabberCapture = 0;

QString gDiscFileExt;
QString gDiscFilePrefix;
QString gDiscFileDir;
QString gDiscMenuExt;
QString gDiscMenuPrefix;
QString gDiscMenuDir;

QString gDefaultPatterns;
QString gCustomPatterns;
QString gMediaPatterns;

namespace {

// The only flag text read as on; any other stored text, "y" or "yes" included, reads as off.
constexpr char kYes[] = "Y";
constexpr char kNo[] = "N";

// The order is the read order and carries rules of its own. The six disc rows stand together, file
// group before menu group, so a failed extension can clear from its row to the end of the run.
// AltCapture sits just before GrabberCapture, so ending the load there skips only the grabber
// flag. Trailing members follow SettingRow's order: fallback, choices, fallbackId, low, high,
// flagName, flagField.
const SettingRow kRows[] = {
    {kSectionMyType, "A-Z", SettingRule::CustomTypes, &gCustomPatterns},
    {kSectionMySet, "VideoTopFlag", SettingRule::Flag, &gTopmost},
    {kSectionMySet, "MyIco", SettingRule::CustomIcon, &gMyIcoPath, "", "", 0, 0, 0, "IcoFlag", &gIconFlag},
    {kSectionMySet, "MyImage", SettingRule::CustomImage, &gMyImagePath, "", "", 0, 0, 0, "ImageFlag",
     &gImageFlag},
    {kSectionMySet, "TotalTimeFlag", SettingRule::Choice, &gTotalTimeFlag, kTimeTotal, kTimeRemaining},
    {kSectionMySet, "zqLabCaptionInfo", SettingRule::Caption, &gIdleInfoText, "", "", kStrIdleInfo},
    {kSectionMySet, "DBVideoActzqFlag", SettingRule::Flag, &gDblClickActivatesMain},
    {kSectionMySet, "VideoHideFlag", SettingRule::Flag, &gVideoHide},
    {kSectionMySet, "VideoShowModeFlag", SettingRule::Choice, &gVideoShowMode, kShowNormal, "SY"},
    {kSectionMySet, "VideoInitWidth", SettingRule::Width, &gVideoInitWidth, "", "", kStrVideoInitWidth, 400,
     600},
    {kSectionMySet, "VideoMinWidth", SettingRule::Width, &gVideoMinWidth, "", "", kStrVideoMinWidth, 250,
     350},
    {kSectionMySet, "VideoCaptionInfo", SettingRule::Caption, &gVideoCaption, "", "", kStrVideoCaption},
    {kSectionMySet, "VideoShowCtlBarFlag", SettingRule::Flag, &gShowCtlBarOnHover},
    {kSectionMyDisc, "FileExte", SettingRule::DiscExt, &gDiscFileExt},
    {kSectionMyDisc, "FilePref", SettingRule::DiscPrefix, &gDiscFilePrefix},
    {kSectionMyDisc, "FilePath", SettingRule::DiscDir, &gDiscFileDir},
    {kSectionMyDisc, "MenuExte", SettingRule::DiscExt, &gDiscMenuExt},
    {kSectionMyDisc, "MenuPref", SettingRule::DiscPrefix, &gDiscMenuPrefix},
    {kSectionMyDisc, "MenuPath", SettingRule::DiscDir, &gDiscMenuDir},
    {kSectionMySet, "SpeedRange", SettingRule::SpeedRange, &gSpeedStep},
    {kSectionMySet, "AutoPlaySaveFileFlag", SettingRule::Flag, &gAutoPlaySaveFile},
    {kSectionMySet, "PlayCompactFlag", SettingRule::Flag, &gAutoPlayDisc},
    {kSectionMySet, "SaveRecentFlag", SettingRule::Flag, &gSaveRecentOnExit},
    {kSectionMySet, "FlashSelfModeFlag", SettingRule::Flag, &gFlashSelfMode},
    {kSectionMySet, "OpenAltBSavePictureFlag", SettingRule::AltCapture, &gAltGraphCapture},
    {kSectionMySet, "OpenGrabberSavePictureFlag", SettingRule::GrabberCapture, &gGrabberCapture},
};

// Marks the run of rows that a SkipDiscGroup clears; each of them holds a QString field.
bool IsDiscRule(SettingRule rule) {
    return rule == SettingRule::DiscExt || rule == SettingRule::DiscPrefix || rule == SettingRule::DiscDir;
}

QString Read(const SettingRow& row) {
    return GetMySetting(row.section, row.name);
}

std::int16_t FlagValue(const QString& text) {
    return text == kYes ? 1 : 0;
}

// The number at the start of a text, truncated toward zero ("" reads 0).
std::int32_t WholeNumber(const QString& text) {
    return TruncToLong(platform::Val(text));
}

// A custom icon or logo file: kept only when it is an absolute path of a
// file that still loads; otherwise forgotten here and in the registry, so
// that the settings dialog starts clean.
void LoadCustomPicture(const SettingRow& row) {
    QString& path = *std::get<QString*>(row.field);
    const QString p = Read(row);
    const bool icon = row.rule == SettingRule::CustomIcon;
    // The checks stop at the first failure, so the loaders are only called for an absolute path of
    // an existing file. An empty stored value fails at once and is written back empty.
    const bool usable = p.startsWith(u'/') && !ExistingFile(p).isEmpty() &&
                        (icon ? LoadIcon16(p) != 0 : LoadPictureHandle(p) != 0);
    if (usable) {
        path = p;
        // The companion flag then keeps "Y" only when it is stored exactly so; anything else
        // becomes "N" in memory but is not written back.
        SetCustomPicture(icon ? CustomPicture::Icon : CustomPicture::Logo, p);
        *row.flagField = GetMySetting(row.section, row.flagName) == kYes ? kYes : kNo;
        return;
    }
    // Both the path and its flag are cleared and saved, so a bad file is not tried again at the
    // next start.
    path.clear();
    SaveMySetting(row.section, row.name, QString());
    *row.flagField = kNo;
    SaveMySetting(row.section, row.flagName, kNo);
}

// Row goes on to the next row, SkipDiscGroup clears the disc rows from the current one on, and End
// stops the load.
enum class Next { Row, SkipDiscGroup, End };

// Each case reads its field as the variant alternative its rule is paired with in kRows; a row
// with another type makes std::get throw std::bad_variant_access.
Next LoadRow(const SettingRow& row) {
    switch (row.rule) {
        case SettingRule::CustomTypes:
            *std::get<QString*>(row.field) = LoadMyType();
            return Next::Row;
        case SettingRule::Flag:
            *std::get<std::int16_t*>(row.field) = FlagValue(Read(row));
            return Next::Row;
        case SettingRule::Choice: {
            const QString v = Read(row);
            // The value must be one character found among the choices, or else the fallback is
            // used. For TotalTimeFlag (choices "M", fallback "N") only "M" is kept, and every
            // other text, "N" included, ends as "N". For VideoShowModeFlag, a stored "SY" fails
            // the length test even though the choices hold it as a whole.
            const bool accepted = v.size() == 1 && QString::fromLatin1(row.choices).contains(v);
            *std::get<QString*>(row.field) = accepted ? v : QString::fromLatin1(row.fallback);
            return Next::Row;
        }
        case SettingRule::Caption: {
            const QString t = TrimBlanks(Read(row));
            *std::get<QString*>(row.field) =
                t.isEmpty() ? LoadResString(row.fallbackId) : TruncateToBytes(t, kCaptionBytes);
            return Next::Row;
        }
        case SettingRule::Width: {
            // The number is truncated, then checked against the row's range with both bounds
            // included. For VideoInitWidth (400..600), "450.9" gives 450, while "700" and "" (0)
            // give the string table default, which is rounded rather than truncated.
            const std::int32_t n = WholeNumber(Read(row));
            *std::get<std::int32_t*>(row.field) =
                n < row.low || n > row.high ? RoundToLong(platform::Val(LoadResString(row.fallbackId))) : n;
            return Next::Row;
        }
        case SettingRule::CustomIcon:
        case SettingRule::CustomImage:
            LoadCustomPicture(row);
            return Next::Row;
        case SettingRule::DiscExt: {
            // A missing, bad or unlisted extension clears this group and every disc row after it.
            // If gDefaultPatterns is still empty at this point, every extension fails and the
            // whole layout is cleared.
            const QString e = TrimBlanks(Read(row));
            // Case-sensitive on purpose: the built-in types are upper case.
            if (e.isEmpty() || IsBadExtension(e) != 0 || !gDefaultPatterns.contains(e))
                return Next::SkipDiscGroup;
            *std::get<QString*>(row.field) = e;
            return Next::Row;
        }
        case SettingRule::DiscPrefix: {
            // The prefix and folder fall back to empty on their own; they never end the group.
            const QString t = TrimBlanks(Read(row));
            *std::get<QString*>(row.field) = !t.isEmpty() && IsBadNamePrefix(t) == 0 ? t : QString();
            return Next::Row;
        }
        case SettingRule::DiscDir: {
            const QString t = TrimBlanks(Read(row));
            *std::get<QString*>(row.field) = !t.isEmpty() && IsBadFolderName(t) == 0 ? t : QString();
            return Next::Row;
        }
        case SettingRule::SpeedRange: {
            // Examples: "1" gives 0.4, "" or "0" gives 0.3, "-2" and "-5" give 0.1, and "7" gives
            // 0.5. The arithmetic is done in double and only then cast to float.
            const std::int32_t n = WholeNumber(Read(row));
            float step = 0.5f;
            if (n < -2) {
                step = 0.1f;
            } else if (n <= 2) {
                step = static_cast<float>(n / 10.0 + 0.3);
            }
            *std::get<float*>(row.field) = step;
            return Next::Row;
        }
        case SettingRule::AltCapture:
            // Both capture globals are written directly rather than through row.field. With "Y"
            // the grabber is forced off and End leaves GrabberCapture unread, so this load never
            // sets both to 1.
            if (Read(row) == kYes) {
                gAltGraphCapture = 1;
                gGrabberCapture = 0;
                return Next::End;
            }
            gAltGraphCapture = 0;
            return Next::Row;
        case SettingRule::GrabberCapture:
            *std::get<std::int16_t*>(row.field) = FlagValue(Read(row));
            return Next::Row;
    }
    // Reached only for a rule value outside the enumerators, which then loads nothing.
    return Next::Row;
}

}  // namespace

// A view over the static table, valid for the whole run.
std::span<const SettingRow> SettingRows() {
    return kRows;
}

QString JoinMediaPatterns(const QString& defaults, const QString& custom) {
    // Without custom types the defaults come back alone, so the joined list never gains a trailing
    // ";".
    return custom.isEmpty() ? defaults : defaults + u';' + custom;
}

bool IsPlayableToOpen(const QString& path) {
    // The extension is searched as "*.EXT;" in the list with ";" appended, so the last pattern
    // also matches and "*.RM;" cannot match inside "*.RMVB;". The extra "*.IFO;" lets the DVD
    // entry file through this test only. The search is case-sensitive.
    return (gMediaPatterns + ";*.IFO;").contains("*." + GetFileExt(path) + u';');
}

bool IsPlayableInList(const QString& path) {
    return (gMediaPatterns + u';').contains("*." + GetFileExt(path) + u';');
}

bool IsBadCustomType(const QString& type) {
    if (IsBadExtension(type) != 0 || type.toUpper() == u"IFO" || type.contains(u';')) return true;
    // The loop walks code points rather than UTF-16 units, so a character outside the basic plane
    // is tested as one.
    for (const char32_t c : type.toUcs4())
        if (!QChar::isPrint(c)) return true;
    return false;
}

QString LoadMyType() {
    QString result;
    QString known = gDefaultPatterns;  // a local copy; the shared value stays
    // Example: A="mp3", B="ogg", C="OGG" yields "*.OGG". MP3 is already a built-in type, and C
    // repeats B once upper-cased. Letters are visited in order, so the first of two duplicates
    // wins.
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        const QString v = GetMySetting(kSectionMyType, QString(QChar(letter)));
        if (v.isEmpty() || IsBadCustomType(v)) continue;
        const QString upper = v.toUpper();
        const QString pattern = "*." + upper;
        if ((known + u';').contains(pattern + u';')) continue;
        known += u';' + pattern;
        result += result.isEmpty() ? pattern : u';' + pattern;
    }
    return result;
}

void LoadMySet() {
    const std::span<const SettingRow> rows = SettingRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Stays Row when LoadRow does not return normally, so a failing row never stops or skips
        // the walk.
        Next next = Next::Row;
        // Every row stands alone: one that fails leaves its fields as they
        // were and the load goes on.
        Guarded([&] { next = LoadRow(rows[i]); });
        if (next == Next::End) return;
        if (next == Next::SkipDiscGroup) {
            // The fields of this extension's group and of every group after it.
            for (; i < rows.size() && IsDiscRule(rows[i].rule); ++i)
                std::get<QString*>(rows[i].field)->clear();
            // The inner loop leaves i on the first row after the disc run; stepping back lets the
            // outer ++i land on it. Example: if FileExte (row 13) fails, rows 13 to 18 are
            // cleared, i stops at 19 (SpeedRange), and that row is read next.
            --i;
        }
    }
}

}  // namespace tolvanix
