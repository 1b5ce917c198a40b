// Reading movies: the three kinds of file, the header, frames counted from
// the tags, and damaged files of every kind.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdio>

#include "platform/files/file_names.h"
#include "platform/flash/swf_inflate.h"
#include "platform/flash/swf_movie.h"
#include "support/swf_fixtures.h"
#include "support/test_files.h"

namespace tolvanix::test {
namespace {

using platform::swf::ReadSwf;
using platform::swf::ReadSwfFile;
using platform::swf::SwfError;
using platform::swf::SwfLimits;
using platform::swf::SwfMovie;
using namespace swf;

// Returns the movie from a read result, or nullptr when the result holds an error.
std::shared_ptr<const SwfMovie> Loaded(const platform::swf::SwfMovieResult& r) {
    const auto* movie = std::get_if<std::shared_ptr<const SwfMovie>>(&r);
    return movie != nullptr ? *movie : nullptr;
}

// The error from a result, or nullopt when it loaded, so it can be compared with an expected
// optional error.
std::optional<SwfError> ErrorOf(const platform::swf::SwfMovieResult& r) {
    const auto* e = std::get_if<SwfError>(&r);
    return e != nullptr ? std::optional(*e) : std::nullopt;
}

// Three frames of one square, at the given rate.
MovieWriter ThreeFrames(double rate = 24) {
    // The third argument is the version the header declares, which the first test reads back as 8.
    MovieWriter m(QSize(160, 120), rate, 8);
    ShapeBuilder s;
    // 400 twips is a 20 px red square.
    s.Rect(0, 0, 400, 400, s.AddFill(Fill::SolidColor(kRed)));
    m.DefineShape(1, s);
    m.PlaceObject2(Tags::Place(1).Id(1));
    for (int i = 0; i < 3; ++i) m.ShowFrame();
    // Returns the writer, not bytes, so each test picks the compression, header frame count or
    // declared length through Finish, or reads the plain Body.
    return m;
}

TEST(SwfReader, TheThreeKindsOfFileReadAlike) {
    for (const Compression c : {Compression::None, Compression::Zlib, Compression::Lzma}) {
        SCOPED_TRACE(static_cast<int>(c));
        const auto movie = Loaded(ReadSwf(ThreeFrames().Finish(c)));
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->Version(), 8);
        EXPECT_EQ(movie->Main().FrameCount(), 3);
        EXPECT_DOUBLE_EQ(movie->FrameRate(), 24);
        EXPECT_EQ(movie->Stage().Width(), 160 * kTwips);
        EXPECT_EQ(movie->Stage().Height(), 120 * kTwips);
        EXPECT_FALSE(movie->Truncated());
        // Bytes() must equal the uncompressed body of a freshly written movie, whatever the file's
        // compression was.
        EXPECT_EQ(movie->Bytes(), ThreeFrames().Body());
    }
}

TEST(SwfReader, FrameRateFromTheHeaderAndTwelveForNone) {
    const struct {
        double written;
        double read;
    } rows[] = {{0, 12}, {12, 12}, {25, 25}, {29.96875, 29.96875}, {0.5, 0.5}, {120, 120}};
    for (const auto& row : rows) {
        const auto movie = Loaded(ReadSwf(ThreeFrames(row.written).Finish()));
        ASSERT_NE(movie, nullptr);
        EXPECT_DOUBLE_EQ(movie->FrameRate(), row.read) << row.written;
    }
}

TEST(SwfReader, FramesAreCountedFromTheirTagsWhateverTheHeaderClaims) {
    // ffmpeg writes 0 for its JPEG movies, and 6000 for a 10 s sound movie.
    for (const std::uint16_t claimed : {0, 1, 3, 6000, 65535}) {
        // Finish's second argument is the frame count written into the header. The reader must
        // report it as written, yet count 3 frames.
        const auto movie = Loaded(ReadSwf(ThreeFrames().Finish(Compression::None, claimed)));
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->HeaderFrameCount(), claimed);
        EXPECT_EQ(movie->Main().FrameCount(), 3) << claimed;
    }
}

