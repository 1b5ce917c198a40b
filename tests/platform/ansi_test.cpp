/*
 * Checks the GB18030 conversions against fixed byte strings. One table of samples goes through
 * ToAnsi, FromAnsi and AnsiByteCount. Damaged bytes must decode with one replacement character
 * each. CutToAnsiBytes is compared with a brute-force cut over every leading run of whole
 * characters. IsValidUtf8 and DecodeTextFile decide between UTF-8 and GB18030 for file text.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "platform/text/ansi.h"

namespace tolvanix::platform {
namespace {

// U+1F3AC (clapper board) and U+20000 lie outside GBK; GB18030 still has them.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x8E\xAC");
const QString kRareHan = QString::fromUtf8("\xF0\xA0\x80\x80");

// One round-trip case: text is what FromAnsi must give for ansi, and ansi is what ToAnsi must give
// for text; label names the case through SCOPED_TRACE.
struct Sample {
    const char* label;
    QString text;
    QByteArray ansi;  // expected GB18030 bytes
};

std::vector<Sample> Samples() {
    return {
        {"empty", QString(), QByteArray()},
        {"ascii", "ab", "ab"},
        {"common Chinese", QString::fromUtf8("青柚"), "\xC7\xE0\xE8\xD6"},
        {"euro sign", QString::fromUtf8("€"), "\xA2\xE3"},
        {"emoji", kEmoji, "\x94\x39\xC1\x30"},
        {"rare ideograph", kRareHan, "\x95\x32\x82\x36"},
        {"mixed", "a" + QString::fromUtf8("青") + kEmoji, "a\xC7\xE0\x94\x39\xC1\x30"},
        {"embedded zero", QString("a") + QChar(0) + "b", QByteArray("a\0b", 3)},
    };
}

// Every sample must hold both ways, and the count must equal the encoded size: 0 for the empty
// sample and 3 for the embedded zero, which is kept as a character rather than ending the text.
TEST(AnsiText, ConvertsBothWaysWithoutLoss) {
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.label);
        EXPECT_EQ(ToAnsi(s.text), s.ansi);
        EXPECT_EQ(FromAnsi(s.ansi), s.text);
        EXPECT_EQ(AnsiByteCount(s.text), s.ansi.size());
    }
}

// Each byte that cannot start or finish a character becomes exactly one U+FFFD, and decoding
// resumes at the next byte, so the characters on either side survive.
TEST(AnsiText, DamagedBytesCostOneCharacterEach) {
    const QString bad(QChar(0xFFFD));
    struct Row {
        const char* label;
        QByteArray bytes;
        QString text;
    } rows[] = {
        {"lone lead byte at the end", "a\xC7", "a" + bad},
        {"byte that never starts a character", "\x80z", bad + "z"},
        {"0xFF between good characters", "\xC7\xE0\xFF\xE8\xD6",
         QString::fromUtf8("青") + bad + QString::fromUtf8("柚")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(FromAnsi(r.bytes), r.text);
    }
}

// The cut must agree with the plain definition: the longest leading part
// (in whole characters) whose byte count fits.
TEST(AnsiText, CutAgreesWithMeasuringEveryLeadingPart) {
    const QString texts[] = {
        QString::fromUtf8("青柚播放器"),
        "ab" + QString::fromUtf8("青") + kEmoji + "c" + kRareHan + QString::fromUtf8("€"),
        kEmoji + kEmoji,
        "plain ascii",
        // Beyond the BMP but two bytes long in GB18030 (FE 52).
        "a" + QString::fromUtf8("\xF0\xA0\x82\x89") + "b",
    };
    for (const QString& text : texts) {
        // Character boundaries: a surrogate pair is one character.
        std::vector<qsizetype> ends{0};
        // Position i ends a character unless it is a high surrogate with a unit after it. For "a"
        // plus kEmoji (three units), ends is 0, 1, 3.
        for (qsizetype i = 0; i < text.size(); ++i)
            if (!(text[i].isHighSurrogate() && i + 1 < text.size())) ends.push_back(i + 1);
        // Budgets run from -1, where only the empty prefix fits, to one past the full count, where
        // the whole text must come back.
        for (int budget = -1; budget <= AnsiByteCount(text) + 1; ++budget) {
            QString expected;
            for (qsizetype end : ends)
                if (AnsiByteCount(text.left(end)) <= budget) expected = text.left(end);
            SCOPED_TRACE(text.toStdString() + " budget " + std::to_string(budget));
            EXPECT_EQ(CutToAnsiBytes(text, budget), expected);
        }
    }
}

// From the samples, 青 takes two bytes and kRareHan four. So budget 3 keeps one ideograph, "a" plus
// kRareHan needs 5, and budget 1 holds nothing.
TEST(AnsiText, CutNeverSplitsACharacter) {
    struct Row {
        QString text;
        int budget;
        QString expected;
    } rows[] = {
        {QString::fromUtf8("青柚播"), 3, QString::fromUtf8("青")},
        {"a" + kRareHan, 4, "a"},
        {"a" + kRareHan, 5, "a" + kRareHan},
        {QString::fromUtf8("青"), 1, ""},
        {"", 10, ""},
    };
    for (const Row& r : rows) EXPECT_EQ(CutToAnsiBytes(r.text, r.budget), r.expected) << r.text.toStdString();
}

TEST(AnsiText, RecognisesWellFormedUtf8) {
    struct Row {
        const char* label;
        QByteArray bytes;
        bool valid;
    } rows[] = {
        {"empty", "", true},
        {"ascii", "abc\r\n", true},
        {"Chinese", "\xE9\x9D\x92", true},
        {"four-byte", "\xF0\x9F\x8E\xAC", true},
        {"largest code point", "\xF4\x8F\xBF\xBF", true},
        {"GB18030 bytes", "\xC7\xE0\xE8\xD6", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut off", "\xE9\x9D", false},
        {"stray continuation", "a\x80", false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
    };
    for (const Row& r : rows) EXPECT_EQ(IsValidUtf8(r.bytes), r.valid) << r.label;
}

// The GB18030 form of this path must fail IsValidUtf8, so DecodeTextFile reads it as GB18030 and
// gets the same text back.
TEST(AnsiText, FileTextIsUtf8WhenValidElseGb18030) {
    const QString text = QString::fromUtf8("/媒体/青柚") + kEmoji + ".mp4\r\n";
    EXPECT_EQ(DecodeTextFile(text.toUtf8()), text);
    EXPECT_EQ(DecodeTextFile(ToAnsi(text)), text);
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF/a.mp3"), "/a.mp3");
    // Only the first mark is one; a second is a character of the text, and
    // so is U+FEFF at the start of GB18030 text.
    const QString feff(QChar(0xFEFF));
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF\xEF\xBB\xBF/a.mp3"), feff + "/a.mp3");
    EXPECT_EQ(FromAnsi(ToAnsi(feff + "/a.mp3")), feff + "/a.mp3");
    EXPECT_EQ(DecodeTextFile(QByteArray()), QString());
}

}  // namespace
}  // namespace tolvanix::platform
