// Real Qt input events for tests: sent through QApplication::notify, so
// event filters, propagation and the widgets' own handling all run.
#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tolvanix::test {

inline void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Qt::MouseButtons held = Qt::NoButton;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) held = button;
    if (type == QEvent::MouseMove) held = button;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
    QApplication::sendEvent(w, &e);
}

inline void Click(QWidget* w, QPoint pos = {3, 3}, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(w, QEvent::MouseButtonPress, pos, button, mods);
    Mouse(w, QEvent::MouseButtonRelease, pos, button, mods);
}

inline void DoubleClick(QWidget* w, QPoint pos = {3, 3}) {
    Click(w, pos);
    Mouse(w, QEvent::MouseButtonDblClick, pos);
    Mouse(w, QEvent::MouseButtonRelease, pos);
}

inline void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
}

// A drop as the window system delivers it: enter, then drop, on the
// window of the (shown) widget at pos in the widget's coordinates.
inline void DropOn(QWidget* w, const QMimeData* mime, QPoint pos) {
    QWindow* win = w->window()->windowHandle();
    if (win == nullptr) return;
    const QPoint at = w->mapTo(w->window(), pos);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win, &drop);
}

// Runs queued calls (posted messages, deferred deletions) without waiting.
inline void Drain() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Once the next pop-up menu is up, triggers its item with that text (or
// the submenu path's last item) and closes the menus, as a user's choice
// would. Records what the menu offered in *seen when given.
inline void ChooseFromNextPopup(QStringList path, QStringList* seen = nullptr) {
    QTimer::singleShot(0, [path, seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        QList<QMenu*> open{menu};
        for (qsizetype step = 0; step < path.size() && menu != nullptr; ++step) {
            QAction* hit = nullptr;
            for (QAction* a : menu->actions()) {
                if (seen != nullptr && step == 0)
                    *seen << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (a->text() == path[step]) hit = a;
            }
            if (hit == nullptr) break;
            if (step + 1 == path.size()) {
                hit->trigger();
                break;
            }
            if (hit->menu() == nullptr) break;
            Q_EMIT hit->menu()->aboutToShow();
            menu = hit->menu();
            open << menu;
        }
        for (QMenu* m : open) m->close();
    });
}

}  // namespace tolvanix::test