TEST(SwfReader, ADeclaredLengthAboveTheFileIsNoDamage) {
    for (const Compression c : {Compression::None, Compression::Zlib, Compression::Lzma}) {
        // 100 MiB, the largest 32-bit value and zero: none of them is the real size, and each file
        // must still load all three frames.
        for (const std::uint32_t declared : {100u << 20, 0xFFFFFFFFu, 0u}) {
            const auto movie = Loaded(ReadSwf(ThreeFrames().Finish(c, {}, declared)));
            ASSERT_NE(movie, nullptr) << static_cast<int>(c) << " " << declared;
            EXPECT_EQ(movie->Main().FrameCount(), 3);
        }
    }
}

TEST(SwfReader, LabelsAndSpritesAreIndexed) {
    // The sprite has a label on its second frame, and the main timeline has "Middle" on its second
    // frame. FindLabel returns a 0-based frame index, matches labels without regard to case, and
    // returns -1 for an unknown label.
    MovieWriter m(QSize(100, 100), 12);
    Tags inner;
    inner.ShowFrame();
    inner.FrameLabel("second");
    inner.ShowFrame();
    m.DefineSprite(5, inner);
    m.ShowFrame();
    m.FrameLabel("Middle");
    m.ShowFrame();
    m.ShowFrame();
    const auto movie = Loaded(ReadSwf(m.Finish()));
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->Main().FindLabel("middle"), 1);
    EXPECT_EQ(movie->Main().FindLabel("MIDDLE"), 1);
    EXPECT_EQ(movie->Main().FindLabel("nowhere"), -1);
    const auto sprite = movie->SpriteTimeline(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->FrameCount(), 2);
    EXPECT_EQ(sprite->FindLabel("second"), 1);
}

// A body of a valid header followed by `frames` ShowFrame tags that come out
// of very little compressed data.
QByteArray ShowFrames(int frames) {
    // The header of an otherwise empty 100x100 movie.
    MovieWriter m(QSize(100, 100), 12);
    QByteArray body = m.Body();
    body.chop(2);  // the End tag
    // Each ShowFrame tag is two bytes: its 16-bit header, code 1 shifted left by 6 with length 0,
    // stored little-endian. No End tag follows, so the body ends on the last frame.
    body.append(QByteArray(2 * frames, '\0'));
    for (int i = 0; i < frames; ++i) body[body.size() - 2 * frames + 2 * i] = 0x40;  // ShowFrame
    return body;
}

// Builds a compressed file by hand: signature, version 10, a declared length of 0x7FFFFFFF (which
// the reader must not trust), then the packed body.
QByteArray Packed(const char* signature, const QByteArray& body) {
    BitWriter w;
    w.Bytes(QByteArray(signature, 3));
    w.U8(10);
    w.U32(0x7FFFFFFF);
    if (QByteArray(signature) == "CWS") {
        w.Bytes(Zlib(body));
    } else {
        const QByteArray packed = LzmaPropsAndData(body);
        // For LZMA, the stored length counts only the compressed data, not the 5 property bytes in
        // front of it.
        w.U32(static_cast<std::uint32_t>(packed.size() - 5));
        w.Bytes(packed);
    }
    return w.Data();
}

TEST(SwfReader, DecompressionStopsAtTheCapAndKeepsTheFramesBeforeIt) {
    SwfLimits limits;
    limits.maxMovieBytes = 1 << 20;
    // 8 Mi frames of 2 bytes each is 16 MiB against a 1 MiB cap. At 2 bytes a frame, the cap holds
    // at most 524288 frames. The header takes a few bytes of that, hence the lower bound of 524288
    // - 16.
    const QByteArray bomb = ShowFrames(8 << 20);  // 16 MiB of frames
    for (const char* kind : {"CWS", "ZWS"}) {
        SCOPED_TRACE(kind);
        const QByteArray file = Packed(kind, bomb);
        // Runs of zeros pack very small, so a file under 64 KiB can expand to 16 MiB.
        ASSERT_LT(file.size(), 64 << 10);
        const auto movie = Loaded(ReadSwf(file, limits));
        ASSERT_NE(movie, nullptr);
        EXPECT_TRUE(movie->Truncated());
        EXPECT_LE(movie->Bytes().size(), limits.maxMovieBytes);
        EXPECT_GT(movie->Main().FrameCount(), (1 << 20) / 2 - 16);
        EXPECT_LE(movie->Main().FrameCount(), (1 << 20) / 2);
    }
}

