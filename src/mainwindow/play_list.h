// The play list of the main window: two parallel lists on kForm, the
// display rows (ListJustFile: "n. name", the playing row marked 1 in its
// item data) and the full paths (ListFullFile), in the same order. The
// panel's handlers, import and export live in play_list.cpp.
//
// List files (".LST") hold one full path per line, every line ended by
// CR LF, written in GB18030 and read as UTF-8 when the bytes are valid
// UTF-8, else as GB18030; a line that names no file so is tried in the
// other encoding.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tolvanix {

// Row indexes are 16-bit: the list takes no more rows than that.
inline constexpr int kMaxPlayListRows = 32767;

// The row text of the entry that stands at 0-based row `row`: "n. name".
QString PlayListRowText(int row, const QString& path);
// Appends the path as a new last row of both lists and selects it.
void AppendPlayListPath(const QString& path);
// Inserts the path at `row` of both lists (numbered row + 1) and selects it.
void InsertPlayListPath(int row, const QString& path);
// True when the path is in the play list already (paths compare exactly).
bool PlayListHasPath(const QString& path);

// Adds many paths to the play list as AppendPlayListPath and
// InsertPlayListPath do one by one: the paths already there are read once,
// so that telling whether one is there is a look-up, not a walk through
// every row, and the last row added is selected once, by Finish (or when
// the adder goes).
class PlayListAdder {
  public:
    PlayListAdder();
    ~PlayListAdder();
    PlayListAdder(const PlayListAdder&) = delete;
    PlayListAdder& operator=(const PlayListAdder&) = delete;
    bool Has(const QString& path) const { return paths_.contains(path); }
    void Append(const QString& path);
    void Insert(int row, const QString& path);
    void Finish();

  private:
    QSet<QString> paths_;
    int selected_ = -1;  // the row to select; -1: none added
};
// True when the list holds kMaxPlayListRows rows.
bool PlayListFull();

// The text of a list file for these paths: each followed by CR LF.
QString PlayListFileText(const QStringList& paths);
// The lines of a list file: each line ended by LF or CR LF (the CR no part
// of it), as it stands; a last line without its end is not one. Each line
// comes with the readings of its bytes: first as the whole file reads (UTF-8
// when all of it is valid UTF-8, a leading byte-order mark dropped; else
// GB18030), then the other encoding when it gives another text. Text
// written in GB18030 can be valid UTF-8 by chance (about one common Chinese
// character in six is; "山水" is), and a UTF-8 file can hold one damaged line.
QList<QStringList> PlayListFileLines(const QByteArray& bytes);
// "zqList" + the fourteen-digit time stamp + ".LST".
QString DefaultPlayListName();

}  // namespace tolvanix
