// Saving the picture the video window shows as a BMP file: the frame
// capture of each picture source into the off-screen boxes PicCopy and
// PicSave, and the two save commands around them.
//
// The captures expect both boxes' persistent images on and leave them sized
// and drawn; each keeps its own errors and returns normally, so the save
// dialog always comes, and a failed capture saves what PicSave holds (black,
// at the size reached, or 120 x 90). Nothing is reported. UI thread.
#pragma once

#include <QString>

namespace tolvanix {

// --- the captures --------------------------------------------------------------
// The frame grabber's last frame into PicSave, at its size; the renderer's
// image (CaptureGraphFrame) when there is none.
void CaptureGrabberFrame();
// The main graph's current image, at the video size, into PicCopy and then
// PicSave.
void CaptureGraphFrame();
// The selected preview screen's current image, at the main video's size.
void CaptureSegmentFrame();
// The Flash player window as drawn, at the video window's client size.
void CaptureFlashFrame();
// The DVD's last frame into PicCopy (both boxes sized); the callers copy it
// into PicSave.
void CaptureDvdFrame();

// --- the commands ----------------------------------------------------------------
// A picture can be taken: a file or disc entry open with position control
// (or stand-alone with a frame grabber), or a Flash movie or DVD open, its
// picture shown in the video window.
bool PictureCanBeSaved();
// The save-picture command (Ctrl+B, the pop-up menu, the system menu).
void SaveVideoPicture();
// The quick save on Alt+B: while the control bar is hidden and the setting
// is on, a first press brings the video window to the front, topmost; the
// press that finds it there saves what it shows.
void QuickSaveScreenPicture();

// The name the save dialog offers: "zqPicture" + the time stamp + ".BMP".
QString DefaultPictureName();

}  // namespace tolvanix
