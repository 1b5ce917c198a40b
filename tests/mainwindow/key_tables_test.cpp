// The key tables: which shift states reach which table, keys standing still
// while a dialog is up, the disc-entry keys and the keys acting on the
// main window itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "core/status_texts.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/menus_fixture.h"
#include "mainwindow/window_procs.h"
#include "platform/win/win.h"

namespace tolvanix {
namespace {

using platform::kAltMask;
using platform::kCtrlMask;
using platform::kShiftMask;

class KeyTables : public test::MainWindowTest {
  protected:
    // A video CD whose menu entry plays, with `entries` disc files.
    static void DiscMenuEntryPlays(int entries) {
        // Puts the shared state where plain keys pick a disc entry: a disc is open and playing
        // from its menu list, entry 1 is current, and the root and pattern give the entries a
        // folder to open from.
        Opened(MediaDisc, OpenSeekable, PlayPlaying, QStringLiteral("/media/cd/SEGMENT/ITEM0001.DAT"));
        gDiscRoot = QStringLiteral("/media/cd/");
        gDiscFilePattern = QStringLiteral("MPEGAV/*.DAT");
        gDiscFromMenuList = DiscListMenu;
        gDiscFileIndex = 1;
        gDiscFileEntries.clear();
        // Names are zero-padded to two digits, so 12 entries give AVSEQ01 through AVSEQ12.
        for (int i = 1; i <= entries; ++i)
            gDiscFileEntries << QStringLiteral("AVSEQ%1.DAT").arg(i, 2, 10, QChar('0'));
    }
};

// Digits 1 to 9 pick entries 1 to 9, and letters go on from 10, so 'K' is 'A' + 10 = 20 and 'U' is
// 30; 'V' would be 31 of 30 entries and picks nothing.
TEST_F(KeyTables, DiscKeysChooseAnEntryByNumber) {
    struct Case {
        int code;
        int entry;  // 0: nothing happens
    };
    const Case cases[] = {
        {'1', 1},           {'3', 3}, {'9', 9}, {'A', 10}, {'K', 20},
        {'U', 30},          {'0', 0}, {'V', 0}, {'Z', 0},  {0x63 /* keypad 3 */, 0},
        {0x70 /* F1 */, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The state is set again for each case, because a choice moves the index and switches the
        // list away from the menu.
        DiscMenuEntryPlays(30);
        kForm->LabPlayInfo.SetCaption(QStringLiteral("before"));
        DispatchKeyDown(static_cast<std::int16_t>(c.code), 0);
        if (c.entry == 0) {
            EXPECT_EQ(gDiscFileIndex, 1);
            EXPECT_EQ(gDiscFromMenuList, DiscListMenu);
            EXPECT_EQ(kForm->LabPlayInfo.Caption(), "before");
        } else {
            EXPECT_EQ(gDiscFileIndex, c.entry);
            EXPECT_EQ(gDiscFromMenuList, DiscListFiles) << "the disc-file list is now the current list";
            // The entry is opened under its path; the folder does not exist,
            // so the open fails and says so.
            EXPECT_EQ(gMediaPath, "/media/cd/MPEGAV/" + gDiscFileEntries.at(c.entry - 1));
            // The failed open writes its status text over the caption and moves the line back to
            // the left edge.
            EXPECT_EQ(kForm->LabPlayInfo.Caption(), kStatusFailed + gDiscFileEntries.at(c.entry - 1));
            EXPECT_EQ(kForm->LabPlayInfo.Left(), 0);
        }
    }
}

// With two entries, '3' is out of range and '2' is taken; after that the disc-file list is
// current, so the menu keys stop.
TEST_F(KeyTables, DiscKeysOnlyWhileAMenuEntryOfADiscListPlays) {
    // Two entries: the third cannot be chosen.
    DiscMenuEntryPlays(2);
    DispatchKeyDown('3', 0);
    EXPECT_EQ(gDiscFileIndex, 1);
    DispatchKeyDown('2', 0);
    EXPECT_EQ(gDiscFileIndex, 2);
    // Now a disc-file entry plays: plain keys do nothing.
    DispatchKeyDown('1', 0);
    EXPECT_EQ(gDiscFileIndex, 2);

    // Each spoiler breaks a single condition, so any one of them alone must be enough to keep the
    // keys still.
    const std::function<void()> spoilers[] = {
        [] { gMediaKind = MediaFile; },
        [] { gDiscRoot.clear(); },
        [] { gDiscFilePattern.clear(); },
    };
    for (const auto& spoil : spoilers) {
        DiscMenuEntryPlays(5);
        spoil();
        DispatchKeyDown('3', 0);
        EXPECT_EQ(gDiscFileIndex, 1);
    }
}

// Shift, or Ctrl and Alt together, reaches no table, so neither '3' nor the exit key acts under
// those states.
TEST_F(KeyTables, OnlyCtrlAltAndNoShiftReachATable) {
    DiscMenuEntryPlays(5);
    for (std::int16_t shift : {kShiftMask, std::int16_t(kShiftMask | kCtrlMask),
                               std::int16_t(kCtrlMask | kAltMask), std::int16_t(kShiftMask | kAltMask)}) {
        DispatchKeyDown('3', shift);
        DispatchKeyDown('X', shift);
        EXPECT_EQ(gDiscFileIndex, 1) << shift;
        EXPECT_TRUE(kForm.IsLoaded()) << shift;
    }
    // Ctrl has no X and Alt no 3.
    DispatchKeyDown('X', kCtrlMask);
    DispatchKeyDown('3', kAltMask);
    EXPECT_TRUE(kForm.IsLoaded());
    EXPECT_EQ(gDiscFileIndex, 1);
    DispatchKeyDown('X', kAltMask);
    EXPECT_FALSE(kForm.IsLoaded()) << "Alt+X ends the player";
}

TEST_F(KeyTables, NoKeyActsWhileADialogIsUp) {
    DiscMenuEntryPlays(5);
    // Either dialog handle being set is enough to hold every table; 1234 only needs to be nonzero.
    for (Hwnd* slot : {&gDialogWnd, &gCommonDialogWnd}) {
        *slot = 1234;
        DispatchKeyDown('3', 0);
        DispatchKeyDown('X', kAltMask);
        DispatchKeyDown('J', kAltMask);
        EXPECT_EQ(gDiscFileIndex, 1);
        EXPECT_TRUE(kForm.IsLoaded());
        EXPECT_NE(kForm->WindowState(), platform::forms::vbMinimized);
        *slot = 0;
    }
    // With both slots cleared again, the same key now acts, which shows the dialog was the only
    // thing stopping it.
    DispatchKeyDown('3', 0);
    EXPECT_EQ(gDiscFileIndex, 3);
}

TEST_F(KeyTables, AltJMinimizesTheMainWindowOnce) {
    KForm& form = *kForm;
    ASSERT_NE(form.WindowState(), platform::forms::vbMinimized);
    int restores = 0;
    const platform::Hwnd h = form.hWnd();
    const platform::WndProcId below = platform::GetWindowProc(h);
    // The wrapper counts restore commands and passes every message on to the procedure that was
    // there before it.
    platform::SetWindowProcId(h,
                              platform::RegisterWndProc([&](Hwnd hh, Uint m, WParam w, LParam l) -> LResult {
                                  if (m == platform::WM_SYSCOMMAND && w == platform::SC_RESTORE) ++restores;
                                  return platform::CallWindowProc(below, hh, m, w, l);
                              }));
    DispatchKeyDown('J', kAltMask);
    EXPECT_EQ(form.WindowState(), platform::forms::vbMinimized);
    DispatchKeyDown('J', kAltMask);
    EXPECT_EQ(form.WindowState(), platform::forms::vbMinimized) << "stays minimized";
    EXPECT_EQ(restores, 0);
    // Puts the old procedure back, because the wrapper holds references to this test's locals.
    platform::SetWindowProcId(h, below);
}

TEST_F(KeyTables, TheMainWindowHandsItsKeysToTheTables) {
    // A key on any control of the strip reaches the form first; letters
    // count whatever their case.
    DiscMenuEntryPlays(12);
    // The key goes to a list control rather than the form, so the form has to see it first for any
    // table to act.
    QWidget* list = kForm->ListJustFile.widget();
    ASSERT_NE(list, nullptr);
    QKeyEvent lower(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(list, &lower);
    // Lowercase 'b' counts as 'B', and 'A' + 1 is entry 11.
    EXPECT_EQ(gDiscFileIndex, 11);
    // Set again, since entry 11 was taken and the menu list is no longer current.
    DiscMenuEntryPlays(12);
    QKeyEvent upper(QEvent::KeyPress, Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"));
    QApplication::sendEvent(list, &upper);
    EXPECT_EQ(gDiscFileIndex, 1) << "Shift+B is no plain key";
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_3, Qt::KeypadModifier, QStringLiteral("3"));
    QApplication::sendEvent(list, &keypad);
    EXPECT_EQ(gDiscFileIndex, 1) << "keypad digits choose nothing";
    QKeyEvent exit(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, QStringLiteral("x"));
    // Alt+X sent to the face, another control, still reaches the form and ends the player.
    QApplication::sendEvent(kForm->PicPlayFace.widget(), &exit);
    EXPECT_FALSE(kForm.IsLoaded());
}

}  // namespace
}  // namespace tolvanix
