// The settings load: every value of the table with its default and its
// validation, the custom types, the disc layout, the custom pictures.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/string_table.h"
#include "platform/registry/registry_store.h"

namespace tolvanix {
namespace {

using platform::RegHive;
using platform::RegistryStore;

// Finds a table row by its name. An unknown name throws, which GoogleTest reports as a failure of
// the calling test rather than a read of the wrong row.
const SettingRow& Row(const char* name) {
    for (const SettingRow& row : SettingRows()) {
        if (QByteArray(row.name) == name) return row;
    }
    throw std::invalid_argument(name);
}

// Every field back to its zero value, as before the first load.
void ClearMirror() {
    for (const SettingRow& row : SettingRows()) {
        // std::visit assigns {} through whichever pointer type the row holds: 0 for the integer
        // fields, 0.0f for floats and an empty QString for text.
        std::visit([](auto* field) { *field = {}; }, row.field);
        if (row.flagField) row.flagField->clear();
    }
}

class ProgramSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        // Removes the whole settings key for the current user, so every load starts from an empty
        // store. Tests call SetUp() again for each row for the same reason.
        RegistryStore::Default().DeleteKey(RegHive::CurrentUser, "Software\\Tolvanix");
        ClearMirror();
        // CustomTypesAreCheckedInLetterOrder compares against this value to show that the load
        // leaves it unchanged.
        gDefaultPatterns = kBuiltInPatterns;
    }
    static void Store(const char* section, const QString& name, const QString& value) {
        // ASSERT_TRUE in a helper only returns from the helper; the test goes on, marked failed.
        ASSERT_TRUE(SaveMySetting(section, name, value));
    }
    static bool ValueExists(const char* section, const char* name) {
        return RegistryStore::Default()
            .GetValue(RegHive::CurrentUser, QString("Software\\") + section, name)
            .has_value();
    }
    // Holds the picture files for CustomPicturesAreKeptOnlyWhileTheyLoad; QTemporaryDir removes it
    // when the fixture is destroyed.
    QTemporaryDir dir_;
};

// With nothing stored, each row takes its rule's default: flags 0, choices the row's fallback,
// captions and widths the resource string named by fallbackId, a speed step of 0.3, and empty
// custom types and disc fields. Custom icon and image paths come back empty with flag "N", and
// both are written to the store.
TEST_F(ProgramSettings, EmptyRegistryGivesEveryDefault) {
    LoadMySet();
    for (const SettingRow& row : SettingRows()) {
        SCOPED_TRACE(row.name);
        switch (row.rule) {
            case SettingRule::Flag:
            case SettingRule::AltCapture:
            case SettingRule::GrabberCapture:
                EXPECT_EQ(*std::get<std::int16_t*>(row.field), 0);
                break;
            case SettingRule::Choice:
                EXPECT_EQ(*std::get<QString*>(row.field), row.fallback);
                break;
            case SettingRule::Caption:
                EXPECT_EQ(*std::get<QString*>(row.field), LoadResString(row.fallbackId));
                EXPECT_FALSE(std::get<QString*>(row.field)->isEmpty());
                break;
            case SettingRule::Width:
                EXPECT_EQ(*std::get<std::int32_t*>(row.field), LoadResString(row.fallbackId).toInt());
                break;
            case SettingRule::SpeedRange:
                EXPECT_EQ(*std::get<float*>(row.field), 0.3f);
                break;
            case SettingRule::CustomIcon:
            case SettingRule::CustomImage:
                EXPECT_EQ(*std::get<QString*>(row.field), "");
                EXPECT_EQ(*row.flagField, "N");
                // Written back, so that the settings dialog starts clean.
                EXPECT_TRUE(ValueExists(row.section, row.name));
                EXPECT_EQ(GetMySetting(row.section, row.flagName), "N");
                break;
            case SettingRule::CustomTypes:
            case SettingRule::DiscExt:
            case SettingRule::DiscPrefix:
            case SettingRule::DiscDir:
                EXPECT_EQ(*std::get<QString*>(row.field), "");
                break;
        }
    }
    EXPECT_EQ(gVideoInitWidth, 500);
    EXPECT_EQ(gVideoMinWidth, 300);
    EXPECT_EQ(gVideoShowMode, "N");
    EXPECT_EQ(gTotalTimeFlag, "N");
    EXPECT_EQ(gVideoCaption, "青柚视频 青柚如意");
    EXPECT_TRUE(gIdleInfoText.startsWith("青柚播放器"));
}

