// The main window: the strip, its life cycle, its window procedures and the
// routines other parts use of it.
#pragma once

#include "mainwindow/app_icons.h"       // the program's icons
#include "mainwindow/form_helpers.h"    // topmost, picture loading
#include "mainwindow/key_tables.h"      // the Ctrl, Alt and disc-entry keys
#include "mainwindow/main_form.h"       // kForm, its load and close, the hand-over, drops
#include "mainwindow/play_list.h"       // the play list and its files
#include "mainwindow/play_list_menu.h"  // adding, removing, emptying
#include "mainwindow/popup_menu.h"      // the pop-up menu of rForm
#include "mainwindow/position_bar.h"    // the thumb, the A-B range, the time under the pointer
#include "mainwindow/system_menu.h"     // the system menu
#include "mainwindow/window_procs.h"    // MainWndProc, FaceWndProc, ListWndProc
