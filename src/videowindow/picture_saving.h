// Saving the current picture as a BMP file.
#pragma once

namespace tolvanix {

void SaveVideoPicture();
void QuickSaveScreenPicture();
void CaptureDvdFrame();

}  // namespace tolvanix
