// The status texts of the information line; each is followed by the name
// of the media it is about.
#pragma once

namespace tolvanix {

inline constexpr char16_t kStatusLoading[] = u"正在载入 ";
inline constexpr char16_t kStatusPlaying[] = u"正在播放 ";
inline constexpr char16_t kStatusPaused[] = u"暂停播放 ";
inline constexpr char16_t kStatusEnded[] = u"结束播放 ";
inline constexpr char16_t kStatusStandalone[] = u"独立播放 ";
inline constexpr char16_t kStatusFailed[] = u"无法播放 ";

}  // namespace tolvanix
