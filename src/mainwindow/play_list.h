// The play list of the main window: two parallel lists on kForm, the
// display rows (ListJustFile: "n. name", the playing row marked 1 in its
// item data) and the full paths (ListFullFile), in the same order. The
// panel's handlers, import and export live in play_list.cpp.
//
// List files (".LST") hold one full path per line, every line ended by
// CR LF, written in GB18030 and read as UTF-8 when the bytes are valid
// UTF-8, else as GB18030.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tolvanix {

// The row text of the entry that stands at 0-based row `row`.
QString PlayListRowText(int row, const QString& path);
// Appends the path as a new last row of both lists and selects it.
void AppendPlayListPath(const QString& path);
// True when the path is in the play list already.
bool PlayListHasPath(const QString& path);

// The text of a list file for these paths: each followed by CR LF.
QString PlayListFileText(const QStringList& paths);
// The lines of a list file's text: each line ended by CR LF, as it stands;
// a last line without CR LF is not one.
QStringList PlayListFileLines(const QString& text);
// "zqList" + the fourteen-digit time stamp + ".LST".
QString DefaultPlayListName();

}  // namespace tolvanix
