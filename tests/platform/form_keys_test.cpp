// Keys a focused control leaves alone go on to its parents; the form with
// key preview sees each key once, however the window system places the
// events in memory.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <vector>

#include "platform/forms/forms.h"

using namespace tolvanix::platform::forms;

namespace {

// One key event, made in the same place for every key as the window
// system's event loop makes them (press and release alike).
__attribute__((noinline)) void SendKey(QWidget* w, QEvent::Type type, int key, quint64 time) {
    QKeyEvent e(type, key, Qt::NoModifier, QString(QChar(key).toLower()));
    e.setTimestamp(time);
    QApplication::sendEvent(w, &e);
}

void PressAndRelease(QWidget* w, int key, quint64 time) {
    SendKey(w, QEvent::KeyPress, key, time);
    SendKey(w, QEvent::KeyRelease, key, time + 1);
}

TEST(FormKeys, EveryKeyAButtonLeavesAloneReachesThePreviewOnce) {
    Form f("keys");
    CommandButton button{&f, "CommGetFocus"};
    f.SetKeyPreview(true);
    std::vector<int> down;
    f.onKeyDown = [&](std::int16_t& code, std::int16_t) { down.push_back(code); };
    f.Show();
    button.SetFocus();
    quint64 time = 1000;
    for (const int key : {Qt::Key_F, Qt::Key_G, Qt::Key_G, Qt::Key_H}) {
        PressAndRelease(button.widget(), key, time);
        time += 10;
    }
    EXPECT_EQ(down, (std::vector<int>{0x46, 0x47, 0x47, 0x48}));
}

}  // namespace
