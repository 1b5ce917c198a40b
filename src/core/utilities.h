// Small stateless helpers for paths, files, names typed by the user, byte
// budgets, the two position bars and list searches. None passes a failure on:
// texts come back empty, tests false (or 0), searches -1, folders fall back
// to the program folder.
//
// Paths are POSIX: "/" separates, and where the Windows habit was a "\" we
// use "/" (AddBackslash keeps its name and appends "/"). Linux file names are
// case-sensitive, so paths compare exactly (ListFindPath); only extension
// tests ignore case.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tolvanix {

// --- path texts (never touch the file system) -------------------------------
// The path with a trailing "/" (unchanged when it has one; "" gives "/").
QString AddBackslash(const QString& path);
// Up to and including the last "/"; "" when there is none.
QString GetFileFolder(const QString& path);
// After the last "/"; the whole path when there is none.
QString GetFileName(const QString& path);
// Upper-case text after the last "." of the file name, without the dot; ""
// when the name has none or ends with it.
QString GetFileExt(const QString& path);

// --- file-system tests --------------------------------------------------------
// The path when it names a regular file (hidden ones count, folders do not);
// "" at once for "", ".", "..", a trailing "/" and "?" or "*" in the path.
QString ExistingFile(const QString& path);
// The path when it names a folder (a trailing "/" is allowed); "" at once for
// "", ".", "..", a relative path and "?" or "*" in the path.
QString ExistingFolder(const QString& path);
// False only for a readable regular file of more than 0 bytes.
bool IsFileEmpty(const QString& path);

// --- special folders ----------------------------------------------------------
// Folder of the system's shared libraries (the platform's SystemFolder,
// "/usr/lib/" by default) with a trailing "/"; "" when it does not exist.
QString GetSystemDir();
// The user's Pictures folder ($XDG_PICTURES_DIR, else the desktop's own
// setting) with a trailing "/" when it exists, else our per-user data folder
// (created when missing, with "/"); gAppDir when neither can be had.
QString GetMyPicturesDir();
// "MyLIST" in our per-user data folder ($XDG_DATA_HOME/tolvanix/, else
// ~/.local/share/tolvanix/), created when missing, without a trailing "/";
// gAppDir when it cannot be made.
QString GetMyListDir();

// --- whole files and time stamps ---------------------------------------------
// The file's text: UTF-8 when its bytes are valid UTF-8, else GB18030; "" on
// any failure and for anything but a regular file.
QString ReadWholeFile(const QString& path);
// Replaces the file with the text in GB18030 (no byte-order mark, no
// terminator). Written to a temporary file and renamed, so a failed write
// keeps the old file; a read-only file stays unchanged. True on success.
bool WriteWholeFile(const QString& text, const QString& path);
// Fourteen digits of the local date and time, year to second.
QString GetTimeStamp();
QString FormatTimeStamp(const QDateTime& when);

// --- names typed by the user: 1 = bad, 0 = good ------------------------------
// A folder below a disc root: at most 24 ANSI bytes, not blank, none of
// \ : * ? > < | ", and never absolute or climbing out with "..".
std::int16_t IsBadFolderName(const QString& name);
// A file-name prefix: at most 10 ANSI bytes, not blank, not starting with
// ".", none of \ : * ? > < | ", never absolute or climbing out with "..".
std::int16_t IsBadNamePrefix(const QString& name);
// An extension: 1 to 4 ANSI bytes, none of \ / : * ? > < | . " or a blank.
std::int16_t IsBadExtension(const QString& name);

// The text without the blanks at both ends; other white space stays.
QString TrimBlanks(const QString& text);

// --- byte budgets in ANSI (GB18030) bytes -------------------------------------
std::int32_t AnsiByteLen(const QString& text);
// Longest leading part within maxBytes; never splits a character.
QString TruncateToBytes(const QString& text, std::int32_t maxBytes);

// --- position bars: main-bar twips <-> video-bar twips, truncating ------------
std::int32_t MainToVideoX(std::int32_t x);
std::int32_t VideoToMainX(std::int32_t x);

// --- whole numbers ------------------------------------------------------------
inline std::int32_t KeyCodeToLong(std::int16_t keyCode) {
    return keyCode;
}
// The ceiling: 2.0 gives 2, 2.1 gives 3, -2.5 gives -2.
std::int32_t CeilingToLong(float v);
// The two conversions to a 32-bit whole number: truncation toward zero, and
// rounding to nearest with halves to even. Both clamp to the 32-bit range;
// NaN gives 0.
std::int32_t TruncToLong(double v);
std::int32_t RoundToLong(double v);

// --- list searches over a list's item texts ------------------------------------
// First item equal to the text ignoring case; -1 when none.
std::int16_t ListFindExact(const QStringList& items, const QString& text);
// Among the items equal ignoring case, the first equal with case; else the
// first ignoring case; -1 when none.
std::int16_t ListFindExactCase(const QStringList& items, const QString& text);
// First item equal to the path exactly (Linux paths are case-sensitive);
// -1 when none.
std::int16_t ListFindPath(const QStringList& items, const QString& path);

}  // namespace tolvanix
