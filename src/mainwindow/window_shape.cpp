// The two shapes of the main window: the strip alone, and the strip with
// the play-list panel below it (two pixel rows between them stay clear).
#include "mainwindow/main_form.h"
#include "platform/win/window_services.h"

namespace tolvanix {

namespace {

constexpr int kCorner = 11;  // rounded corners: an 11 x 11 ellipse

}  // namespace

void SetCompactRegion() {
    const platform::Hrgn strip = platform::CreateRoundRectRgn(0, 0, 368, 40, kCorner, kCorner);
    if (strip == 0) return;
    KForm& form = *kForm;
    form.SetHeight(kCompactHeight);
    // The window takes the region over.
    if (!platform::SetWindowRgn(form.hWnd(), strip, true)) platform::DeleteObject(strip);
}

void SetFullRegion() {
    const platform::Hrgn strip = platform::CreateRoundRectRgn(0, 0, 368, 40, kCorner, kCorner);
    const platform::Hrgn panel = platform::CreateRoundRectRgn(0, 42, 368, 162, kCorner, kCorner);
    const bool combined = strip != 0 && panel != 0 &&
                          platform::CombineRgn(strip, strip, panel, platform::RGN_OR) != platform::RGN_ERROR;
    if (panel != 0) platform::DeleteObject(panel);
    if (!combined) {
        if (strip != 0) platform::DeleteObject(strip);
        SetCompactRegion();
        return;
    }
    KForm& form = *kForm;
    form.SetHeight(kFullHeight);
    if (!platform::SetWindowRgn(form.hWnd(), strip, true)) {
        platform::DeleteObject(strip);
        SetCompactRegion();
    }
}

}  // namespace tolvanix
