// Real Qt input events for tests: sent through QApplication::notify, so
// event filters, propagation and the widgets' own handling all run.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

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

// Runs queued calls (posted messages, deferred deletions) without waiting.
inline void Drain() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace tolvanix::test
