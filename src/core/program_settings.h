// The mirror of the user's settings, the custom disc layout and the lists of
// playable types. Filled once at start by LoadMySet (the main window's load
// calls it after InitPlayerDefaults has set gDefaultPatterns); afterwards
// only the settings dialog, the custom-types dialog, the video window's hide
// toggle and the topmost toggle change single fields.
//
// Before the load every field holds its zero value (empty text or 0).
#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <variant>

namespace tolvanix {

// --- Settings -------------------------------------------------------------------
extern std::int16_t gTopmost;                // 1: main window (and shown video window) topmost
extern QString gIconFlag;                    // "Y": custom icon on the main window, "N": built-in
extern QString gMyIcoPath;                   // custom icon file, "" when none
extern QString gImageFlag;                   // "Y": custom logo on the face, "N": built-in
extern QString gMyImagePath;                 // custom logo picture, "" when none
extern QString gTotalTimeFlag;               // TimeDisplay: kTimeTotal or kTimeRemaining
extern QString gIdleInfoText;                // information line while nothing is open
extern std::int16_t gDblClickActivatesMain;  // double click on the picture activates the main window
extern std::int16_t gVideoHide;              // the video window stays hidden when media opens
extern QString gVideoShowMode;               // VideoShowMode: kShowNormal, kShowSimple, kShowMinimal
extern std::int32_t gVideoInitWidth;         // pixels, 400..600
extern std::int32_t gVideoMinWidth;          // pixels, 250..350
extern QString gVideoCaption;                // video window caption in the normal frame mode
extern std::int16_t gShowCtlBarOnHover;      // control bar shown when the pointer enters its band
extern float gSpeedStep;                     // 0.1 .. 0.5, step of the speed levels
extern std::int16_t gAutoPlaySaveFile;       // started without a file: open the newest recent one
extern std::int16_t gAutoPlayDisc;           // a disc arriving is opened at once
extern std::int16_t gSaveRecentOnExit;       // the recent list is written at exit
extern std::int16_t gFlashSelfMode;          // Flash movies play stand-alone
extern std::int16_t gAltGraphCapture;        // a second graph renders the file for picture saving
extern std::int16_t gGrabberCapture;         // a frame grabber in each graph; never with the above

// TimeDisplay
inline constexpr char kTimeTotal[] = "N";
inline constexpr char kTimeRemaining[] = "M";
// VideoShowMode
inline constexpr char kShowNormal[] = "N";
inline constexpr char kShowSimple[] = "Y";
inline constexpr char kShowMinimal[] = "S";

// --- CustomDiscLayout: "" = not set; an empty gDiscFileExt means no layout ------
extern QString gDiscFileExt;
extern QString gDiscFilePrefix;
extern QString gDiscFileDir;
extern QString gDiscMenuExt;
extern QString gDiscMenuPrefix;
extern QString gDiscMenuDir;

// --- MediaTypes: "*.EXT" patterns joined by ";" without a closing ";" ----------
// The sixteen built-in types, in their fixed order.
inline constexpr char kBuiltInPatterns[] =
    "*.CDA;*.MID;*.MP3;*.WAV;*.WMA;*.ASF;*.AVI;*.DAT;*.FLV;*.MKV;*.MP4;*.MPG;*.RM;*.RMVB;*.WMV;*.SWF";
extern QString gDefaultPatterns;  // kBuiltInPatterns, set by InitPlayerDefaults
extern QString gCustomPatterns;   // the user's types, "" when none (LoadMyType)
extern QString gMediaPatterns;    // the join of both (ApplyMySet and the custom-types dialog)

// gMediaPatterns from the other two.
QString JoinMediaPatterns(const QString& defaults, const QString& custom);

// The two playable tests. Opening, the open dialog and drops accept the DVD
// entry file (IFO); the play list, the recent list and the start-up do not.
bool IsPlayableToOpen(const QString& path);
bool IsPlayableInList(const QString& path);

// A custom type, typed or stored, that cannot be one: a bad extension
// (IsBadExtension), "IFO" in any case, or a text holding ";" (it separates
// the patterns) or a character that is not printable.
bool IsBadCustomType(const QString& type);

// --- the load ------------------------------------------------------------------
void LoadMySet();
QString LoadMyType();

// The settings as data: one row per registry value the load reads, in the
// order it reads them.
enum class SettingRule : std::uint8_t {
    CustomTypes,  // "A".."Z" of the section, by LoadMyType
    Flag,         // "Y" exactly gives 1, anything else 0
    Choice,       // one of `choices` (exact), else `fallback`
    Caption,      // trimmed, cut to 32 ANSI bytes; the string `fallbackId` when empty
    Width,        // whole part of the number in [low, high], else the string `fallbackId`
    CustomIcon,   // kept when the file loads as a 16x16 icon, else forgotten and written back
    CustomImage,  // kept when the file loads as a picture, else forgotten and written back
    DiscExt,      // disc layout extension: valid and one of the built-in types
    DiscPrefix,   // disc layout file-name prefix, "" when invalid
    DiscDir,      // disc layout folder, "" when invalid
    SpeedRange,   // n in -2..2 gives n / 10 + 0.3; below 0.1, above 0.5
    AltCapture,   // "Y": alternate graph on, grabber off and the load ends
    GrabberCapture,
};

using SettingField = std::variant<std::int16_t*, std::int32_t*, float*, QString*>;

struct SettingRow {
    const char* section;  // below HKEY_CURRENT_USER\Software
    const char* name;
    SettingRule rule;
    SettingField field;
    const char* fallback = "";       // Choice: the value when nothing valid is stored
    const char* choices = "";        // Choice: the other accepted values, each one character
    int fallbackId = 0;              // Caption, Width: string table entry of the default
    int low = 0, high = 0;           // Width: the accepted range
    const char* flagName = nullptr;  // CustomIcon, CustomImage: the companion flag value
    QString* flagField = nullptr;    //   and its field
};

// The table LoadMySet walks.
std::span<const SettingRow> SettingRows();

// Byte budget of the idle text and the video caption.
inline constexpr int kCaptionBytes = 32;

}  // namespace tolvanix
