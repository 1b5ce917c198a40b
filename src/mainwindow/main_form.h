// The main window kForm: the borderless strip and its life cycle.
#pragma once

#include <QString>

namespace tolvanix {

enum class CustomPicture { Icon, Logo };

// Loads the custom icon (ImagekFormMyICO) or logo picture (ImagekFormMyPic)
// of the main window from the file.
void SetCustomPicture(CustomPicture which, const QString& path);

}  // namespace tolvanix
