/*
 * Maps each StringId to its fixed text through one switch. The two widths come back as decimal
 * digit texts, "500" and "300", not as numbers, so a caller converts them itself.
 */
#include "core/string_table.h"

namespace tolvanix {

QString LoadResString(int id) {
    switch (id) {
        case kStrLatinName:
            return QStringLiteral("Tolvanix");
        case kStrChineseName:
            return QStringLiteral("青柚播放器");
        case kStrVersion:
            return QStringLiteral("V5.0");
        case kStrIdleInfo:
            return QStringLiteral("青柚播放器 欢迎使用");
        case kStrVideoCaption:
            return QStringLiteral("青柚视频 青柚如意");
        case kStrVideoInitWidth:
            return QStringLiteral("500");
        case kStrVideoMinWidth:
            return QStringLiteral("300");
        default:
            return {};
    }
}

}  // namespace tolvanix
