/*
 * Registers and unregisters the three decoder packs kept in the Filter folder inside the install
 * folder. Each call first resolves the Folders through PackFolders, which reads the install folder
 * anew. Registering requires IsComplete over the pack's file table and then registers the pack's
 * component list in order through the platform layer; the FFDShow and Real routines also write
 * their folder values. Unregistering skips the completeness check, unregisters every listed
 * component, and clears a folder value only while it still names this pack folder.
 */
#include "dialogs/decoder_packs.h"

#include <cstdint>
#include <optional>
#include <span>

#include "core/settings_store.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "platform/shell/component_registration.h"

namespace tolvanix {
namespace {

constexpr char kFilterFolder[] = "Filter";

enum class Place { Install, Filter, System };

struct PackFile {
    Place place;
    const char* name;
};

// install and filter both end with the separator that AddBackslash appends; system is taken as
// GetSystemDir returns it.
struct Folders {
    QString install;  // I
    QString filter;   // F, the pack folder
    QString system;   // S, "" when there is none
};

// These are the files checked before FFDShow is registered, each one in the folder its Place
// names. Any missing file fails the check, so the order does not change the result.
constexpr PackFile kFFDShowFiles[] = {
    {Place::Filter, "ff_kerneldeint.dll"},
    {Place::Filter, "ff_liba52.dll"},
    {Place::Filter, "ff_libdts.dll"},
    {Place::Filter, "ff_libfaad2.dll"},
    {Place::Filter, "ff_libmad.dll"},
    {Place::Filter, "ff_realaac.dll"},
    {Place::Filter, "ff_samplerate.dll"},
    {Place::Filter, "ff_theora.dll"},
    {Place::Filter, "ff_tremor.dll"},
    {Place::Filter, "ff_unrar.dll"},
    {Place::Filter, "ff_wmv9.dll"},
    {Place::Filter, "ff_x264.dll"},
    {Place::Filter, "libavcodec.dll"},
    {Place::Filter, "libmpeg2_ff.dll"},
    {Place::Filter, "libmplayer.dll"},
    {Place::Filter, "TomsMoComp_ff.dll"},
    {Place::Filter, "ffdshow.ax"},
    {Place::System, "msvcp71.dll"},
    {Place::System, "msvcr71.dll"},
    {Place::Filter, "xvidvfw.dll"},
    {Place::Filter, "xvid.ax"},
    {Place::Install, "xvidcore.dll"},
    {Place::Filter, "wmadmod.dll"},
    {Place::Filter, "wmvdmod.dll"},
    {Place::Install, "wmasf.dll"},
    {Place::Install, "wmvcore.dll"},
    {Place::Filter, "cddareader.ax"},
    {Place::Filter, "ac3filter.ax"},
    {Place::Filter, "atidvdv.ax"},
    {Place::Filter, "AviSplitter.ax"},
    {Place::Filter, "FLVSplitter.ax"},
    {Place::Filter, "MP4Splitter.ax"},
};
// "ffdshow.ax" goes first, before the values; these follow them.
constexpr char kFFDShowMain[] = "ffdshow.ax";
// These are registered after kFFDShowMain, each from the filter folder. Every name here also
// appears in kFFDShowFiles, so IsComplete has already checked it.
constexpr const char* kFFDShowComponents[] = {"xvid.ax",        "wmadmod.dll",    "wmvdmod.dll",
                                              "cddareader.ax",  "ac3filter.ax",   "atidvdv.ax",
                                              "AviSplitter.ax", "FLVSplitter.ax", "MP4Splitter.ax"};

// avss.dll, mkunicode.dll and mkzlib.dll must be present, but they are never registered.
constexpr PackFile kHaaliFiles[] = {
    {Place::Filter, "avss.dll"}, {Place::Filter, "mkunicode.dll"}, {Place::Filter, "mkzlib.dll"},
    {Place::Filter, "avi.dll"},  {Place::Filter, "avs.dll"},       {Place::Filter, "dxr.dll"},
    {Place::Filter, "mkx.dll"},  {Place::Filter, "mp4.dll"},       {Place::Filter, "ogm.dll"},
    {Place::Filter, "ts.dll"},   {Place::Filter, "splitter.ax"},
};
constexpr const char* kHaaliComponents[] = {"avi.dll", "avs.dll", "dxr.dll", "mkx.dll",
                                            "mp4.dll", "ogm.dll", "ts.dll",  "splitter.ax"};

// pncrt.dll must be in the system folder; when the system folder is empty, IsComplete fails and
// Real cannot be registered.
constexpr PackFile kRealFiles[] = {
    {Place::Filter, "atrc3260.dll"},         {Place::Filter, "cook3260.dll"}, {Place::Filter, "drv13260.dll"},
    {Place::Filter, "drv23260.dll"},         {Place::Filter, "drv33260.dll"}, {Place::Filter, "drv43260.dll"},
    {Place::Filter, "rnlt3260.dll"},         {Place::Filter, "rv103260.dll"}, {Place::Filter, "rv203260.dll"},
    {Place::Filter, "rv303260.dll"},         {Place::Filter, "rv403260.dll"}, {Place::Filter, "sipr3260.dll"},
    {Place::Filter, "RealMediaSplitter.ax"}, {Place::System, "pncrt.dll"},
};
constexpr const char* kRealComponents[] = {"RealMediaSplitter.ax"};

// The pack values. The per-user keys are written, never reset; the two
// folder values are reset only while they name the pack folder.
constexpr char kFfdshowKey[] = "Software\\GNU\\ffdshow";
constexpr char kFfdshowAudioKey[] = "Software\\GNU\\ffdshow_audio";
// This machine-wide key holds the pth value, the pack folder path that SetFfdshowPath writes.
constexpr char kFfdshowMachineKey[] = "SOFTWARE\\GNU\\ffdshow";
constexpr char kFfdshowPathValue[] = "pth";
// The pack folder is stored under the empty value name of this key, under HKEY_CLASSES_ROOT.
constexpr char kRealCodecsKey[] = "Software\\RealNetworks\\Preferences\\DT_Codecs";
// The packs' own list of programs they serve, which names the player as the
// packs know it; it replaces whatever list was there.
constexpr char kWhitelist[] = "Tolvanix.exe;";

// Only one of the two fields is used: a non-null text is written as a string and number is
// ignored, otherwise number is written as a DWORD.
struct PackValue {
    const char* key;
    const char* name;
    const char* text;      // a text value, or
    std::uint32_t number;  // a number (DWORD) when text is null
};
// SetupFfdshowForPlayer writes these in this order to HKEY_CURRENT_USER, and each key receives its
// whitelist first.
constexpr PackValue kFfdshowValues[] = {
    {kFfdshowKey, "whitelist", kWhitelist, 0},
    {kFfdshowKey, "flv1", nullptr, 1},
    {kFfdshowKey, "wmv1", nullptr, 1},
    {kFfdshowKey, "wmv2", nullptr, 1},
    {kFfdshowKey, "wmv3", nullptr, 1},
    {kFfdshowKey, "mp4v", nullptr, 1},
    {kFfdshowAudioKey, "whitelist", kWhitelist, 0},
    {kFfdshowAudioKey, "aac", nullptr, 8},
    {kFfdshowAudioKey, "amr", nullptr, 1},
    {kFfdshowAudioKey, "wma1", nullptr, 1},
    {kFfdshowAudioKey, "wma2", nullptr, 1},
    {kFfdshowAudioKey, "MP2", nullptr, 7},
    {kFfdshowAudioKey, "MP3", nullptr, 7},
};

// The folders of the packs, or nothing when the install folder is not set or
// has no "Filter" folder.
std::optional<Folders> PackFolders() {
    // An empty install folder means there are no packs, and every public routine then returns
    // false or does nothing.
    const QString install = InstallFolder();
    if (install.isEmpty()) return std::nullopt;
    const QString i = AddBackslash(install);
    // The Filter folder must exist; ExistingFolder answers empty when it does not.
    if (ExistingFolder(i + QLatin1String(kFilterFolder)).isEmpty()) return std::nullopt;
    // i is the install folder with the AddBackslash separator appended, and the filter path is
    // built from i the same way.
    return Folders{i, AddBackslash(i + QLatin1String(kFilterFolder)), GetSystemDir()};
}

QString FolderOf(const Folders& folders, Place place) {
    switch (place) {
        case Place::Install:
            return folders.install;
        case Place::Filter:
            return folders.filter;
        case Place::System:
            return folders.system;
    }
    // This line is not reached for the three enumerators; an empty result would make IsComplete
    // fail.
    return {};
}

// Every file, in the table's order, up to the first one missing.
bool IsComplete(std::span<const PackFile> files, const Folders& folders) {
    for (const PackFile& file : files) {
        const QString folder = FolderOf(folders, file.place);
        // An empty folder, such as a missing system folder, counts as a missing file.
        if (folder.isEmpty() || ExistingFile(folder + QLatin1String(file.name)).isEmpty()) return false;
    }
    return true;
}

// Registers the pack folder's components in order; false at the first one
// that fails, and the later ones are not registered.
bool RegisterAll(const Folders& folders, std::span<const char* const> names) {
    // A failure leaves the earlier components registered, and nothing is undone.
    for (const char* name : names)
        if (!platform::RegisterComponentFile(folders.filter + QLatin1String(name))) return false;
    return true;
}

// Unregisters every one, whatever the others did.
void UnregisterAll(const Folders& folders, std::span<const char* const> names) {
    for (const char* name : names) platform::UnregisterComponentFile(folders.filter + QLatin1String(name));
}

// The stored folder names the pack folder, with or without its trailing
// "/". Linux paths are case-sensitive: they compare exactly.
bool NamesPackFolder(const QString& stored, const Folders& folders) {
    // "…/Filter" and "…/Filter/" both match, because the stored text gets the same separator
    // before the exact comparison.
    return AddBackslash(stored) == folders.filter;
}

}  // namespace

QString PackFolder() {
    const std::optional<Folders> folders = PackFolders();
    // Empty when PackFolders finds no install folder or no Filter folder.
    return folders ? folders->filter : QString();
}

void SetupFfdshowForPlayer() {
    for (const PackValue& v : kFfdshowValues) {
        // No result is checked here, so a failed write does not stop the remaining writes.
        if (v.text != nullptr)
            RegWriteString(HKEY_CURRENT_USER, v.key, v.name, v.text);
        else
            RegWriteDwordBytes(HKEY_CURRENT_USER, v.key, v.name, v.number);
    }
}

void SetFfdshowPath(const QString& path) {
    RegWriteString(HKEY_LOCAL_MACHINE, kFfdshowMachineKey, kFfdshowPathValue, path);
}

QString GetFfdshowPath() {
    return RegReadString(HKEY_LOCAL_MACHINE, kFfdshowMachineKey, kFfdshowPathValue);
}

void SetRealCodecsPath(const QString& path) {
    // The same empty value name is used by GetRealCodecsPath, so the reads and writes meet in one
    // value.
    RegWriteString(HKEY_CLASSES_ROOT, kRealCodecsKey, QString(), path);
}

QString GetRealCodecsPath() {
    return RegReadString(HKEY_CLASSES_ROOT, kRealCodecsKey, QString());
}

bool RegistFFDShow() {
    const std::optional<Folders> folders = PackFolders();
    // Nothing is registered or written unless every file in kFFDShowFiles is present.
    if (!folders || !IsComplete(kFFDShowFiles, *folders)) return false;
    // ffdshow.ax is registered first; if that fails, no value is written and no further component
    // is registered.
    if (!platform::RegisterComponentFile(folders->filter + QLatin1String(kFFDShowMain))) return false;
    // The path and the per-user values are written before the remaining components. A later
    // RegisterAll failure therefore returns false with these values already in place.
    SetFfdshowPath(folders->filter);
    SetupFfdshowForPlayer();
    return RegisterAll(*folders, kFFDShowComponents);
}

void UnRegistFFDShow() {
    const std::optional<Folders> folders = PackFolders();
    if (!folders) return;
    platform::UnregisterComponentFile(folders->filter + QLatin1String(kFFDShowMain));
    // pth is reset only while it names this pack folder, so a path that points elsewhere is kept.
    if (NamesPackFolder(GetFfdshowPath(), *folders)) SetFfdshowPath(QString());
    // This runs even if unregistering ffdshow.ax failed, since no result is used.
    UnregisterAll(*folders, kFFDShowComponents);
}

bool RegistHaali() {
    const std::optional<Folders> folders = PackFolders();
    if (!folders || !IsComplete(kHaaliFiles, *folders)) return false;
    // Haali only has its components registered; it writes no values.
    return RegisterAll(*folders, kHaaliComponents);
}

void UnRegistHaali() {
    if (const std::optional<Folders> folders = PackFolders()) UnregisterAll(*folders, kHaaliComponents);
}

bool RegistReal() {
    const std::optional<Folders> folders = PackFolders();
    if (!folders || !IsComplete(kRealFiles, *folders)) return false;
    // The codecs path is written only after the splitter has registered.
    if (!RegisterAll(*folders, kRealComponents)) return false;
    SetRealCodecsPath(folders->filter);
    return true;
}

void UnRegistReal() {
    const std::optional<Folders> folders = PackFolders();
    if (!folders) return;
    UnregisterAll(*folders, kRealComponents);
    // The reset follows the same rule as pth: it happens only while the value names this pack
    // folder.
    if (NamesPackFolder(GetRealCodecsPath(), *folders)) SetRealCodecsPath(QString());
}

}  // namespace tolvanix
