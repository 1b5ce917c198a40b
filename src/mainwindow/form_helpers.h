// Small routines of the main window that other parts use: topmost on and
// off, and picture loading for the custom icon and logo.
#pragma once

#include <QString>

#include <cstdint>

#include "platform/forms/form.h"

namespace tolvanix {

// Places the form topmost (flag True) or not topmost (any other value)
// without moving or sizing it, and shows it; failures ignored.
void SetFormTopmost(platform::forms::Form& form, std::int16_t flag);

// Handle of the file loaded as a 16 x 16 icon; 0 when it is no icon file
// or does not load.
std::int32_t LoadIcon16(const QString& path);
// Handle of the file loaded as a picture; 0 when it does not load.
std::int32_t LoadPictureHandle(const QString& path);

}  // namespace tolvanix
