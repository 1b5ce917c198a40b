// Makes the seed corpus of every fuzz target from the test media and from
// what the player itself writes: list files of the fixtures' paths in both
// encodings, a settings hive written by the registry store, hand-over
// messages naming the fixtures, the time texts of the fixtures' lengths, and
// Flash movies (those of our SWF writer and the fixtures ffmpeg made).
//
// Usage: tolvanix_fuzz_seeds FIXTURE_DIR OUT_DIR   (OUT_DIR/<target>/...)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "mainwindow/play_list.h"
#include "platform/ipc/dde_link.h"
#include "platform/registry/registry_store.h"
#include "platform/text/ansi.h"
#include "support/swf_draw_fixtures.h"
#include "support/swf_fixtures.h"
#include "support/swf_script_fixtures.h"
#include "support/swf_sound_fixtures.h"
#include "support/swf_sound_writer.h"

using namespace tolvanix;
using platform::RegHive;
using platform::RegValue;

namespace {

// The head of a media file: enough of its bytes to start from.
constexpr qsizetype kMediaHead = 512;

// The absolute output root, set by main before any seed is written.
QString g_out;
int g_count = 0;
// Set by Fail. The run goes on so that every seed still gets written, and main returns 1 at the
// end.
bool g_failed = false;

void Fail(const QString& why) {
    std::fprintf(stderr, "%s\n", qPrintable(why));
    g_failed = true;
}

// Writes OUT_DIR/target/name, making the folder and overwriting any file there. An empty array
// writes 0 bytes, which is not below 0, so empty seeds are written and counted.
void Put(const QString& target, const QString& name, const QByteArray& bytes) {
    const QString folder = g_out + "/" + target;
    QDir().mkpath(folder);
    QFile f(folder + "/" + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) < 0) {
        Fail("cannot write " + f.fileName());
        return;
    }
    ++g_count;
}

