// The dialogs and the system integration behind them.
#pragma once

#include "dialogs/about_box.h"            // bForm: the about box
#include "dialogs/associations_dialog.h"  // cForm: file associations
#include "dialogs/custom_types_dialog.h"  // eForm: custom file types
#include "dialogs/decoder_packs.h"        // the decoder packs
#include "dialogs/dialog_frame.h"         // the frame every dialog shares
#include "dialogs/file_associations.h"    // the associations themselves
#include "dialogs/filter_inventory.h"     // the registered filters
#include "dialogs/goto_dialog.h"          // gForm: go to a time
#include "dialogs/mini_bar.h"             // the mini bar of the go-to and part dialogs
#include "dialogs/part_dialog.h"          // lForm: the A-B part range
#include "dialogs/properties_dialog.h"    // aForm: properties and filters
#include "dialogs/regist_form.h"          // rForm: decoder registration, pop-up menu host
#include "dialogs/settings_dialog.h"      // sForm: the settings
