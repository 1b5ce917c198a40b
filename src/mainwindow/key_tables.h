// The key tables every window hands its keys to: Ctrl with a key, Alt with
// a key, and plain keys choosing a disc entry.
#pragma once

#include <cstdint>

namespace tolvanix {

void CtrlKeyShortcut(std::int32_t keyCode);
void AltKeyShortcut(std::int32_t keyCode);
void DiscMenuKeyShortcut(std::int32_t keyCode);
// A window's KeyDown: ignored while a dialog is up; Ctrl, Alt and no shift
// go to their tables.
void DispatchKeyDown(std::int16_t keyCode, std::int16_t shift);

// The picture of the open media can be saved: a seekable graph (or a
// stand-alone one with a ready frame grabber), or an open Flash movie or
// DVD; and its picture is shown.
bool PictureSavingAllowed();

}  // namespace tolvanix
