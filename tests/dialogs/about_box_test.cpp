// The about box: its texts, Esc with a hidden cancel button, and the
// play-list menu it keeps hosting.
#include <gtest/gtest.h>

#include "core/string_table.h"
#include "dialogs/about_box.h"
#include "platform/widget_events.h"

namespace tolvanix {
namespace {

// Only the first upper-case V becomes the version prefix. Text with a lower-case v, with no V or
// with nothing at all comes back unchanged, and later Vs stay.
TEST(AboutBox, TheVersionLineReplacesTheFirstUpperCaseVOnly) {
    struct Row {
        const char16_t* version;
        const char16_t* line;
    };
    const Row rows[] = {
        {u"V5.0", u"版本：5.0"}, {u"V5.0 Vista", u"版本：5.0 Vista"},   {u"v5.0", u"v5.0"},
        {u"5.0", u"5.0"},        {u"Build V2 V3", u"Build 版本：2 V3"}, {u"", u""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(VersionLine(QString::fromUtf16(r.version)), QString::fromUtf16(r.line));
}

TEST(AboutBox, ShowsTheNameAndVersionAndEscClosesIt) {
    BForm& b = *bForm;
    b.Show();
    EXPECT_EQ(b.Lab1.Caption(), LoadResString(kStrChineseName));
    EXPECT_EQ(b.Lab2.Caption(), VersionLine(LoadResString(kStrVersion)));
    EXPECT_TRUE(b.Lab2.Caption().startsWith(QStringLiteral("版本："))) << "the program's own version text";
    EXPECT_FALSE(b.Image1.GetPicture().Image().isNull());
    EXPECT_LT(b.Comm2.Left() + b.Comm2.Width(), 0.0f) << "the cancel button is out of sight";
    EXPECT_EQ(b.ListMenu.Caption(), QStringLiteral("ListMenu")) << "the play-list menu is still hosted";
    // Esc closes through the hidden cancel button and Return through OK. Dereferencing bForm after
    // the unload loads a new instance, and Drain flushes what the closes left pending.
    test::Key(b.widget(), Qt::Key_Escape);
    EXPECT_FALSE(bForm.IsLoaded());
    BForm& again = *bForm;
    again.Show();
    test::Key(again.widget(), Qt::Key_Return);
    EXPECT_FALSE(bForm.IsLoaded()) << "Enter presses OK";
    test::Drain();
}

}  // namespace
}  // namespace tolvanix