TEST(SwfReader, DecompressionEndsExactlyAtACapThatIsNoWholeNumberOfChunks) {
    // Bytes that do not repeat in step with the decoder's 64 KiB chunks.
    QByteArray body(300000, '\0');
    for (qsizetype i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7919) >> 5);
    const QByteArray lzma = LzmaPropsAndData(body);
    // The first 5 bytes are the LZMA properties and the rest is the data. The body's full size is
    // passed as the expected size, and the output is limited to the cap.
    const auto unpack = [&](std::int64_t cap) {
        return platform::swf::UnpackLzmaBounded(lzma.left(5), lzma.mid(5), body.size(), cap);
    };
    const struct {
        const char* name;
        platform::swf::Inflated out;
        qsizetype size;
        bool cut;
    } rows[] = {
        {"zlib cut at the cap", platform::swf::InflateBounded(Zlib(body), 100000), 100000, true},
        {"lzma cut at the cap", unpack(100000), 100000, true},
        {"zlib whole under a cap of its length", platform::swf::InflateBounded(Zlib(body), body.size()),
         body.size(), false},
        {"lzma whole under a cap of its length", unpack(body.size()), body.size(), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.out.bytes.size(), row.size);
        EXPECT_EQ(row.out.cut, row.cut);
        // The bytes kept must be exactly the start of the body.
        EXPECT_TRUE(row.out.bytes == body.left(row.size));
    }
    // A movie read under such a cap holds exactly the cap.
    SwfLimits limits;
    limits.maxMovieBytes = 100000;
    // 80000 frames make 160000 bytes of body, so the 100000-byte cap cuts the movie and must be
    // met exactly.
    const auto movie = Loaded(ReadSwf(Packed("CWS", ShowFrames(80000)), limits));
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->Truncated());
    EXPECT_EQ(movie->Bytes().size(), limits.maxMovieBytes);
}

TEST(SwfReader, TheTagIndexStopsAtItsCap) {
    SwfLimits limits;
    limits.maxTags = 1000;
    // Every tag is a ShowFrame, so a cap of 1000 tags leaves exactly 1000 frames.
    const auto movie = Loaded(ReadSwf(Packed("CWS", ShowFrames(5000)), limits));
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->Truncated());
    EXPECT_EQ(movie->Main().FrameCount(), 1000);
}

