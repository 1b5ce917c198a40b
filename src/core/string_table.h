// The program's string table: the product's names, the version text and the
// defaults of a few settings. Numbered as the settings dialog and the
// settings load refer to them.
#pragma once

#include <QString>

namespace tolvanix {

enum StringId : int {
    kStrLatinName = 101,     // "Tolvanix"
    kStrChineseName = 102,   // "青柚播放器"
    kStrVersion = 103,       // "V5.0"
    kStrIdleInfo = 104,      // the built-in idle text of the information line
    kStrVideoCaption = 105,  // the default caption of the video window
    kStrVideoInitWidth = 106,
    kStrVideoMinWidth = 107,
};

// The text of a string; empty for a number the table does not hold.
QString LoadResString(int id);

// Version of this player as major "." minor: what "Install_Ver" stores.
inline constexpr char kVersionText[] = "5.0";

}  // namespace tolvanix
