#include "platform/shell/desktop_associations.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <functional>

#include "platform/files/atomic_file.h"

namespace tolvanix::platform {
namespace {

constexpr char kDefaultsGroup[] = "[Default Applications]";
constexpr char kEntryGroup[] = "[Desktop Entry]";
// The field code for one local file: xdg-open and the desktops put the path
// there as one argument.
constexpr char kFileFieldCode[] = " %f";

QString UserFolder(const char* variable, const char* fallbackBelowHome) {
    const QString v = qEnvironmentVariable(variable);
    if (!v.isEmpty() && QDir::isAbsolutePath(v)) return v;
    return QDir::homePath() + u'/' + QLatin1String(fallbackBelowHome);
}

// The file's bytes; nothing when it exists but cannot be read (it must not
// be written over then), empty when it does not exist.
std::optional<QByteArray> ReadIfAny(const QString& path) {
    QFile f(path);
    if (!f.exists()) return QByteArray();
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

bool IsGroupHeader(const QByteArray& line) {
    return line.trimmed().startsWith('[');
}

// The key of a "key=value" line; empty for comments and other lines.
QByteArray KeyOf(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    if (t.startsWith('#')) return {};
    const qsizetype eq = t.indexOf('=');
    return eq <= 0 ? QByteArray() : t.left(eq).trimmed();
}

QByteArrayList EntriesOf(const QByteArray& line) {
    QByteArrayList entries;
    for (const QByteArray& part : line.mid(line.indexOf('=') + 1).split(';')) {
        const QByteArray entry = part.trimmed();
        if (!entry.isEmpty()) entries << entry;
    }
    return entries;
}

QByteArray DefaultsLine(const QByteArray& key, const QByteArrayList& entries) {
    return key + '=' + entries.join(';') + ';';
}

using EntriesEdit = std::function<QByteArrayList(QByteArrayList)>;

// Edits the defaults of one MIME type in mimeapps.list: every line of the
// key in the defaults group (readers differ in which of two they take), or
// a new line when there is none. An edit that leaves no entry removes the
// line.
bool EditDefaults(const QString& mimeType, const EntriesEdit& edit) {
    const QByteArray key = mimeType.toUtf8();
    if (key.isEmpty()) return false;
    const QString path = MimeAppsListFile();
    const std::optional<QByteArray> before = ReadIfAny(path);
    if (!before) return false;

    QByteArrayList lines = before->split('\n');
    const bool endsWithNewline = before->isEmpty() || before->endsWith('\n');
    if (endsWithNewline) lines.removeLast();  // what follows the last newline

    qsizetype group = -1;
    for (qsizetype i = 0; i < lines.size() && group < 0; ++i)
        if (lines[i].trimmed() == kDefaultsGroup) group = i;

    bool found = false;
    qsizetype groupEnd = group < 0 ? -1 : group + 1;  // after its last line that is not blank
    if (group >= 0) {
        for (qsizetype i = group + 1; i < lines.size() && !IsGroupHeader(lines[i]);) {
            if (KeyOf(lines[i]) != key) {
                if (!lines[i].trimmed().isEmpty()) groupEnd = i + 1;
                ++i;
                continue;
            }
            found = true;
            const QByteArrayList was = EntriesOf(lines[i]);
            const QByteArrayList entries = edit(was);
            if (entries.isEmpty()) {
                lines.removeAt(i);
                continue;
            }
            if (entries != was) lines[i] = DefaultsLine(key, entries);  // else it stays as written
            groupEnd = ++i;
        }
    }
    if (!found) {
        const QByteArrayList entries = edit({});
        if (entries.isEmpty()) return true;
        if (group < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QByteArray();
            lines << kDefaultsGroup;
            groupEnd = lines.size();
        }
        lines.insert(groupEnd, DefaultsLine(key, entries));
    }

    QByteArray after = lines.join('\n');
    if (!lines.isEmpty() && (endsWithNewline || !found)) after += '\n';
    if (after == *before) return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // A link to the file stays a link: the atomic write replaces its file.
    return WriteFileAtomically(path, after);
}

// The entries of the MIME type's first line in the defaults group.
QByteArrayList DefaultsOf(const QString& mimeType) {
    const std::optional<QByteArray> contents = ReadIfAny(MimeAppsListFile());
    if (!contents) return {};
    const QByteArray key = mimeType.toUtf8();
    bool inGroup = false;
    for (const QByteArray& line : contents->split('\n')) {
        if (IsGroupHeader(line))
            inGroup = line.trimmed() == kDefaultsGroup;
        else if (inGroup && KeyOf(line) == key)
            return EntriesOf(line);
    }
    return {};
}

// A value of the string kinds of a desktop entry.
QByteArray EscapedValue(const QString& text) {
    QByteArray out;
    for (const char c : text.toUtf8()) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

QByteArray ExecLine(const QString& programText) {
    return "Exec=" + programText.toUtf8() + kFileFieldCode;
}

// The lines of our entry's group; nothing when there is no entry.
std::optional<QByteArrayList> EntryLines() {
    QFile f(DesktopEntryFile());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArrayList lines;
    bool inGroup = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (IsGroupHeader(line))
            inGroup = line.trimmed() == kEntryGroup;
        else if (inGroup)
            lines << line;
    }
    return lines;
}

QByteArray EntryValue(const QByteArrayList& lines, const QByteArray& key) {
    for (const QByteArray& line : lines)
        if (KeyOf(line) == key) return line.mid(line.indexOf('=') + 1).trimmed();
    return {};
}

QByteArrayList MimeTypesOf(const QByteArrayList& lines) {
    QByteArrayList types;
    for (const QByteArray& t : EntryValue(lines, "MimeType").split(';'))
        if (!t.trimmed().isEmpty()) types << t.trimmed();
    return types;
}

bool WriteEntry(const QByteArray& name, const QByteArray& exec, const QByteArrayList& mimeTypes) {
    QByteArray entry = QByteArray(kEntryGroup) + '\n';
    entry += "Type=Application\n";
    entry += "Name=" + name + '\n';
    entry += exec + '\n';
    entry += "Terminal=false\n";
    // Only for opening files: the applications menu is not ours to fill.
    entry += "NoDisplay=true\n";
    if (!mimeTypes.isEmpty()) entry += "MimeType=" + mimeTypes.join(';') + ";\n";
    const QString path = DesktopEntryFile();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    return WriteFileAtomically(path, entry);
}

// Rewrites our entry with other MIME types; false when there is none.
bool EditEntryMimeTypes(const std::function<QByteArrayList(QByteArrayList)>& edit) {
    const std::optional<QByteArrayList> lines = EntryLines();
    if (!lines) return false;
    const QByteArrayList was = MimeTypesOf(*lines);
    const QByteArrayList types = edit(was);
    if (types == was) return true;
    return WriteEntry(EntryValue(*lines, "Name"), "Exec=" + EntryValue(*lines, "Exec"), types);
}

}  // namespace

QString MimeTypeForExtension(const QString& extension) {
    if (extension.isEmpty()) return {};
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName("file." + extension.toLower());
    return types.isEmpty() ? QString() : types.first().name();
}

QString DesktopEntryFile() {
    return UserFolder("XDG_DATA_HOME", ".local/share") + "/applications/" + QLatin1String(kDesktopEntryId);
}

QString MimeAppsListFile() {
    return UserFolder("XDG_CONFIG_HOME", ".config") + "/mimeapps.list";
}

std::optional<QString> ExecProgramText(const QString& program) {
    if (!program.startsWith(u'/')) return std::nullopt;
    static const QString kNeedsQuoting = QStringLiteral(" \t\n\"'\\><~|&;$*?#`()%");
    for (const char32_t c : program.toUcs4())
        if (!QChar::isPrint(c) || (c < 0x80 && kNeedsQuoting.contains(QChar(c)))) return std::nullopt;
    return program;
}

bool WriteDesktopEntry(const QString& name, const QString& program) {
    const std::optional<QString> exec = ExecProgramText(program);
    if (!exec) return false;
    const std::optional<QByteArrayList> lines = EntryLines();
    return WriteEntry(EscapedValue(name), ExecLine(*exec), lines ? MimeTypesOf(*lines) : QByteArrayList());
}

bool DesktopEntryStarts(const QString& program) {
    const std::optional<QString> exec = ExecProgramText(program);
    const std::optional<QByteArrayList> lines = EntryLines();
    return exec && lines && "Exec=" + EntryValue(*lines, "Exec") == ExecLine(*exec);
}

QStringList DesktopEntryMimeTypes() {
    QStringList types;
    if (const std::optional<QByteArrayList> lines = EntryLines())
        for (const QByteArray& t : MimeTypesOf(*lines)) types << QString::fromUtf8(t);
    return types;
}

bool SetDesktopDefault(const QString& mimeType) {
    const QByteArray type = mimeType.toUtf8();
    // The entry names the type before it becomes its default.
    const bool named = EditEntryMimeTypes([&](QByteArrayList types) {
        if (!types.contains(type)) types << type;
        return types;
    });
    return named && EditDefaults(mimeType, [](QByteArrayList entries) {
               entries.removeAll(kDesktopEntryId);
               entries.prepend(kDesktopEntryId);
               return entries;
           });
}

bool RemoveDesktopDefault(const QString& mimeType) {
    const bool removed = EditDefaults(mimeType, [](QByteArrayList entries) {
        entries.removeAll(kDesktopEntryId);
        return entries;
    });
    const QByteArray type = mimeType.toUtf8();
    EditEntryMimeTypes([&](QByteArrayList types) {
        types.removeAll(type);
        return types;
    });
    return removed;
}

bool IsDesktopDefault(const QString& mimeType) {
    const QByteArrayList entries = DefaultsOf(mimeType);
    return !entries.isEmpty() && entries.first() == kDesktopEntryId;
}

}  // namespace tolvanix::platform
