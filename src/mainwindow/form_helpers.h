// Small routines of the main window that other parts use: picture loading
// for the custom icon and logo.
#pragma once

#include <QString>

#include <cstdint>

namespace tolvanix {

// Handle of the file loaded as a 16 x 16 icon; 0 when it is no icon file
// or does not load.
std::int32_t LoadIcon16(const QString& path);
// Handle of the file loaded as a picture; 0 when it does not load.
std::int32_t LoadPictureHandle(const QString& path);

}  // namespace tolvanix
