// The video window: the picture host and its control bar, the frame modes,
// the segment preview and picture saving.
#pragma once

#include "videowindow/frame_modes.h"      // the three frame modes, full screen, hiding
#include "videowindow/picture_saving.h"   // the picture shown saved as a BMP file
#include "videowindow/segment_preview.h"  // the four-screen segment preview
#include "videowindow/video_bar.h"        // the control bar and its position bar
#include "videowindow/video_form.h"       // vForm, its load, procedures and keys