// Only the exact text "Y" gives 1; lower case, longer words, a leading blank, "1" and empty text
// all give 0. Each value is stored into every Flag row before a single load.
TEST_F(ProgramSettings, FlagsCountOnlyAnExactUpperCaseY) {
    const std::pair<const char*, std::int16_t> stored[] = {{"Y", 1},  {"y", 0}, {"N", 0}, {"Yes", 0},
                                                           {" Y", 0}, {"1", 0}, {"", 0}};
    for (const auto& [text, expected] : stored) {
        SetUp();
        for (const SettingRow& row : SettingRows()) {
            if (row.rule == SettingRule::Flag) Store(row.section, row.name, text);
        }
        LoadMySet();
        for (const SettingRow& row : SettingRows()) {
            if (row.rule != SettingRule::Flag) continue;
            EXPECT_EQ(*std::get<std::int16_t*>(row.field), expected) << row.name << " = '" << text << "'";
        }
    }
}

// Choices are case-sensitive and must match whole: TotalTimeFlag keeps "M" or "N",
// VideoShowModeFlag keeps "S" or "Y", and anything else, "m" or "SY" included, becomes "N".
TEST_F(ProgramSettings, ChoicesTakeOnlyTheirExactValues) {
    struct Case {
        const char* name;
        const char* stored;
        QString* field;
        const char* expected;
    };
    const Case cases[] = {
        {"TotalTimeFlag", "M", &gTotalTimeFlag, "M"},      {"TotalTimeFlag", "m", &gTotalTimeFlag, "N"},
        {"TotalTimeFlag", "N", &gTotalTimeFlag, "N"},      {"TotalTimeFlag", "X", &gTotalTimeFlag, "N"},
        {"TotalTimeFlag", "MM", &gTotalTimeFlag, "N"},     {"VideoShowModeFlag", "S", &gVideoShowMode, "S"},
        {"VideoShowModeFlag", "Y", &gVideoShowMode, "Y"},  {"VideoShowModeFlag", "s", &gVideoShowMode, "N"},
        {"VideoShowModeFlag", "SY", &gVideoShowMode, "N"}, {"VideoShowModeFlag", "", &gVideoShowMode, "N"},
    };
    for (const Case& c : cases) {
        SetUp();
        Store(kSectionMySet, c.name, c.stored);
        LoadMySet();
        EXPECT_EQ(*c.field, c.expected) << c.name << " = '" << c.stored << "'";
    }
}

// The whole part of the number is taken and then checked against the range, 400..600 for
// VideoInitWidth and 250..350 for VideoMinWidth. Outside it, or when unreadable, the default 500
// or 300 is used, so "600.5" gives 600 but "249.99" gives 249 and so 300. Blanks are skipped,
// reading stops at "px", and "&H1C2" reads as hex, 1*256 + 12*16 + 2 = 450.
TEST_F(ProgramSettings, WidthsTakeTheWholePartWithinTheirRange) {
    struct Case {
        const char* name;
        const char* stored;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"VideoInitWidth", "450.9", 450},    {"VideoInitWidth", "399", 500},
        {"VideoInitWidth", "601", 500},      {"VideoInitWidth", "400", 400},
        {"VideoInitWidth", "600", 600},      {"VideoInitWidth", "600.5", 600},
        {"VideoInitWidth", "wide", 500},     {"VideoInitWidth", "", 500},
        {"VideoInitWidth", " 4 5 0px", 450}, {"VideoInitWidth", "&H1C2", 450},
        {"VideoInitWidth", "-450", 500},     {"VideoInitWidth", "1e99", 500},
        {"VideoMinWidth", "250", 250},       {"VideoMinWidth", "350", 350},
        {"VideoMinWidth", "249.99", 300},    {"VideoMinWidth", "351", 300},
        {"VideoMinWidth", "x", 300},
    };
    for (const Case& c : cases) {
        SetUp();
        Store(kSectionMySet, c.name, c.stored);
        LoadMySet();
        EXPECT_EQ(*std::get<std::int32_t*>(Row(c.name).field), c.expected)
            << c.name << " = '" << c.stored << "'";
    }
}

