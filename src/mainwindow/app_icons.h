// The program's own icons: the main window's icon and default face logo,
// and the video window's icon. Drawn once, at first use.
#pragma once

#include <QIcon>

#include "platform/forms/picture.h"

namespace tolvanix {

inline constexpr int kIconMain = 121;
inline constexpr int kIconVideo = 122;

// The icon of that number; a null icon for a number the program lacks.
QIcon AppIcon(int id);
// The same as a picture (32 x 32) for images and picture boxes.
platform::forms::Picture AppPicture(int id);

}  // namespace tolvanix
