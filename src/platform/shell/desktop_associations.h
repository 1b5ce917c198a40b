// The desktop's own file associations, as a file manager or xdg-open finds
// them: our desktop entry "tolvanix.desktop" in the user's applications
// folder ($XDG_DATA_HOME/applications/, else ~/.local/share/applications/)
// and the defaults per MIME type in the user's mimeapps.list
// ($XDG_CONFIG_HOME/mimeapps.list, else ~/.config/mimeapps.list).
//
// The defaults of a MIME type are a list of desktop entries, the first one
// preferred. Making ours the default puts it first and keeps the entries
// that were there after it; taking ours away leaves them, so the previous
// default comes back. Every other line of mimeapps.list stays as it was,
// and the file is replaced atomically (a reader sees the old file or the
// new one). Our entry names as its MIME types just those it was made the
// default for: desktops fall back on any entry that names a type, so an
// entry that names one it is no longer the default for would stay its
// default when there is no other.
//
// Blocks briefly on file I/O; UI thread.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tolvanix::platform {

inline constexpr char kDesktopEntryId[] = "tolvanix.desktop";

// The MIME type shared-mime-info gives a file of this extension (by its name
// alone); "" when it knows none.
QString MimeTypeForExtension(const QString& extension);

QString DesktopEntryFile();
QString MimeAppsListFile();

// The program as it may stand in the Exec line of a desktop entry: the
// absolute path itself, when it needs neither quoting nor escaping there.
// Nothing for a relative path and for one holding a blank, a reserved
// character of the Exec rules (" ' \ > < ~ | & ; $ * ? # ` ( )), "%" or a
// character that is not printable: xdg-open splits Exec at blanks and
// reads no quotes, so such a path could not be started safely.
std::optional<QString> ExecProgramText(const QString& program);

// Writes our desktop entry: it starts the program with one file. The MIME
// types a former entry named stay. False when the program cannot stand in
// Exec (ExecProgramText) or the file cannot be written.
bool WriteDesktopEntry(const QString& name, const QString& program);
// Our desktop entry exists and starts this program.
bool DesktopEntryStarts(const QString& program);
// The MIME types our entry names.
QStringList DesktopEntryMimeTypes();

// Our entry becomes the first default of the MIME type (the entries that
// were there stay after it, ours only once) and names it. False when our
// entry does not exist.
bool SetDesktopDefault(const QString& mimeType);
// Our entry leaves the defaults of the MIME type (a line left with no entry
// goes) and no longer names it. True also when there was nothing to take
// away.
bool RemoveDesktopDefault(const QString& mimeType);
// Our entry is the first default of the MIME type in the user's
// mimeapps.list.
bool IsDesktopDefault(const QString& mimeType);

}  // namespace tolvanix::platform