// The stored number, truncated toward zero and clamped to -2..2, picks 0.3 plus 0.1 per unit. So
// "1.9" is 1, giving 0.4; "-1.9" is -1, giving 0.2; and "1e1" is 10, clamped to 2, giving 0.5.
// Empty or unreadable text counts as 0, giving 0.3.
TEST_F(ProgramSettings, SpeedRangeGivesTheStep) {
    const std::pair<const char*, float> cases[] = {
        {"-3", 0.1f},
        {"3", 0.5f},
        {"1.9", 0.4f},
        {"", 0.3f},
        {"-2", 0.1f},
        {"-1", 0.2f},
        {"0", 0.3f},
        {"1", 0.4f},
        {"2", 0.5f},
        {"-1.9", 0.2f},
        {"fast", 0.3f},
        {"1e1", 0.5f},
        {"-99999999999", 0.1f},
    };
    for (const auto& [stored, expected] : cases) {
        SetUp();
        Store(kSectionMySet, "SpeedRange", stored);
        LoadMySet();
        EXPECT_EQ(gSpeedStep, expected) << "SpeedRange = '" << stored << "'";
    }
}

// Captions lose leading and trailing spaces and are then cut to 32 bytes in the ANSI code page
// without splitting a character. Each 青 takes two bytes, so forty of them keep sixteen. Blank or
// empty text falls back to the resource string.
TEST_F(ProgramSettings, CaptionsAreTrimmedAndCutTo32AnsiBytes) {
    const QString forty = QString("青").repeated(40);
    struct Case {
        QString stored;
        QString idle;  // expected idle text; the caption follows the same rule
    };
    const Case cases[] = {
        {forty, QString("青").repeated(16)},         {"   ", LoadResString(kStrIdleInfo)},
        {"", LoadResString(kStrIdleInfo)},           {"  hello  ", "hello"},
        {QString(31, 'a') + "青", QString(31, 'a')},  // 33 bytes: the character does not fit whole
        {QString(32, 'b') + "c", QString(32, 'b')},  {"\tsay\t", "\tsay\t"},  // only blanks are trimmed
    };
    for (const Case& c : cases) {
        SetUp();
        Store(kSectionMySet, "zqLabCaptionInfo", c.stored);
        Store(kSectionMySet, "VideoCaptionInfo", c.stored);
        LoadMySet();
        EXPECT_EQ(gIdleInfoText, c.idle) << c.stored.toStdString();
        // When the idle text fell back to its default, the caption falls back to its own,
        // kStrVideoCaption; otherwise both hold the same cut text.
        const QString caption =
            c.idle == LoadResString(kStrIdleInfo) ? LoadResString(kStrVideoCaption) : c.idle;
        EXPECT_EQ(gVideoCaption, caption) << c.stored.toStdString();
    }
}

// Values named by single letters A to Z are read in order, upper-cased and joined as *.EXT with
// ";". The rows drop built-in types such as mkv, IFO and RM, repeats such as ogg after OGG, empty
// values, and values with a dot, blank, colon, quote, control character or ";", as well as MPEG4.
// A type that only begins a built-in one, RMV beside RMVB, is kept.
TEST_F(ProgramSettings, CustomTypesAreCheckedInLetterOrder) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> stored;
        const char* patterns;
    };
    const Case cases[] = {
        {{{"A", "mkv"}, {"B", "OGG"}, {"C", "ogg"}, {"D", ""}, {"E", "FLAC"}}, "*.OGG;*.FLAC"},
        {{{"A", "IFO"}, {"B", "ifo"}, {"C", "a.b"}, {"D", "MPEG4"}, {"E", "m v"}}, ""},
        {{{"B", "ape"}, {"Z", "Tta"}}, "*.APE;*.TTA"},             // gaps do not end the walk
        {{{"A", "RM"}, {"B", "RMV"}, {"C", "MP"}}, "*.RMV;*.MP"},  // no match inside a longer type
        {{{"A", "青"}, {"B", "m:v"}, {"C", "\"x\""}}, "*.青"},
        {{{"AA", "OGG"}, {"a", "ape"}}, "*.APE"},  // only single letters; names ignore case
        // ";" would end the pattern early; characters that cannot be shown are no type
        {{{"A", "AB;C"}, {"B", ";"}, {"C", "T\tS"}, {"D", "\x7f"}, {"E", "\x1b[m"}, {"F", "ts"}}, "*.TS"},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const auto& [letter, value] : c.stored) Store(kSectionMyType, letter, value);
        // LoadMyType returns the joined patterns itself; LoadMySet stores the same text in
        // gCustomPatterns.
        EXPECT_EQ(LoadMyType(), c.patterns);
        LoadMySet();
        EXPECT_EQ(gCustomPatterns, c.patterns);
        EXPECT_EQ(gDefaultPatterns, kBuiltInPatterns);  // the shared value is not changed
    }
}

