// The status texts of the information line, each followed by the name of
// the media it is about, and the routines that put a text up there.
#pragma once

#include <QString>

namespace tolvanix {

inline const QString kStatusLoading = QStringLiteral("正在载入 ");
inline const QString kStatusPlaying = QStringLiteral("正在播放 ");
inline const QString kStatusPaused = QStringLiteral("暂停播放 ");
inline const QString kStatusEnded = QStringLiteral("结束播放 ");
inline const QString kStatusStandalone = QStringLiteral("独立播放 ");
inline const QString kStatusFailed = QStringLiteral("无法播放 ");

// The information line shows the text as it stands.
void ShowStatus(const QString& text);
// The information line shows the words followed by the open media's name.
void ShowMediaStatus(const QString& words);
// The text as it stands, its scrolling begun again at the left edge.
void ShowStatusFromStart(const QString& text);
// "正在载入 " and the name of the file about to open, from the left edge.
void ShowLoading(const QString& path);

}  // namespace tolvanix
