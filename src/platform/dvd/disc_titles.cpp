#include "platform/dvd/disc_titles.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <QFile>

#include <algorithm>
#include <cstdarg>
#include <memory>

namespace tolvanix::platform {

namespace {

// libdvdread reports every missing backup file and every odd field on
// stderr; what matters here comes back as the result.
void QuietLog(void*, dvd_logger_level_t, const char*, va_list) {}
const dvd_logger_cb kQuietLogger{QuietLog};

struct ReaderCloser {
    void operator()(dvd_reader_t* reader) const { DVDClose(reader); }
};
struct IfoCloser {
    void operator()(ifo_handle_t* ifo) const { ifoClose(ifo); }
};
struct FileCloser {
    void operator()(dvd_file_t* file) const { DVDCloseFile(file); }
};
using ReaderPtr = std::unique_ptr<dvd_reader_t, ReaderCloser>;
using IfoPtr = std::unique_ptr<ifo_handle_t, IfoCloser>;

// A two-digit binary-coded decimal; -1 when a digit is no decimal digit (a
// damaged information file).
int FromBcd(std::uint8_t value) {
    const int high = value >> 4;
    const int low = value & 0x0F;
    if (high > 9 || low > 9) return -1;
    return high * 10 + low;
}

struct PlayTime {
    std::int64_t ms = 0;
    int frameRate = 25;
};

// A playback time of an information file: hours, minutes, seconds and
// frames in BCD, the top two bits of the frame byte the frame rate
// (1: 25 frames a second, 3: 30).
PlayTime ToPlayTime(const dvd_time_t& time) {
    PlayTime result;
    result.frameRate = (time.frame_u >> 6) == 3 ? 30 : 25;
    const int hours = FromBcd(time.hour);
    const int minutes = FromBcd(time.minute);
    const int seconds = FromBcd(time.second);
    const int frames = FromBcd(time.frame_u & 0x3F);
    if (hours < 0 || minutes < 0 || seconds < 0 || frames < 0) return result;
    result.ms =
        ((std::int64_t{hours} * 60 + minutes) * 60 + seconds) * 1000 + frames * 1000 / result.frameRate;
    return result;
}

// A video file of the disc that opens and holds at least one block.
bool VideoPresent(dvd_reader_t* reader, int set, dvd_read_domain_t domain) {
    std::unique_ptr<dvd_file_t, FileCloser> file(DVDOpenFile(reader, set, domain));
    return file && DVDFileSize(file.get()) > 0;
}

// The menu ids (entry programs) of a menu table, as a bit per id.
std::uint8_t MenusOf(const pgci_ut_t* table) {
    std::uint8_t menus = 0;
    if (!table || !table->lu) return menus;
    for (int unit = 0; unit < table->nr_of_lus; ++unit) {
        const pgcit_t* programs = table->lu[unit].pgcit;
        if (!programs || !programs->pgci_srp) continue;
        for (int i = 0; i < programs->nr_of_pgci_srp; ++i) {
            const std::uint8_t entry = programs->pgci_srp[i].entry_id;
            // Bit 7 marks an entry program; the low four bits are its menu.
            const int id = entry & 0x0F;
            if ((entry & 0x80) && id >= 2 && id <= 7) menus |= static_cast<std::uint8_t>(1u << id);
        }
    }
    return menus;
}

// The title's programs in the order its chapters reach them, each counted
// once: their playback times add up to the title's length.
void FillFromTitleSet(const ifo_handle_t& set, int setTitle, DiscTitle& title) {
    const vts_ptt_srpt_t* parts = set.vts_ptt_srpt;
    const pgcit_t* programs = set.vts_pgcit;
    if (!parts || !programs || setTitle < 1 || setTitle > parts->nr_of_srpts) return;
    const ttu_t& unit = parts->title[setTitle - 1];
    title.chapters = unit.nr_of_ptts;
    std::vector<int> seen;
    for (int i = 0; i < unit.nr_of_ptts && unit.ptt; ++i) {
        const int number = unit.ptt[i].pgcn;
        if (number < 1 || number > programs->nr_of_pgci_srp) continue;
        if (std::find(seen.begin(), seen.end(), number) != seen.end()) continue;
        seen.push_back(number);
        const pgc_t* program = programs->pgci_srp[number - 1].pgc;
        if (!program) continue;
        const PlayTime time = ToPlayTime(program->playback_time);
        title.lengthMs += time.ms;
        title.frameRate = time.frameRate;
    }
}

}  // namespace

int DiscTitles::ReadableCount() const {
    int count = 0;
    for (const auto& title : titles) count += title.readable ? 1 : 0;
    return count;
}

bool DiscTitles::HasMenu(int menuId, int set) const {
    if (menuId == 2) return titleMenu;
    if (menuId < 3 || menuId > 7) return false;
    const auto has = [&](int index) {
        return index >= 0 && index < static_cast<int>(setMenus.size()) && (setMenus[index] >> menuId) & 1;
    };
    if (set > 0) return has(set - 1);
    for (int i = 0; i < static_cast<int>(setMenus.size()); ++i) {
        if (has(i)) return true;
    }
    return false;
}

Result<DiscTitles> ReadDiscTitles(const QString& folder) {
    if (folder.isEmpty()) return HResult::InvalidArg;
    const QByteArray path = QFile::encodeName(folder);
    ReaderPtr reader(DVDOpen2(nullptr, &kQuietLogger, path.constData()));
    if (!reader) return HResult::FileNotFound;
    // ifoOpen falls back to the backup file by itself when the main one
    // does not read.
    IfoPtr manager(ifoOpen(reader.get(), 0));
    if (!manager || !manager->vmgi_mat) return HResult::Fail;

    DiscTitles disc;
    disc.titleMenu =
        (MenusOf(manager->pgci_ut) >> 2 & 1) && VideoPresent(reader.get(), 0, DVD_READ_MENU_VOBS);

    const int setCount = manager->vmgi_mat->vmg_nr_of_title_sets;
    std::vector<IfoPtr> sets(static_cast<std::size_t>(setCount));
    std::vector<bool> setVideo(static_cast<std::size_t>(setCount), false);
    disc.setMenus.assign(static_cast<std::size_t>(setCount), 0);
    for (int set = 1; set <= setCount; ++set) {
        IfoPtr info(ifoOpen(reader.get(), set));
        if (!info) continue;
        if (VideoPresent(reader.get(), set, DVD_READ_MENU_VOBS))
            disc.setMenus[set - 1] = MenusOf(info->pgci_ut);
        setVideo[set - 1] = VideoPresent(reader.get(), set, DVD_READ_TITLE_VOBS);
        sets[set - 1] = std::move(info);
    }

    // A disc has at most 99 titles; a longer table is damage.
    const tt_srpt_t* table = manager->tt_srpt;
    const int titleCount = table && table->title ? std::min<int>(table->nr_of_srpts, 99) : 0;
    for (int n = 0; n < titleCount; ++n) {
        const title_info_t& entry = table->title[n];
        DiscTitle title;
        title.titleSet = entry.title_set_nr;
        if (title.titleSet >= 1 && title.titleSet <= setCount && sets[title.titleSet - 1]) {
            FillFromTitleSet(*sets[title.titleSet - 1], entry.vts_ttn, title);
            title.readable = setVideo[title.titleSet - 1] && title.chapters > 0;
        }
        disc.titles.push_back(title);
    }
    return disc;
}

}  // namespace tolvanix::platform