// The file extension, after trimming, must be upper case and one of the built-in types; otherwise
// all six fields are cleared. A bad menu extension clears only the three menu fields. A prefix or
// folder that is rejected, with a leading dot, "*", "..", or too long as in the rows, comes back
// empty while the extension stays.
TEST_F(ProgramSettings, DiscLayoutNeedsAValidBuiltInExtension) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> stored;
        std::array<const char*, 6> expected;  // file ext, prefix, dir, menu ext, prefix, dir
    };
    const Case cases[] = {
        {"video CD like",
         {{"FileExte", "DAT"},
          {"FilePref", "avseq"},
          {"FilePath", "MPEGAV"},
          {"MenuExte", "DAT"},
          {"MenuPref", "menu"},
          {"MenuPath", "Video/CD"}},
         {"DAT", "avseq", "MPEGAV", "DAT", "menu", "Video/CD"}},
        {"lower case clears all",
         {{"FileExte", "dat"}, {"FilePref", "avseq"}, {"MenuExte", "DAT"}, {"MenuPref", "menu"}},
         {"", "", "", "", "", ""}},
        {"dotted prefix", {{"FileExte", "DAT"}, {"FilePref", ".avseq"}}, {"DAT", "", "", "", "", ""}},
        {"trimmed",
         {{"FileExte", " MPG "}, {"FilePref", " a "}, {"FilePath", " v "}},
         {"MPG", "a", "v", "", "", ""}},
        {"not built in", {{"FileExte", "OGG"}, {"FilePref", "x"}}, {"", "", "", "", "", ""}},
        {"bad menu keeps the files",
         {{"FileExte", "MP4"},
          {"FilePref", "clip"},
          {"MenuExte", "M.P"},
          {"MenuPref", "menu"},
          {"MenuPath", "m"}},
         {"MP4", "clip", "", "", "", ""}},
        {"bad names",
         {{"FileExte", "AVI"}, {"FilePref", "a*b"}, {"FilePath", "../up"}},
         {"AVI", "", "", "", "", ""}},
        {"too long",
         {{"FileExte", "RMVB"}, {"FilePref", "elevenchars"}, {"FilePath", "ddddddddddddddddddddddddd"}},
         {"RMVB", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SetUp();
        for (QString* f : {&gDiscFileExt, &gDiscFilePrefix, &gDiscFileDir, &gDiscMenuExt, &gDiscMenuPrefix,
                           &gDiscMenuDir}) {
            *f = "stale";  // whatever an earlier state held is replaced
        }
        for (const auto& [name, value] : c.stored) Store(kSectionMyDisc, name, value);
        LoadMySet();
        const std::array<QString, 6> got = {gDiscFileExt, gDiscFilePrefix, gDiscFileDir,
                                            gDiscMenuExt, gDiscMenuPrefix, gDiscMenuDir};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.expected[i]) << c.what << " field " << i;
    }
}

// An exact "Y" for the alternate graph sets it and forces the grabber to 0 whatever its own flag;
// otherwise the grabber follows its own exact "Y". gGrabberCapture is preset to 1 to show that the
// load overwrites it.
TEST_F(ProgramSettings, AlternateGraphExcludesTheGrabber) {
    struct Case {
        const char* alt;
        const char* grabber;
        std::int16_t altExpected, grabberExpected;
    };
    const Case cases[] = {{"Y", "Y", 1, 0}, {"Y", "N", 1, 0}, {"N", "Y", 0, 1},
                          {"y", "Y", 0, 1}, {"", "", 0, 0},   {"N", "y", 0, 0}};
    for (const Case& c : cases) {
        SetUp();
        gGrabberCapture = 1;
        Store(kSectionMySet, "OpenAltBSavePictureFlag", c.alt);
        Store(kSectionMySet, "OpenGrabberSavePictureFlag", c.grabber);
        LoadMySet();
        EXPECT_EQ(gAltGraphCapture, c.altExpected) << c.alt << c.grabber;
        EXPECT_EQ(gGrabberCapture, c.grabberExpected) << c.alt << c.grabber;
    }
}

