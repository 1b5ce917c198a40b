// The status texts of the information line; each is followed by the name
// of the media it is about.
#pragma once

#include <QString>

namespace tolvanix {

inline const QString kStatusLoading = QStringLiteral("正在载入 ");
inline const QString kStatusPlaying = QStringLiteral("正在播放 ");
inline const QString kStatusPaused = QStringLiteral("暂停播放 ");
inline const QString kStatusEnded = QStringLiteral("结束播放 ");
inline const QString kStatusStandalone = QStringLiteral("独立播放 ");
inline const QString kStatusFailed = QStringLiteral("无法播放 ");

}  // namespace tolvanix
