#include "mainwindow/play_list.h"

#include "mainwindow/main_form.h"
#include "platform/win/drop_files.h"

namespace tolvanix {

// The panel's design and handlers come with the play list.
void KForm::DesignPlayList() {}
void KForm::DropListFiles(platform::Hdrop drop) {
    platform::DragFinish(drop);
}
void KForm::PlayListReorder() {}
void KForm::TogglePlayListPanel() {}

QString PlayListRowText(int, const QString&) {
    return {};
}
void AppendPlayListPath(const QString&) {}
bool PlayListHasPath(const QString&) {
    return false;
}
QString PlayListFileText(const QStringList&) {
    return {};
}
QStringList PlayListFileLines(const QString&) {
    return {};
}
QString DefaultPlayListName() {
    return {};
}

}  // namespace tolvanix
