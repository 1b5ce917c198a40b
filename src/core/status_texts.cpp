/*
 * Each routine ends in ShowStatus, which sets the caption of the main form's information label;
 * the other routines put gMediaName or a file name after the words.
 */
#include "core/status_texts.h"

#include "core/playback_state.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"

namespace tolvanix {

void ShowStatus(const QString& text) {
    kForm->LabPlayInfo.SetCaption(text);
}

void ShowMediaStatus(const QString& words) {
    ShowStatus(words + gMediaName);
}

void ShowStatusFromStart(const QString& text) {
    ShowStatus(text);
    kForm->LabPlayInfo.SetLeft(0);
}

void ShowLoading(const QString& path) {
    // Only the part after the last "/" is shown, so "/a/b.mp4" gives "正在载入 b.mp4".
    ShowStatusFromStart(kStatusLoading + GetFileName(path));
}

}  // namespace tolvanix
