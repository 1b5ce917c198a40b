/*
 * Keeps the open drop handles in one map from handle to the dropped paths and the drop point.
 * MakeDrop stores an entry under a fresh id, DragQueryFile and DragQueryPoint read it, and
 * DragFinish erases it, after which queries on that handle answer 0 or false. DragAcceptFiles sets
 * both the window entry's flag and the widget's own Qt accept-drops switch.
 */
#include "platform/win/drop_files.h"

#include <QWidget>
#include <map>

#include "platform/win/handle_table.h"
#include "platform/win/window_internal.h"

namespace tolvanix::platform {
namespace {

struct Drop {
    QStringList paths;
    Point where;
};

std::map<Hdrop, Drop>& Drops() {
    static std::map<Hdrop, Drop> drops;
    return drops;
}

}  // namespace

bool DragAcceptFiles(Hwnd h, bool accept) {
    detail::WindowEntry* e = detail::EntryOf(h);
    QWidget* w = WidgetOf(h);
    if (e == nullptr || w == nullptr) return false;
    e->acceptsFiles = accept;
    w->setAcceptDrops(accept);
    return true;
}

bool AcceptsFiles(Hwnd h) {
    detail::WindowEntry* e = detail::EntryOf(h);
    return e != nullptr && e->acceptsFiles;
}

Hdrop MakeDrop(const QStringList& paths, Point where) {
    static Hdrop next = 1;
    const Hdrop id = next++;
    Drops().emplace(id, Drop{paths, where});
    return id;
}

// For a drop of two paths, index kDragQueryCount answers 2, index 1 answers the length of the
// second path, and index 2 answers 0. Path may be null to ask only for the length.
Uint DragQueryFile(Hdrop drop, Uint index, QString* path) {
    auto it = Drops().find(drop);
    if (it == Drops().end()) return 0;
    const QStringList& paths = it->second.paths;
    if (index == kDragQueryCount) return static_cast<Uint>(paths.size());
    if (index >= static_cast<Uint>(paths.size())) return 0;
    const QString& p = paths[static_cast<qsizetype>(index)];
    if (path != nullptr) *path = p;
    return static_cast<Uint>(p.size());
}

bool DragQueryPoint(Hdrop drop, Point* p) {
    auto it = Drops().find(drop);
    if (it == Drops().end() || p == nullptr) return false;
    *p = it->second.where;
    return true;
}

void DragFinish(Hdrop drop) {
    Drops().erase(drop);
}

int OpenDropCount() {
    return static_cast<int>(Drops().size());
}

}  // namespace tolvanix::platform