// Raw UTF-16 code units in host byte order, the form fuzz_val reads back as QChars from size/2
// units. "12" becomes 4 bytes.
QByteArray Utf16(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Host byte order, as the time targets copy their first four bytes into an int32.
QByteArray Int32(std::int32_t v) {
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

QByteArray ReadHead(const QString& path) {
    QFile f(path);
    // At most kMediaHead bytes, or an empty array if the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.read(kMediaHead) : QByteArray();
}

void PlayListSeeds(const QStringList& paths) {
    const QString text = PlayListFileText(paths);
    // Every list seed goes to both the list target and the text decoder's target.
    for (const QString& target : {QStringLiteral("play_list"), QStringLiteral("text")}) {
        Put(target, "fixtures-gb18030.lst", platform::ToAnsi(text));
        Put(target, "fixtures-utf8.lst", text.toUtf8());
        Put(target, "fixtures-bom.lst", "\xEF\xBB\xBF" + text.toUtf8());
        Put(target, "no-last-line-end.lst", platform::ToAnsi(text).chopped(2));
        // Built from the paths with LF line ends rather than from PlayListFileText.
        Put(target, "lf-only.lst", platform::ToAnsi(paths.join('\n') + '\n'));
        // GB18030 bytes that are valid UTF-8 too.
        Put(target, "gb18030-like-utf8.lst",
            platform::ToAnsi(PlayListFileText({paths.first() + "/山水.mp3"})));
        Put(target, "empty.lst", {});
    }
    // The bad fixtures as text: a text file, and the head of media files.
    for (const QString& file : paths) {
        // Only regular files that are not links. The fixture entries can include folders, since
        // main lists every entry.
        if (QFileInfo(file).isFile() && !QFileInfo(file).isSymLink())
            Put("text", "head-" + QFileInfo(file).fileName(), ReadHead(file));
    }
}

// A hive as the registry store writes it, with a value for every setting
// the player reads; `texts` gets every text value written.
QByteArray SettingsHive(const QStringList& paths, QStringList* texts) {
    // The store writes its hive inside this folder. The folder goes when the function returns,
    // after the hive has been read back.
    QTemporaryDir dir;
    platform::RegistryStore store(dir.path());
    // A failed write is reported through Fail. The data of every string value is also kept,
    // decoded as UTF-8, for the val seeds.
    const auto set = [&](const QString& section, const QString& name, const RegValue& value) {
        if (!store.SetValue(RegHive::CurrentUser, kSoftwareKey + section, name, value))
            Fail("cannot write " + name);
        if (value.type == platform::RegType::String) *texts << QString::fromUtf8(value.data);
    };
    const auto text = [](const QString& v) { return RegValue::FromString(v); };
    set(kSectionMain, "Install_Path", text(QCoreApplication::applicationDirPath() + "/"));
    set(kSectionMain, "Install_Ver", text("5.0"));
    set(kSectionMain, "zqLeft", text("1500"));
    set(kSectionMain, "zqTop", text("742.5"));
    // One value per setting row, picked by its rule. CustomTypes rows get none, and any other
    // unlisted rule gets the first fixture path, or an empty text with no paths.
    for (const SettingRow& row : SettingRows()) {
        QString v;
        switch (row.rule) {
            case SettingRule::Flag:
            case SettingRule::AltCapture:
            case SettingRule::GrabberCapture:
                v = "Y";
                break;
            case SettingRule::Choice:
                v = QString::fromLatin1(row.fallback);
                break;
            case SettingRule::Width:
                v = QString::number(row.high);
                break;
            case SettingRule::Caption:
                v = QStringLiteral("青柚播放器");
                break;
            case SettingRule::SpeedRange:
                v = "-2";
                break;
            case SettingRule::DiscExt:
                v = "MP4";
                break;
            default:
                v = paths.value(0);
                break;
        }
        if (row.rule != SettingRule::CustomTypes) set(row.section, row.name, text(v));
    }
    // File entries A to D for at most the first four paths.
    for (int i = 0; i < paths.size() && i < 4; ++i)
        set(kSectionMyFile, QString(QChar('A' + i)), text(paths[i]));
    set(kSectionMyType, "A", text("OGG"));
    set(FilterSection("MP4"), "A", text("qtdemux"));
    set(kSectionMain, "Count", RegValue::FromDword(0x12345678));
    set(kSectionMain, "Blob", RegValue::FromBinary(QByteArray("\x00\x01\xfe\xff", 4)));
    // Reads the whole hive back. A missing file gives an empty array, which RegistrySeeds reports.
    QFile f(store.HiveFile(RegHive::CurrentUser));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void RegistrySeeds(const QStringList& paths) {
    QStringList texts;
    const QByteArray hive = SettingsHive(paths, &texts);
    if (hive.isEmpty()) Fail("no hive written");
    Put("registry", "settings.json", hive);
    // The first half only, so the hive text breaks off in the middle.
    Put("registry", "truncated.json", hive.left(hive.size() / 2));
    Put("registry", "empty.json", {});
    // Every text value as a number the player reads.
    texts.removeDuplicates();
    // After duplicates go, the seeds are numbered from setting-1.
    for (int i = 0; i < texts.size(); ++i) Put("val", QString("setting-%1").arg(i + 1), Utf16(texts[i]));
}

void HandOverSeeds(const QStringList& files) {
    const QByteArray service = platform::DdeService(platform::kDdeApplication, platform::kDdeTopic);
    // Counts up from 1, giving file-1, file-2 and so on in fixture order.
    int n = 0;
    for (const QString& file : files)
        Put("hand_over", QString("file-%1").arg(++n), platform::BuildDdeExecuteMessage(service, file));
    // Built by hand with a relative name, not through BuildDdeExecuteMessage.
    Put("hand_over", "relative", service + '\0' + "clip.mp4");
    Put("hand_over", "service-only", service + '\0');
    // For the server: the clients (bits 0-1: one more each) and those that
    // stop part-way (bits 2-5), then their messages, split at 0x01.
    const QByteArray first = platform::BuildDdeExecuteMessage(service, files.value(0));
    // With a single fixture, value(1) is an empty path.
    const QByteArray second = platform::BuildDdeExecuteMessage(service, files.value(1));
    Put("hand_over", "server-one", QByteArray(1, '\x00') + first);
    Put("hand_over", "server-two", QByteArray(1, '\x01') + first + '\x01' + second);
    // 0x05 has bits 0-1 equal to 1, which gives two clients, and bit 2 set, so the first client
    // stops part-way.
    Put("hand_over", "server-first-stops", QByteArray(1, '\x05') + first + '\x01' + second);
    // 0x0b has bits 0-1 equal to 3, which gives four clients, and bit 3 set, so the second stops
    // part-way. The last message is twice kMaxDdeCommandBytes long.
    Put("hand_over", "server-four",
        QByteArray(1, '\x0b') + first + '\x01' + service + '\0' + "clip.mp4" + '\x01' + second + '\x01' +
            QByteArray(2 * platform::kMaxDdeCommandBytes, '/'));
}

void TimeSeeds() {
    // The fixtures' lengths: 1, 1.001, 2, 3 and 4 seconds, and the ends of
    // the 32-bit range.
    const std::int32_t ms[] = {1000, 1001, 2000, 3000, 4000, 0, -1, INT32_MAX};
    constexpr MediaKind kinds[] = {MediaFile, MediaFlash, MediaDisc, MediaDvd};
    int n = 0;
    for (int k = 0; k < 4; ++k) {
        // FormatPlayTime reads the global media kind, so it is set for each kind and reset to
        // MediaNone after the loop.
        gMediaKind = kinds[k];
        for (const std::int32_t v : ms) {
            // For Flash the units are whole seconds times 12: 1001 gives 12, and -1 gives 0 since
            // division truncates toward zero. For a DVD they are whole seconds, and for the other
            // kinds the milliseconds as they are.
            const std::int32_t units = kinds[k] == MediaFlash ? v / 1000 * 12
                                       : kinds[k] == MediaDvd ? v / 1000
                                                              : v;
            // The seed is the kind's index plus one (1 to 4), then the four unit bytes, then the
            // text FormatPlayTime gives for them.
            QByteArray seed(1, static_cast<char>(k + 1));
            seed += Int32(units) + FormatPlayTime(units).toUtf8();
            Put("play_time", QString("time-%1").arg(++n), seed);
            // The same text goes to val as UTF-16, under the same number as its play_time seed.
            Put("val", QString("time-%1").arg(n), Utf16(FormatPlayTime(units)));
        }
    }
    gMediaKind = MediaNone;
    // Kind byte 1 and zero units, with hand-written texts: a lone minute count and three fields.
    Put("play_time", "minutes", QByteArray(1, 1) + Int32(0) + "90");
    Put("play_time", "three-fields", QByteArray(1, 1) + Int32(0) + "1:2:3");
    // 3725 is 1:02:05, and 359999 is 99:59:59, the largest code with two hour digits.
    for (const std::int32_t s : {3, 3725, 359999, 0})
        Put("time_code", QString("code-%1").arg(s), FormatTimeCode(s).toUtf8());
    // Numbering goes on from the 32 time seeds, giving number-33 to number-38.
    for (const char* v : {"&HFF", "&o17", "1E308", "1e400", "-0.5", " - 1 2 . 5e-3"})
        Put("val", QString("number-%1").arg(++n), Utf16(v));
}

void SwfSeeds(const QStringList& files) {
    for (const auto& [name, bytes] : test::swf::FixtureMovies()) Put("swf", name, bytes);
    for (const auto& [name, bytes] : test::swf::DrawTagSeeds()) Put("swf_draw", name, bytes);
    for (const auto& [name, bytes] : test::swf::ScriptFixtureMovies()) Put("swf", name, bytes);
    // The script target's first byte picks where the actions run.
    for (const auto& [name, bytes] : test::swf::ScriptSeeds()) {
        // Each script seed is written four times with a leading byte from 0 to 3, one for each
        // place where the script target runs its actions.
        for (char where = 0; where < 4; ++where)
            Put("swf_script", QString("%1-%2").arg(name).arg(int(where)), QByteArray(1, where) + bytes);
    }
    // ffmpeg's movies are larger; their first frames are enough.
    for (const QString& file : files) {
        if (!file.endsWith(".swf", Qt::CaseInsensitive)) continue;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) continue;
        // The first 16 KiB, written to both the swf and swf_av targets.
        const QByteArray head = f.read(16 << 10);
        Put("swf", QFileInfo(file).fileName(), head);
        Put("swf_av", QFileInfo(file).fileName(), head);
    }
    using namespace test::swf;
    // Buttons of both kinds with their actions, colour transform and sounds,
    // one in a sprite, over the middle of the stage.
    {
        MovieWriter m(QSize(160, 120), 12);
        m.DefineShape(1, Square(40, 30, 80, 60, kRed));
        m.DefineShape(2, Square(40, 30, 80, 60, kGreen));
        const SoundFormat pcm{SoundCode::PcmLittle, 11025, true, false};
        m.Tag(14, DefineSound(9, pcm, 64, Pcm(Tone(440, 11025, 64, false), pcm)));
        m.Tag(7,
              DefineButton(3, {{0x01 | 0x08, 1, 1}, {0x02 | 0x04, 2, 1}}, actions::Play() + actions::End()));
        m.Tag(23, DefineButtonCxform(3, {0, 256, 256}, {10, 0, 0}));
        m.Tag(17, DefineButtonSound(3, {9, 9, 0, 9}));
        m.Tag(34,
              DefineButton2(
                  4, {{0x01, 1, 1}, {0x02, 2, 1}, {0x04 | 0x08, 1, 1, QTransform(2, 0, 0, 2, 0, 0)}},
                  {{button::kPress | button::kDragOut, 0, actions::Stop() + actions::End()},
                   {button::kRelease | button::kReleaseOutside, 13, actions::GotoFrame(1) + actions::End()},
                   {button::kMenuDragOver, 'a', actions::NextFrame() + actions::End()}},
                  true));
        Tags sprite;
        sprite.PlaceObject2(Tags::Place(1).Id(4).Matrix(QTransform::fromTranslate(-400, -300)));
        sprite.ShowFrame();
        m.DefineSprite(5, sprite);
        m.PlaceObject2(Tags::Place(1).Id(3));
        m.PlaceObject2(Tags::Place(2).Id(5).Matrix(QTransform::fromTranslate(200, 100)));
        // Stop keeps the movie on its first frame until a button action moves it.
        m.DoAction(actions::Stop() + actions::End());
        m.ShowFrame();
        m.ShowFrame();
        Put("swf", "buttons.swf", m.Finish());
    }
    // Movies of sound of every kind the engine plays, and one of video.
    Put("swf_av", "adpcm-mono.swf", StreamSoundMovie({SoundCode::Adpcm, 11025, true, false}, 25, {440}, 10));
    Put("swf_av", "adpcm-stereo.swf", StreamSoundMovie({SoundCode::Adpcm, 22050, true, true}, 25, {440}, 25));
    Put("swf_av", "pcm8.swf", StreamSoundMovie({SoundCode::PcmNative, 5512, false, false}, 25, {440}, 25));
    // The same start settings for both event-sound movies.
    StartInfo info;
    info.loops = 3;
    info.inPoint = 100;
    info.envelope = {{0, 0, 0}, {1000, 32768, 16384}};
    Put("swf_av", "event.swf",
        EventSoundMovie({SoundCode::Adpcm, 22050, true, false}, 440, 2000, info, 3, 2));
    Put("swf_av", "pcm16-stereo.swf",
        StreamSoundMovie({SoundCode::PcmLittle, 11025, true, true}, 25, {440}, 25));
    Put("swf_av", "pcm-event.swf",
        EventSoundMovie({SoundCode::PcmLittle, 11025, true, true}, 440, 2000, info, 3));
    // Nellymoser as ffmpeg codes it (the packets of its FLV files), as
    // stream sound and as an event sound.
    const struct {
        const char* fixture;
        SoundFormat format;
        int rate;
    } nelly[] = {{"nelly_8000.flv", {SoundCode::Nellymoser8k, 22050, true, false}, 8000},
                 {"nelly_11025.flv", {SoundCode::Nellymoser, 11025, true, false}, 11025}};
    for (const auto& n : nelly) {
        // A fixture that is missing leaves an empty path. Open then fails, the packets stay empty,
        // and the loop reports it and goes on to the next.
        const auto file = std::find_if(files.begin(), files.end(), [&](const QString& f) {
            return QFileInfo(f).fileName() == n.fixture;
        });
        QFile f(file == files.end() ? QString() : *file);
        const CodedSound sound{
            n.format, n.rate, 256,
            f.open(QIODevice::ReadOnly) ? FlvAudioPackets(f.readAll()) : std::vector<QByteArray>()};
        if (sound.packets.empty()) {
            Fail(QStringLiteral("no Nellymoser packets in %1").arg(n.fixture));
            continue;
        }
        // The fixture's name without its extension, such as nelly_8000.
        const QString name = QFileInfo(n.fixture).completeBaseName();
        Put("swf_av", name + "-stream.swf", CodedStreamMovie(sound, 25, 25));
        Put("swf_av", name + "-event.swf", CodedEventMovie(sound, 8, 3));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The program name plus exactly two arguments; anything else exits with 2.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tolvanix_fuzz_seeds FIXTURE_DIR OUT_DIR\n");
        return 2;
    }
    const QDir fixtures(args[1]);
    g_out = QDir(args[2]).absolutePath();
    // Seeds of an older version of this tool go.
    for (const char* target : {"play_list", "registry", "hand_over", "text", "val", "play_time", "time_code",
                               "swf", "swf_av", "swf_script"})
        QDir(g_out + "/" + target).removeRecursively();
    QStringList files;
    // Every entry sorted by name, folders and system files included, as absolute paths.
    for (const QFileInfo& info :
         fixtures.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name))
        files << info.absoluteFilePath();
    // With no fixtures there is nothing to build seeds from, so the run exits with 1.
    if (files.isEmpty()) {
        std::fprintf(stderr, "no fixtures in %s\n", argv[1]);
        return 1;
    }
    PlayListSeeds(files);
    RegistrySeeds(files);
    HandOverSeeds(files);
    TimeSeeds();
    SwfSeeds(files);
    std::printf("%d seeds in %s\n", g_count, qPrintable(g_out));
    // Exits with 1 if any Fail happened, though every other seed has been written.
    return g_failed ? 1 : 0;
}
