// The player core: what is open and how it plays, the settings store, the
// small helpers every window uses, and the start-up routine.
#pragma once

#include "core/playback_state.h"  // program-wide playback state, time texts, bar units
#include "core/settings_store.h"  // registry sections and the setting readers and writers
#include "core/startup.h"         // process entry and the program folder
#include "core/utilities.h"       // paths, files, names, byte budgets, bar scaling, list searches
