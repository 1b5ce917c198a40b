/*
 * Maps opaque positive ids to live Qt objects through one table. Each object is also marked with
 * its id in a dynamic property, so a repeat request finds the same handle. An entry goes when its
 * object's destroyed signal fires, and any lookup that meets a dead QPointer drops the entry too.
 * The first handle given to a widget also hooks it into the message translator and the window
 * keeper.
 */
#include "platform/win/handle_table.h"

#include <QMenu>
#include <QWidget>
#include <limits>
#include <unordered_map>

#include "platform/win/window_internal.h"
#include "platform/win/window_keeper.h"

namespace tolvanix::platform {
namespace {

constexpr const char* kHandleProperty = "tolvanixHandle";

std::unordered_map<Hwnd, detail::WindowEntry>& Table() {
    static std::unordered_map<Hwnd, detail::WindowEntry> table;
    return table;
}

Hwnd NextHandle() {
    // Handles grow and are never reused, so a handle kept past its window's
    // death can never name a newer window. Starting above the small values
    // keeps handles apart from the HWND_* insert-after codes.
    static Hwnd next = 0x100;
    // At the largest value no more handles are given out, so HandleOf answers 0 instead of
    // wrapping onto an id already used.
    if (next == std::numeric_limits<Hwnd>::max()) return 0;
    return next++;
}

}  // namespace

namespace detail {

WindowEntry* EntryOf(Hwnd h) {
    if (h <= 0) return nullptr;
    auto it = Table().find(h);
    if (it == Table().end()) return nullptr;
    // A dead object's entry is erased by the first lookup that finds it, and that lookup answers
    // null.
    if (it->second.object.isNull()) {
        Table().erase(it);
        return nullptr;
    }
    return &it->second;
}

}  // namespace detail

Hwnd HandleOf(QObject* obj) {
    if (obj == nullptr) return 0;
    if (Hwnd h = ExistingHandleOf(obj)) return h;
    const Hwnd h = NextHandle();
    if (h == 0) return 0;
    detail::WindowEntry entry;
    entry.object = obj;
    Table().emplace(h, std::move(entry));
    obj->setProperty(kHandleProperty, h);
    QObject::connect(obj, &QObject::destroyed, [h] { Table().erase(h); });
    if (obj->isWidgetType()) {
        detail::InstallMessageTranslator(obj);
        detail::KeepTopLevel(static_cast<QWidget*>(obj));
        detail::KeepNativeStacking(static_cast<QWidget*>(obj));
    }
    return h;
}

Hwnd ExistingHandleOf(const QObject* obj) {
    if (obj == nullptr) return 0;
    const QVariant v = obj->property(kHandleProperty);
    if (!v.isValid()) return 0;
    const Hwnd h = v.toInt();
    return detail::EntryOf(h) != nullptr ? h : 0;
}

QObject* ObjectOf(Hwnd h) {
    detail::WindowEntry* e = detail::EntryOf(h);
    return e != nullptr ? e->object.data() : nullptr;
}

QWidget* WidgetOf(Hwnd h) {
    return qobject_cast<QWidget*>(ObjectOf(h));
}

QMenu* MenuOf(Hwnd h) {
    return qobject_cast<QMenu*>(ObjectOf(h));
}

bool IsWindow(Hwnd h) {
    return WidgetOf(h) != nullptr;
}

void SetWindowClassName(Hwnd h, const QString& className) {
    if (detail::WindowEntry* e = detail::EntryOf(h)) e->className = className;
}

QString GetClassName(Hwnd h) {
    detail::WindowEntry* e = detail::EntryOf(h);
    if (e == nullptr) return {};
    if (!e->className.isEmpty()) return e->className;
    // Without a set name, the Qt class name answers instead, such as "QPushButton" for a push
    // button.
    return QString::fromLatin1(e->object->metaObject()->className());
}

}  // namespace tolvanix::platform
