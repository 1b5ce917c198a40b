// What a DVD folder holds, read from its information files with libdvdread:
// the titles with their length, chapters and title set, whether the video
// files behind each title set are there, and which of the disc's menus
// exist. Nothing is played here.
//
// Threads: any thread; ReadDiscTitles reads files and may block as long as
// the disc does (the engine calls it on its own thread).
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "platform/media/hresult.h"

namespace tolvanix::platform {

struct DiscTitle {
    std::int64_t lengthMs = 0;  // 0 when the information file gives none
    int frameRate = 25;         // of the title's time codes: 25 or 30
    int chapters = 0;
    int titleSet = 0;
    // The title set's information and title video files can be opened and
    // the video is not empty.
    bool readable = false;
};

struct DiscTitles {
    std::vector<DiscTitle> titles;  // title n is titles[n - 1]
    // The video manager's menus: the title menu (id 2) and the first-play
    // program's menu video file.
    bool titleMenu = false;
    // Per title set (index 0 is title set 1): bit id set when the set has
    // menu id (3 root, 4 subpicture, 5 audio, 6 angle, 7 chapter).
    std::vector<std::uint8_t> setMenus;

    int ReadableCount() const;
    // Whether the disc shows menu id (2..7) while title set `set` (0 when
    // none is current) plays.
    bool HasMenu(int menuId, int set) const;
};

// The folder that holds VIDEO_TS.IFO, or a folder whose VIDEO_TS subfolder
// does. Fails when the video manager's information can be read neither from
// VIDEO_TS.IFO nor from its backup VIDEO_TS.BUP.
Result<DiscTitles> ReadDiscTitles(const QString& folder);

}  // namespace tolvanix::platform
