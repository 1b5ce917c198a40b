// The player core: what is open and how it plays, the engines of each media
// kind, the settings, the small helpers every window uses, and the start-up
// routine.
#pragma once

#include "core/component_readiness.h"  // whether the engines are there, component registration
#include "core/disc_playback.h"        // disc entries and the disc ticks
#include "core/disc_recognition.h"     // optical discs and the disc submenu
#include "core/dvd_host.h"             // mForm: the DVD control's form
#include "core/dvd_playback.h"         // DVD folders, titles, menus, seeks, speeds
#include "core/flash_host.h"           // fForm: the Flash control's hidden form
#include "core/flash_playback.h"       // Flash movies: open, play, seek, release
#include "core/graph_build.h"          // the graph objects and the build of a file's graph
#include "core/graph_playback.h"       // files through the graph: open, run, seek, rate, release
#include "core/media_engines.h"        // each media kind's run, pause, seek, release, position
#include "core/open_road.h"            // open by kind, stop, close, the recent list, SeekTo
#include "core/play_modes.h"           // loop, part play, the mode dialogs, the speeds
#include "core/play_tick.h"            // the 200 ms play tick of files and play lists
#include "core/playback_state.h"       // program-wide playback state, time texts, bar units
#include "core/prev_next.h"            // previous and next over every list
#include "core/program_settings.h"     // the settings' mirror and the playable types
#include "core/settings_store.h"       // registry sections and the setting readers and writers
#include "core/sound_control.h"        // volume, channels, mute
#include "core/startup.h"              // process entry and the program folder
#include "core/status_texts.h"         // the status texts and the routines that show them
#include "core/step_guard.h"           // steps of a routine that fail on their own
#include "core/string_table.h"         // the program's string table
#include "core/transport.h"            // play, pause, steps, the time label and the markers
#include "core/utilities.h"            // paths, files, names, byte budgets, bar scaling, list searches
