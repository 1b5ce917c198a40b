// The sixteen built-in types tied to the installed player, two ways at
// once: the stored keys of the classes root (".EXT" naming the identifier
// "zqFile\EXT", whose open command starts the installed executable with the
// file and whose icon is the type's own), and the desktop's terms, our
// desktop entry as the default for the type's MIME type in the user's
// mimeapps.list (platform/shell/desktop_associations.h). CDA and DAT have
// no MIME type and get the stored keys only; RM and RMVB share one.
//
// Nothing here reports a failure: a step that fails ends or skips its part.
#pragma once

#include <QString>

#include <cstdint>

namespace tolvanix {

namespace platform::forms {
class CheckBox;
}

// The types in the order of their icon indexes 1 to 16.
inline constexpr const char* kAssociatedTypes[16] = {"CDA", "MID", "MP3", "WAV", "WMA", "ASF",  "AVI", "DAT",
                                                     "FLV", "MKV", "MP4", "MPG", "RM",  "RMVB", "WMV", "SWF"};

// The box colours: associated, not associated (the boxes' own colour).
std::int32_t AssociatedColor();
std::int32_t NotAssociatedColor();

// The texts the stored keys hold for the executable.
QString ProgramIdOf(const QString& ext);  // "zqFile\" + EXT
QString OpenCommandOf(const QString& exe);
QString IconTextOf(const QString& exe, std::int16_t iconIndex);

// Write the extension key, then (only when that succeeded) the open command
// or the icon of EXT.
void SetFileOpenCommand(const QString& ext, const QString& command);
void SetFileDefaultIcon(const QString& ext, const QString& iconText);

// Associates EXT with the installed player; nothing when it is not
// installed. The desktop part fails alone when the program's path cannot
// stand in a desktop entry; the stored keys are written all the same.
void ConnectFileType(const QString& ext, std::int16_t iconIndex);
// Takes the association of EXT away: the extension key's identifier when
// it is ours, the keys below "zqFile\" + EXT, and our desktop default
// unless another type of the same MIME type is still associated.
void DisconnectFileType(const QString& ext);
// Associated when the installed executable exists, the stored keys name it
// and, for a type with a MIME type, our desktop entry starts it and is the
// type's default.
bool IsFileTypeAssociated(const QString& ext);
// Colours the box by IsFileTypeAssociated; its check mark stays.
void ShowFileTypeState(const QString& ext, platform::forms::CheckBox& box);

}  // namespace tolvanix