TEST_F(ProgramSettings, CustomPicturesAreKeptOnlyWhileTheyLoad) {
    const QString ico = dir_.path() + "/my.ico";
    const QString bmp = dir_.path() + "/logo 图.bmp";
    const QString fake = dir_.path() + "/fake.ico";
    const QString fakeJpg = dir_.path() + "/fake.jpg";
    // A real 32 by 32 image is saved once as an icon and once as a bitmap; the bitmap's name holds
    // a blank and a non-ASCII character.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(0, 160, 0));
    ASSERT_TRUE(image.save(ico, "ICO"));
    ASSERT_TRUE(image.save(bmp, "BMP"));
    // These files have picture extensions but hold plain text.
    for (const QString& path : {fake, fakeJpg}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    struct Case {
        const char* what;
        QString icon, iconFlag, image, imageFlag;
        QString iconKept, iconFlagKept, imageKept, imageFlagKept;
    };
    // A path is kept only when its file loads as the right kind: a bitmap is refused as the icon,
    // while an icon is accepted as the image. Missing, relative, folder and non-picture paths
    // become empty with flag "N". A kept path keeps its flag only when it is exactly "Y";
    // otherwise the flag becomes "N".
    const Case cases[] = {
        {"both load", ico, "Y", bmp, "Y", ico, "Y", bmp, "Y"},
        {"flags not set", ico, "N", bmp, "y", ico, "N", bmp, "N"},
        {"a bitmap is no icon", bmp, "Y", ico, "Y", "", "N", ico, "Y"},
        {"not pictures", fake, "Y", fakeJpg, "Y", "", "N", "", "N"},
        {"missing", dir_.path() + "/gone.ico", "Y", dir_.path() + "/gone.bmp", "Y", "", "N", "", "N"},
        {"relative", "my.ico", "Y", "logo.bmp", "Y", "", "N", "", "N"},
        {"a folder", dir_.path(), "Y", dir_.path(), "Y", "", "N", "", "N"},
    };
    for (const Case& c : cases) {
        SetUp();
        Store(kSectionMySet, "MyIco", c.icon);
        Store(kSectionMySet, "IcoFlag", c.iconFlag);
        Store(kSectionMySet, "MyImage", c.image);
        Store(kSectionMySet, "ImageFlag", c.imageFlag);
        LoadMySet();
        EXPECT_EQ(gMyIcoPath, c.iconKept) << c.what;
        EXPECT_EQ(gIconFlag, c.iconFlagKept) << c.what;
        EXPECT_EQ(gMyImagePath, c.imageKept) << c.what;
        EXPECT_EQ(gImageFlag, c.imageFlagKept) << c.what;
        // Forgotten files are forgotten in the registry too; kept ones stay.
        EXPECT_EQ(GetMySetting(kSectionMySet, "MyIco"), c.iconKept.isEmpty() ? "" : c.icon) << c.what;
        EXPECT_EQ(GetMySetting(kSectionMySet, "IcoFlag"), c.iconKept.isEmpty() ? "N" : c.iconFlag) << c.what;
        EXPECT_EQ(GetMySetting(kSectionMySet, "MyImage"), c.imageKept.isEmpty() ? "" : c.image) << c.what;
    }
}

// Not in the fixture, so it sets gDefaultPatterns itself. JoinMediaPatterns with empty custom text
// returns the defaults unchanged.
TEST(MediaPatterns, TheTwoPlayableTests) {
    gDefaultPatterns = kBuiltInPatterns;
    gMediaPatterns = JoinMediaPatterns(gDefaultPatterns, "*.OGG;*.MP");
    EXPECT_EQ(JoinMediaPatterns(gDefaultPatterns, ""), kBuiltInPatterns);
    struct Case {
        const char* path;
        bool open, list;
    };
    // Matching is on the whole extension, without regard to case: "rm" and "rmvb" match but "r"
    // does not, and ogg, which is not built in, matches through the custom *.OGG. VIDEO_TS.IFO can
    // be opened but is not listed. A path with no extension, with a dot only in a folder name, or
    // with ";" in it does not match.
    const Case cases[] = {
        {"/m/a.mp3", true, true},       {"/m/a.MKV", true, true},   {"/m/a.rmvb", true, true},
        {"/m/a.rm", true, true},        {"/m/a.r", false, false},   {"/m/a.mp", true, true},
        {"/m/a.ogg", true, true},       {"/m/a.og", false, false},  {"/m/VIDEO_TS.IFO", true, false},
        {"/m/a.swf", true, true},       {"/m/a.cda", true, true},   {"/m/a", false, false},
        {"/m/a.", false, false},        {"/m.mp3/a", false, false}, {"/m/a.mp3;", false, false},
        {"/m/a.MP3;*.X", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPlayableToOpen(c.path), c.open) << c.path;
        EXPECT_EQ(IsPlayableInList(c.path), c.list) << c.path;
    }
}

}  // namespace
}  // namespace tolvanix
