#include "videowindow/picture_saving.h"

namespace tolvanix {

// Picture saving comes with frame capture.
void SaveVideoPicture() {}
void QuickSaveScreenPicture() {}
void CaptureDvdFrame() {}

}  // namespace tolvanix
