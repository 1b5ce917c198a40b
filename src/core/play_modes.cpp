#include "core/play_modes.h"

#include <cmath>
#include <exception>

#include "core/dvd_playback.h"
#include "core/graph_playback.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/step_guard.h"
#include "core/transport.h"
#include "dialogs/goto_dialog.h"
#include "dialogs/part_dialog.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "mainwindow/position_bar.h"
#include "platform/forms/units.h"
#include "videowindow/picture_saving.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

using platform::forms::RGB;

const std::int32_t kLoopColour = RGB(255, 0, 0);

// The engine that takes a speed change, or none: graphs of files in the
// normal view and of disc entries, and DVDs, all with position control.
enum class SpeedEngine { None, Graph, Dvd };

SpeedEngine EngineForSpeed() {
    if (gOpenMode != OpenSeekable) return SpeedEngine::None;
    if ((gMediaKind == MediaFile && gViewMode == ViewNormal) || gMediaKind == MediaDisc)
        return SpeedEngine::Graph;
    if (gMediaKind == MediaDvd) return SpeedEngine::Dvd;
    return SpeedEngine::None;
}

void ApplySpeed(float level) {
    const SpeedEngine engine = EngineForSpeed();
    if (engine == SpeedEngine::None) return;
    // Bit for bit: a level already in force does nothing, not even resume.
    if (level == gSpeed) return;
    const bool done = engine == SpeedEngine::Graph ? SetGraphSpeed(level, 1) : SetDvdSpeed(level, 1);
    if (done) gSpeed = level;
}

}  // namespace

float SpeedLevelFactor(std::int16_t level) {
    const float s = gSpeedStep;
    float factor;
    switch (level) {
        case SpeedM3:
            factor = 1.0f / (3.0f * s + 1.0f);
            break;
        case SpeedM2:
            factor = 1.0f / (2.0f * s + 1.0f);
            break;
        case SpeedM1:
            factor = 1.0f / (s + 1.0f);
            break;
        case SpeedK1:
            factor = s + 1.0f;
            break;
        case SpeedK2:
            factor = 2.0f * s + 1.0f;
            break;
        case SpeedK3:
            factor = 3.0f * s + 1.0f;
            break;
        default:
            return 1.0f;  // normal speed is exactly 1, never rounded
    }
    // Two decimals, halves away from zero, of the single-precision value;
    // the product with 100 is exact in double precision.
    return static_cast<float>(std::round(static_cast<double>(factor) * 100.0) / 100.0);
}

void ShowGotoDialog() {
    if (gOpenMode != OpenSeekable || gPlayState <= PlayStopped) return;
    Guarded([] { ShowModalDialogOf(gForm); });
}

void ToggleLoopPlay() {
    if (InSegmentPreview()) return;
    std::int32_t colour;
    if (gLoopPlay == 0) {
        gLoopPlay = 1;
        colour = kLoopColour;
    } else {
        gLoopPlay = 0;
        colour = kRangeColour;
    }
    kForm->ShapePlayWay.SetBackColor(colour);
    kForm->ShapePlayWay.SetBorderColor(colour);
    vForm->ShapePlayWay.SetBackColor(colour);
    vForm->ShapePlayWay.SetBorderColor(colour);
}

void TogglePartPlay() {
    if (InSegmentPreview()) return;
    KForm& form = *kForm;
    if (gPartPlay == 0) {
        // The range stays; the user sets it with the mouse or the dialog
        // while the flag flashes.
        gPartPlay = 1;
        gPartEditable = 1;
        form.LabLocalFlag.SetVisible(true);
        form.TimerFlashLocalColor.SetEnabled(true);
        return;
    }
    gPartPlay = 0;
    gPartEditable = 0;
    form.LabLocalFlag.SetBackColor(kRangeColour);
    form.LabLocalFlag.SetVisible(false);
    form.TimerFlashLocalColor.SetEnabled(false);
    gPartStart = 0;
    gPartEnd = gBarWidth;
    form.ShapePlayWay.SetLeft(60);
    form.ShapePlayWay.SetWidth(static_cast<float>(gBarWidth));
    vForm->ShapePlayWay.SetLeft(60);
    vForm->ShapePlayWay.SetWidth(static_cast<float>(gVideoBarWidth));
    // With media open the marker stays where the media is.
    if (gMediaKind == MediaNone) SetPlayPosMarker(gPartStart);
}

void ShowSetPartDialog() {
    if (gPartPlay != 1 || InSegmentPreview()) return;
    Guarded([] { ShowModalDialogOf(lForm); });
}

void ToggleSegmentPreview() {
    if (gMediaKind != MediaFile || gOpenMode != OpenSeekable || gVideoShown != 1) return;
    if (gViewMode == ViewSegments) {
        EndSegmentPreview();
        return;
    }
    // The preview always runs over the whole file, alone and without loop.
    if (gLoopPlay == 1) ToggleLoopPlay();
    if (gPartPlay == 1) TogglePartPlay();
    SetSinglePlayMode();
    ClearPlayListMarks();
    StartSegmentPreview();
}

void SavePictureCommand() {
    if (PictureCanBeSaved()) SaveVideoPicture();
}

void SetSpeedM3() {
    ApplySpeed(SpeedLevelFactor(SpeedM3));
}
void SetSpeedM2() {
    ApplySpeed(SpeedLevelFactor(SpeedM2));
}
void SetSpeedM1() {
    ApplySpeed(SpeedLevelFactor(SpeedM1));
}
void SetSpeedMK() {
    ApplySpeed(1.0f);
}
void SetSpeedK1() {
    ApplySpeed(SpeedLevelFactor(SpeedK1));
}
void SetSpeedK2() {
    ApplySpeed(SpeedLevelFactor(SpeedK2));
}
void SetSpeedK3() {
    ApplySpeed(SpeedLevelFactor(SpeedK3));
}

}  // namespace tolvanix
