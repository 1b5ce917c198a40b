#include "core/disc_recognition.h"

namespace tolvanix {

QString gDiscRoot;
QString gDiscFilePattern;
QString gDiscMenuPattern;
std::int16_t gDiscFromMenuList = DiscListMenu;
std::int16_t gDiscMenuFileIndex = 1;
std::int16_t gDiscFileIndex = 1;
std::array<QString, 24> gDiscDrives;
QStringList gDiscFileEntries;
QStringList gDiscMenuEntries;

// Will fill the drive list and reset the disc state; comes with disc recognition.
void InitCompactDisc() {}
// Will recognise and open a disc, and rebuild the disc submenu; come with
// disc recognition.
void OpenCompactDisc(const QString&) {}
void UpdateOpenDiscMenu() {}

}  // namespace tolvanix