TEST(SwfReader, DamagedFiles) {
    const QByteArray good = ThreeFrames().Finish();
    const QByteArray goodZlib = ThreeFrames().Finish(Compression::Zlib);
    const QByteArray goodLzma = ThreeFrames().Finish(Compression::Lzma);
    // Where the third ShowFrame tag starts: cutting there leaves two frames.
    const qsizetype thirdFrameEnd = good.size() - 2 - 2;
    // Version 9 with tag 82 (DoABC) in the first frame. In oldAbc, tag 72 comes after a frame has
    // already ended, and it must still be refused.
    MovieWriter abc(QSize(100, 100), 12, 9);
    abc.Tag(82, QByteArray(16, 'x'));
    abc.ShowFrame();
    MovieWriter oldAbc(QSize(100, 100), 12, 9);
    oldAbc.ShowFrame();
    oldAbc.Tag(72, QByteArray(4, 'x'));
    MovieWriter oneFrame(QSize(100, 100), 12);
    oneFrame.ShowFrame();
    // After the frame, a shape tag that claims far more than the file has.
    const QByteArray pastEnd = oneFrame.Finish().chopped(2) + QByteArray(
                                                                  "\xbf\x00\xff\xff\xff\x7f"
                                                                  "abc",
                                                                  9);
    // In an LZMA file, the 8-byte header and the 4-byte compressed length come first, so byte 12
    // is the first property byte. Likewise 8 and 17 in the next lines are where packed data begins
    // for zlib and for LZMA.
    QByteArray badProps = goodLzma;
    badProps[12] = '\xff';  // no such LZMA properties
    QByteArray zlibGarbage = goodZlib.left(8) + QByteArray(200, '\x55');
    QByteArray lzmaGarbage = goodLzma.left(17) + QByteArray(200, '\x55');
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<SwfError> error;
        int frames;  // when it loads
    } rows[] = {
        {"empty", {}, SwfError::NotSwf, 0},
        {"text", "This is a plain text file and not a movie.\n", SwfError::NotSwf, 0},
        {"other signature", "GWS\x0a\x10\0\0\0\0\0\0\0\0\0", SwfError::NotSwf, 0},
        {"cut in the signature", "FW", SwfError::BadHeader, 0},
        {"cut in the length", good.left(6), SwfError::BadHeader, 0},
        {"header without a stage", good.left(8), SwfError::BadHeader, 0},
        {"cut in the stage", good.left(10), SwfError::BadHeader, 0},
        {"header without tags", good.left(8 + 8 + 4), SwfError::NoFrames, 0},
        {"cut before the first frame ends", good.left(40), SwfError::NoFrames, 0},
        {"cut in the last frame", good.left(thirdFrameEnd), std::nullopt, 2},
        {"cut zlib stream", goodZlib.left(goodZlib.size() - 4), std::nullopt, 3},
        {"cut lzma stream", goodLzma.left(goodLzma.size() - 8), std::nullopt, 3},
        {"zlib garbage", zlibGarbage, SwfError::BadCompression, 0},
        {"lzma garbage", lzmaGarbage, SwfError::BadCompression, 0},
        {"lzma properties", badProps, SwfError::BadCompression, 0},
        {"lzma without data", goodLzma.left(17), SwfError::BadCompression, 0},
        {"tag past the end", pastEnd, std::nullopt, 1},
        {"newer bytecode", abc.Finish(), SwfError::NewerBytecode, 0},
        {"newer bytecode late", oldAbc.Finish(), SwfError::NewerBytecode, 0},
    };
    // Rows with an error must fail with exactly that error. Every other row must load, with its
    // frames counted, and be marked as truncated.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = ReadSwf(row.bytes);
        if (row.error) {
            EXPECT_EQ(ErrorOf(result), row.error);
            continue;
        }
        const auto movie = Loaded(result);
        // If the movie fails to load, the message shows the reader's error text.
        ASSERT_NE(movie, nullptr) << platform::swf::SwfErrorText(ErrorOf(result).value_or(SwfError::NotSwf));
        EXPECT_EQ(movie->Main().FrameCount(), row.frames);
        EXPECT_TRUE(movie->Truncated());
    }
}

TEST(SwfReader, OnlyRegularFilesAreRead) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("movie.swf");
    Put(movie, ThreeFrames().Finish());
    // 0600 gives the owner read and write access. The test stops if the FIFO cannot be made.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.swf")).constData(), 0600), 0);
    QDir().mkdir(dir.filePath("folder.swf"));
    EXPECT_NE(Loaded(ReadSwfFile(movie)), nullptr);
    // A FIFO without a writer must not block the read.
    for (const char* name : {"fifo.swf", "folder.swf", "missing.swf"})
        EXPECT_EQ(ErrorOf(ReadSwfFile(dir.filePath(name))), SwfError::NotAFile) << name;
}

TEST(SwfReader, AMovieNamedInBytesThatAreNoUtf8IsRead) {
    QTemporaryDir dir;
    // "中文.swf" in GBK, as an old disk holds it: no UTF-8.
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/\xd6\xd0\xce\xc4.swf";
    const QByteArray data = ThreeFrames().Finish();
    // fopen takes the raw bytes as the path, so the name on disk is exactly those bytes.
    FILE* f = std::fopen(bytes.constData(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(data.constData(), 1, static_cast<std::size_t>(data.size()), f),
              static_cast<std::size_t>(data.size()));
    std::fclose(f);
    // The name reaches ReadSwfFile only through FileNameFromBytes, so the read succeeds only if
    // that name leads back to the same file.
    const auto movie = Loaded(ReadSwfFile(platform::FileNameFromBytes(bytes)));
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->Main().FrameCount(), 3);
}

}  // namespace
}  // namespace tolvanix::test
