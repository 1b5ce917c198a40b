// Damaged and hostile movies play what is sound and stay within their caps:
// no crash, no endless work, no unbounded memory.
#include <gtest/gtest.h>

#include "platform/flash/swf_character.h"
#include "support/swf_draw_fixtures.h"
#include "support/swf_draw_writer.h"
#include "swf_test_util.h"

namespace tolvanix::test {
namespace {

using namespace swf;
using platform::swf::SwfLimits;
// Sizes below are given as pixels times T, so a square of 40 * T covers the pixel probed at
// (20,20) in the drawn image.
constexpr int T = kTwips;

// One solid red fill over (0,0)-(size,size) in stage pixels; the default of 40 covers every probe
// at (20,20) below.
ShapeBuilder RedSquare(int size = 40) {
    ShapeBuilder s;
    s.Rect(0, 0, size * T, size * T, s.AddFill(Fill::SolidColor(kRed)));
    return s;
}

// The sprite places the square at depth 1 and itself at depth 2, one pixel further on, so each
// instance makes another until something stops it.
TEST(SwfDamage, ASpriteThatPlacesItselfStopsAtTheNestingCap) {
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, RedSquare());
    Tags self;
    self.PlaceObject2(Tags::Place(1).Id(1));
    self.PlaceObject2(Tags::Place(2).Id(2).Matrix(QTransform::fromTranslate(T, T)));
    self.ShowFrame();
    self.ShowFrame();
    m.DefineSprite(2, self);
    m.PlaceObject2(Tags::Place(1).Id(2));
    m.ShowFrame();
    SwfLimits limits;
    // With a cap of 10, the live clips must stay within it both when the movie loads and after
    // four frames, when the sprite has looped.
    limits.maxNesting = 10;
    RunningSwf swf(m.Finish(), limits);
    ASSERT_TRUE(swf.ok());
    EXPECT_LE(swf.stage->LiveClips(), limits.maxNesting);
    EXPECT_GT(swf.stage->LiveClips(), 0);
    swf.Advance(4);
    EXPECT_LE(swf.stage->LiveClips(), limits.maxNesting);
    // The outermost square sits at the origin, so the part that was kept still draws.
    EXPECT_TRUE(Near(swf.Draw().pixelColor(20, 20), kRed));
}

TEST(SwfDamage, SpritesThatMultiplyStopAtTheInstanceCap) {
    // Sprite n places sprite n-1 twice: 2^30 instances if nothing stopped it.
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, RedSquare());
    // Sprite 2 places the square twice; each later id places the sprite before it twice, so id 31
    // holds thirty levels of doubling.
    for (std::uint16_t id = 2; id <= 31; ++id) {
        Tags t;
        t.PlaceObject2(Tags::Place(1).Id(id - 1));
        t.PlaceObject2(Tags::Place(2).Id(id - 1));
        t.ShowFrame();
        t.ShowFrame();
        m.DefineSprite(id, t);
    }
    m.PlaceObject2(Tags::Place(1).Id(31));
    m.ShowFrame();
    m.ShowFrame();
    SwfLimits limits;
    limits.maxInstances = 500;
    RunningSwf swf(m.Finish(), limits);
    ASSERT_TRUE(swf.ok());
    EXPECT_LE(swf.stage->LiveClips(), 500);
    swf.Advance(3);
    // Going back to frame 0 builds the first frame's clips again, and the cap must hold for that
    // rebuild too.
    swf.stage->GotoFrame(0);
    EXPECT_LE(swf.stage->LiveClips(), 500);
    EXPECT_TRUE(Near(swf.Draw().pixelColor(20, 20), kRed));
}

TEST(SwfDamage, AButtonThatHoldsItselfManyTimesEnds) {
    // Eight up-state records of the button itself at one depth: each made
    // child drops the one before it, so the instances alive stay few while
    // the instances made would grow as 8 to the power of the nesting.
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, RedSquare());
    std::vector<ButtonRecord> records{{0x01, 1, 1}};
    // Each of the eight records names button 2 itself at the same depth 2.
    for (int i = 0; i < 8; ++i) records.push_back({0x01, 2, 2});
    m.Tag(34, DefineButton2(2, records));
    m.PlaceObject2(Tags::Place(1).Id(2));
    m.ShowFrame();
    m.ShowFrame();
    const SwfLimits limits;  // as a player runs
    RunningSwf swf(m.Finish(), limits);
    ASSERT_TRUE(swf.ok());
    // One child per depth at each level keeps the live count within the nesting cap even with
    // default limits.
    EXPECT_LE(swf.stage->LiveClips(), limits.maxNesting);
    swf.Advance();
    // Rebuilding the first frame must end as well, and the square at depth 1 still shows.
    swf.stage->GotoFrame(0);
    EXPECT_TRUE(Near(swf.Draw().pixelColor(20, 20), kRed));
}

TEST(SwfDamage, AButtonThatHoldsItselfInEveryStateStopsAtTheButtonNestingCap) {
    // Eight records of the button itself at eight depths, in its up and its
    // over state: each change of state would make 8 to the power of the
    // nesting instances anew.
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, RedSquare());
    std::vector<ButtonRecord> records{{0x01 | 0x08, 1, 1}};
    // Depths 2 to 9 each hold the button itself, so each level may hold eight copies of the level
    // above.
    for (std::uint16_t d = 2; d < 10; ++d) records.push_back({0x01 | 0x02, 2, d});
    m.Tag(34, DefineButton2(2, records));
    m.PlaceObject2(Tags::Place(1).Id(2));
    m.ShowFrame();
    const SwfLimits limits;  // as a player runs
    RunningSwf swf(m.Finish(), limits);
    ASSERT_TRUE(swf.ok());
    // The top button and the levels of buttons in it up to the cap.
    int most = 0;
    // Sums 8 to the power of each level below the cap, counting the top button as 1; a cap of 3
    // would give 1 + 8 + 64 = 73.
    for (int level = 0, n = 1; level < limits.maxButtonNesting; ++level, n *= 8) most += n;
    EXPECT_LE(swf.stage->LiveClips(), most);
    // Each pass moves in, presses, releases and moves out, so the button changes state several
    // times and builds its children anew; the bound must hold after every pass.
    for (int i = 0; i < 10; ++i) {
        swf.stage->Input().PointerMove(QPointF(20 * T, 20 * T), false);
        swf.stage->Input().PointerDown(QPointF(20 * T, 20 * T));
        swf.stage->Input().PointerUp(QPointF(20 * T, 20 * T));
        swf.stage->Input().PointerMove(QPointF(100 * T, 100 * T), false);
        EXPECT_LE(swf.stage->LiveClips(), most);
    }
    EXPECT_TRUE(Near(swf.Draw().pixelColor(20, 20), kRed));
}

TEST(SwfDamage, TheLookForTheButtonUnderThePointerIsCapped) {
    // A button under 50 sprites of a square each.
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, RedSquare());
    // The button sits at depth 1, under the fifty sprites placed at depths 2 to 51, which all
    // cover the point probed.
    m.Tag(34, DefineButton2(2, {{0x01 | 0x08, 1, 1}}));
    Tags sprite;
    sprite.PlaceObject2(Tags::Place(1).Id(1));
    sprite.ShowFrame();
    m.DefineSprite(3, sprite);
    m.PlaceObject2(Tags::Place(1).Id(2));
    for (std::uint16_t d = 2; d < 52; ++d) m.PlaceObject2(Tags::Place(d).Id(3));
    m.ShowFrame();
    const QByteArray bytes = m.Finish();
    // A cap of 2^18 (262144) leaves room to reach the button; with 60 the look runs out among the
    // sprites first, as the cap > 1000 test in the expectation tells.
    for (const std::int64_t cap : {std::int64_t{1} << 18, std::int64_t{60}}) {
        SCOPED_TRACE(cap);
        SwfLimits limits;
        limits.maxPointerWork = cap;
        RunningSwf swf(bytes, limits);
        ASSERT_TRUE(swf.ok());
        swf.stage->Input().PointerMove(QPointF(20 * T, 20 * T), false);
        EXPECT_EQ(swf.stage->Input().PointerOnButton(), cap > 1000)
            << "the button lies beyond the work of a look";
    }
}

TEST(SwfDamage, DamagedButtonActionsRunWhatIsSound) {
    // DefineButton2 with one action record (a press that plays), its bytes
    // then damaged.
    MovieWriter base(QSize(160, 120), 12);
    base.DefineShape(1, RedSquare());
    const QByteArray button =
        DefineButton2(2, {{0x01 | 0x08, 1, 1}}, {{button::kPress, 0, actions::Play() + actions::End()}});
    // Id, flags, the offset field, then the records: the offset counts from
    // where it stands.
    const int offsetAt = 3;
    // The offset byte counts from its own position, so a value of 10 there would put the first
    // action record at byte 13.
    const int actionsAt = offsetAt + static_cast<std::uint8_t>(button[offsetAt]);
    // A copy of the tag with the one byte at `at` replaced.
    const auto with = [&](int at, std::uint8_t value) {
        QByteArray b = button;
        b[at] = static_cast<char>(value);
        return b;
    };
    const struct {
        const char* what;
        QByteArray tag;
        bool plays;
    } cases[] = {
        {"sound", button, true},
        {"the offset past the tag", with(offsetAt, 0xF0), false},
        {"the offset into the records", with(offsetAt, 1), false},
        {"a next record that does not move on", with(actionsAt, 2), false},
        {"a next record past the tag", with(actionsAt, 0x7F), true},
        {"cut inside the conditions", button.left(actionsAt + 3), false},
        {"cut inside the records", button.left(offsetAt + 6), false},
        {"actions without their end", button.left(button.size() - 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MovieWriter m = base;
        m.Tag(34, c.tag);
        m.PlaceObject2(Tags::Place(1).Id(2));
        // The stop in the first frame halts the movie, so Playing() is true afterwards only if the
        // press ran the button's Play.
        m.DoAction(actions::Stop() + actions::End());
        m.ShowFrame();
        m.ShowFrame();
        RunningSwf swf(m.Finish());
        ASSERT_TRUE(swf.ok());
        // Press and release land inside the button's square.
        swf.stage->Input().PointerDown(QPointF(20 * T, 20 * T));
        swf.stage->Input().PointerUp(QPointF(20 * T, 20 * T));
        EXPECT_EQ(swf.stage->Playing(), c.plays);
    }
}

TEST(SwfDamage, StyleIdsOutOfRangeDrawNothingAndTheRestStands) {
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder s(3);
    const int red = s.AddFill(Fill::SolidColor(kRed));
    s.Rect(0, 0, 40 * T, 40 * T, red, 3);  // line style 3 of none
    s.Rect(80 * T, 0, 40 * T, 40 * T, 2);  // fill style 2 of one
    m.DefineShape(1, s);
    m.PlaceObject2(Tags::Place(1).Id(1));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    const QImage image = swf.Draw();
    // The first rectangle keeps its red fill although its line style is out of range.
    EXPECT_TRUE(Near(image.pixelColor(20, 20), kRed));
    // The rectangle whose fill style is out of range leaves the black background.
    EXPECT_EQ(image.pixelColor(100, 20), QColor(0, 0, 0));
}

TEST(SwfDamage, AShapeOfTooManyEdgesIsCut) {
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder s(3);
    s.Styles(0, s.AddFill(Fill::SolidColor(kRed)), -1);
    s.MoveTo(0, 0);
    // A zigzag of 5000 edges, each step 2 units further down.
    for (int i = 0; i < 5000; ++i) s.LineTo((i % 2) * 10 * T, (i + 1) * 2);
    m.DefineShape(1, s);
    m.PlaceObject2(Tags::Place(1).Id(1));
    m.ShowFrame();
    SwfLimits limits;
    limits.maxShapeEdges = 1000;
    RunningSwf swf(m.Finish(), limits);
    ASSERT_TRUE(swf.ok());
    const auto shape = swf.stage->Find(1);
    ASSERT_NE(shape, nullptr);
    // Exactly maxShapeEdges edges are kept: the first 1000, not none.
    EXPECT_EQ(platform::swf::EdgesOf(*shape), 1000);
}

TEST(SwfDamage, TheDrawingWorkOfAFrameIsCapped) {
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder s(3);
    s.Styles(0, s.AddFill(Fill::SolidColor(kRed)), -1);
    s.MoveTo(0, 0);
    // A zigzag of about a hundred edges inside a 4 pixel square, far more drawing work than the 10
    // pixel square.
    for (int i = 0; i < 100; ++i) s.LineTo(4 * T * (i % 2), 4 * T * i / 100);
    s.LineTo(0, 0);
    m.DefineShape(1, s);
    m.DefineShape(2, RedSquare(10));
    m.PlaceObject2(Tags::Place(1).Id(2));
    // Depths 2 to 999 hold 998 copies of the zigzag, and depth 1000 puts a red square at x = 100,
    // after all of them in depth order.
    for (std::uint16_t d = 2; d < 1000; ++d) m.PlaceObject2(Tags::Place(d).Id(1));
    m.PlaceObject2(Tags::Place(1000).Id(2).Matrix(QTransform::fromTranslate(100 * T, 0)));
    m.ShowFrame();
    SwfLimits limits;
    limits.maxFrameWork = 20000;
    RunningSwf swf(m.Finish(), limits);
    ASSERT_TRUE(swf.ok());
    platform::swf::Renderer renderer(*swf.stage);
    QImage image(160, 120, QImage::Format_RGB32);
    renderer.Draw(image);
    // A negative result shows the 20000 units of work ran out during the frame.
    EXPECT_LT(renderer.WorkLeft(), 0);
    // What came first is drawn, what the work did not reach is not.
    EXPECT_TRUE(Near(image.pixelColor(5, 5), kRed));
    EXPECT_EQ(image.pixelColor(105, 5), QColor(0, 0, 0));
}

// Puts the given bitmap tag in a movie whose one shape fills the whole stage with a bitmap fill of
// character 1; if that bitmap cannot be made, the centre stays black.
QByteArray WithBitmap(std::uint16_t code, const QByteArray& payload) {
    MovieWriter m(QSize(160, 120), 12);
    m.Tag(code, payload);
    ShapeBuilder s(3);
    s.Rect(0, 0, 160 * T, 120 * T, s.AddFill(Fill::Bitmap(1, 0, 0, T, true)));
    m.DefineShape(2, s);
    m.PlaceObject2(Tags::Place(1).Id(2));
    m.ShowFrame();
    return m.Finish();
}

TEST(SwfDamage, DamagedAndHugeBitmapsDrawNothing) {
    BitWriter huge;
    huge.U16(1);
    huge.U8(5);
    // Width and height of 65535 each over only a small zlib payload.
    huge.U16(65535);
    huge.U16(65535);
    huge.Bytes(Zlib(QByteArray(4096, '\x7f')));
    QByteArray hugeJpeg = Jpeg(QImage(8, 8, QImage::Format_RGB32));
    const qsizetype sof = hugeJpeg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // In a baseline JPEG frame header the height and width follow the marker, the length and the
    // precision, five bytes on; all four bytes set to 0xFF claim 65535x65535.
    hugeJpeg.replace(sof + 5, 4, "\xFF\xFF\xFF\xFF");
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(kRed);
    const QByteArray good = DefineBitsLossless(1, red, false);
    const struct {
        const char* name;
        std::uint16_t code;
        QByteArray payload;
    } rows[] = {
        {"65535x65535 lossless", 20, huge.Data()},
        {"65535x65535 jpeg", 21, DefineBitsJpeg2(1, hugeJpeg, false)},
        {"lossless data cut short", 20, good.left(good.size() - 8)},
        {"lossless header only", 20, good.left(5)},
        {"lossless of no known format", 20, QByteArray("\x01\x00\x09\x04\x00\x04\x00", 7) + good.mid(7)},
        {"jpeg of noise", 21, QByteArray("\x01\x00", 2) + QByteArray(300, '\x5a')},
        {"jpeg cut in its header", 21, DefineBitsJpeg2(1, Jpeg(red).left(30), false)},
        {"jpeg with alpha past its end", 35, QByteArray("\x01\x00\xff\xff\xff\x00", 6) + Jpeg(red)},
        {"tables-only jpeg", 6, QByteArray("\x01\x00", 2) + SplitJpeg(Jpeg(red)).first},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunningSwf swf(WithBitmap(row.code, row.payload));
        ASSERT_TRUE(swf.ok());
        // No row may draw anything at the centre.
        EXPECT_EQ(swf.Draw().pixelColor(80, 60), QColor(0, 0, 0));
    }
    // The same shape over a sound bitmap does draw it.
    RunningSwf swf(WithBitmap(20, good));
    ASSERT_TRUE(swf.ok());
    EXPECT_TRUE(Near(swf.Draw().pixelColor(80, 60), kRed));
}

TEST(SwfDamage, AMorphShapeOfTooManyEdgesIsCutAndUnpairedEdgesAreDropped) {
    // Builds a morph whose start and end shapes are zigzags of the given edge counts, placed
    // halfway between them.
    const auto morph = [](int startEdges, int endEdges) {
        MovieWriter m(QSize(160, 120), 12);
        ShapeBuilder start(3), end(3);
        start.Styles(0, start.AddFill(Fill::SolidColor(kRed)), -1);
        start.MoveTo(0, 0);
        for (int i = 0; i < startEdges; ++i) start.LineTo((i % 2) * 40 * T, (i + 1) * 2);
        end.MoveTo(0, 0);
        for (int i = 0; i < endEdges; ++i) end.LineTo((i % 2) * 40 * T, (i + 1) * 2);
        m.Tag(46, DefineMorphShape(1, {{Fill::SolidColor(kRed), Fill::SolidColor(kBlue)}}, {}, start, end));
        m.PlaceObject2(Tags::Place(1).Id(1).Ratio(100));
        m.ShowFrame();
        return m.Finish();
    };
    const struct {
        const char* name;
        int startEdges, endEdges;
        // Beyond the cap each end keeps 1000; where the ends differ, only as many edges as the
        // shorter end has are kept from each, so 500 and 20 give 40 and 500 and 0 give none.
        std::int64_t edges;  // kept, of both ends
    } rows[] = {
        {"within the cap", 500, 500, 1000},
        {"beyond the cap", 5000, 5000, 2000},
        {"an end of fewer edges", 500, 20, 40},
        {"an end of none", 500, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SwfLimits limits;
        limits.maxShapeEdges = 1000;
        RunningSwf swf(morph(row.startEdges, row.endEdges), limits);
        ASSERT_TRUE(swf.ok());
        const auto shape = swf.stage->Find(1);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(platform::swf::EdgesOf(*shape), row.edges);
        // Drawing what was kept must also run to its end.
        swf.Draw();
    }
}

TEST(SwfDamage, DamagedFilterListsLeaveThePlacementStanding) {
    const QByteArray shadow = filters::List({filters::DropShadow(QColor(0, 0, 0), 4, 45, 4, 1)});
    const QByteArray convolution = filters::List(
        {filters::Convolution(3, 3, std::vector<float>(9, 1), 9, 0, QColor(0, 0, 0, 0), true, true)});
    const struct {
        const char* name;
        QByteArray list;
    } rows[] = {
        {"cut in its filter", shadow.left(9)},
        {"cut in a convolution's matrix", convolution.left(20)},
        {"more filters than it holds", QByteArray(1, '\x09') + shadow.mid(1)},
        {"a filter of no known kind", QByteArray("\x02\x0b\x00\x00", 4) + shadow.mid(1)},
        {"no bytes at all", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunningSwf swf(FilterMovie(row.list));
        ASSERT_TRUE(swf.ok());
        // Both entries are still on the display list, so damaged filters do not drop the
        // placement.
        ASSERT_EQ(swf.stage->Root().displayList.size(), 2u);
        // The centre shows the same white with each damaged list.
        EXPECT_TRUE(Near(swf.Draw().pixelColor(80, 60), kWhite));
    }
}

TEST(SwfDamage, HugeFiltersStayWithinTheFramesCap) {
    // The largest of each: a 255x255 convolution, 31 passes of the widest
    // blur, on a square that fills the stage drawn at 1280x960.
    const struct {
        const char* name;
        QByteArray list;
    } rows[] = {
        {"convolution", filters::List({filters::Convolution(255, 255, std::vector<float>(255 * 255, 1), 65025,
                                                            0, QColor(0, 0, 0, 0), true, true)})},
        {"blur", filters::List({filters::Blur(255, 255, 31)})},
        {"glow", filters::List({filters::Glow(kYellow, 255, 255, true)})},
        {"many filters", filters::List(std::vector<QByteArray>(255, filters::Blur(255, 255, 31)))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MovieWriter m(QSize(160, 120), 12);
        m.DefineShape(1, RedSquare(160));
        m.PlaceObject3(Tags::Place(1).Id(1).Filters(row.list));
        m.ShowFrame();
        SwfLimits limits;
        // 8 << 20 is 8388608 filter pixels for the frame; one pass over the 1280x960 image alone
        // is 1228800.
        limits.maxFilterPixels = 8 << 20;
        RunningSwf swf(m.Finish(), limits);
        ASSERT_TRUE(swf.ok());
        platform::swf::Renderer renderer(*swf.stage);
        QImage image(1280, 960, QImage::Format_RGB32);
        renderer.Draw(image);
        // A result of zero or more shows filter work stopped at the cap and never overran it.
        EXPECT_GE(renderer.FilterWorkLeft(), 0);
        // The square is still drawn at the centre when its filters are cut short.
        EXPECT_TRUE(Near(image.pixelColor(640, 480), kRed));
    }
}

TEST(SwfDamage, LayersWithinLayersEnd) {
    // Thirty sprites each inside the one before, each blurred and blended.
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, RedSquare(80));
    for (std::uint16_t id = 2; id <= 31; ++id) {
        Tags t;
        // Each level shifts one pixel further, so the innermost square starts 30 pixels in and
        // still covers (60,60).
        t.PlaceObject3(Tags::Place(1)
                           .Id(id - 1)
                           .Matrix(QTransform::fromTranslate(T, T))
                           .Filters(filters::List({filters::Blur(2, 2, 1)}))
                           .Blend(kBlendLayer));
        t.ShowFrame();
        m.DefineSprite(id, t);
    }
    m.PlaceObject2(Tags::Place(1).Id(31));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    // The wider tolerance of 12 allows for the blur softening the red.
    EXPECT_TRUE(Near(swf.Draw().pixelColor(60, 60), kRed, 12));
}

TEST(SwfDamage, TextFieldsKeepTheirTextWithinTheCap) {
    EditText f;
    f.bounds = QRect(0, 0, 160 * T, 120 * T);
    f.fontId = 9;
    f.color = kRed;
    f.wordWrap = f.multiline = true;
    // 13000 characters in all, well beyond the cap of 1000.
    f.text = QByteArray(5000, 'W') + QByteArray(5000, ' ') + QByteArray(3000, '\n');
    MovieWriter m(QSize(160, 120), 12);
    m.Tag(37, DefineEditText(1, f));
    m.PlaceObject2(Tags::Place(1).Id(1));
    m.ShowFrame();
    SwfLimits limits;
    limits.maxFieldChars = 1000;
    RunningSwf swf(m.Finish(), limits);
    ASSERT_TRUE(swf.ok());
    const auto& field = swf.stage->Root().displayList.at(1).field;
    ASSERT_TRUE(field);
    EXPECT_EQ(field->Text().size(), 1000);
    // Text set at run time is cut to the same cap as the text the tag gave.
    field->SetText(QString(100000, QChar(0x7530)));
    EXPECT_EQ(field->Text().size(), 1000);
    swf.Draw();
}

// Loads, runs and draws a movie, whatever its bytes: its open fails with an
// error of its own, or it holds one frame at least and `most` at the most,
// and every step leaves it on one of them. Returns the movie, if any.
std::shared_ptr<const platform::swf::SwfMovie> PlayAnyway(const QByteArray& bytes, int most) {
    SwfLimits limits;
    // 4 << 20 is 4 MiB, the largest movie read here.
    limits.maxMovieBytes = 4 << 20;
    auto result = platform::swf::ReadSwf(bytes, limits);
    auto* movie = std::get_if<std::shared_ptr<const platform::swf::SwfMovie>>(&result);
    if (movie == nullptr) {
        // A failed read must map to an error with text of its own.
        EXPECT_STRNE(platform::swf::SwfErrorText(std::get<platform::swf::SwfError>(result)), "unknown");
        return nullptr;
    }
    platform::swf::Stage stage(*movie);
    const int frames = stage.FrameCount();
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, most);
    platform::swf::Renderer renderer(stage);
    // Three rounds of drawing and advancing, each leaving the current frame within 0 to frames -
    // 1.
    for (int i = 0; i < 3; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        renderer.Draw(image);
        stage.Advance();
        EXPECT_GE(stage.CurrentFrame(), 0);
        EXPECT_LT(stage.CurrentFrame(), frames);
    }
    // Jumps to the last frame and back to the first must land exactly on them.
    stage.GotoFrame(frames - 1);
    EXPECT_EQ(stage.CurrentFrame(), frames - 1);
    stage.GotoFrame(0);
    EXPECT_EQ(stage.CurrentFrame(), 0);
    return *movie;
}

TEST(SwfDamage, EveryFixtureCutOrFlippedAnywherePlaysWhatIsSound) {
    for (const auto& [name, bytes] : FixtureMovies()) {
        SCOPED_TRACE(name.toStdString());
        // The whole fixture must load; INT_MAX puts no upper bound on its frames.
        const auto whole = PlayAnyway(bytes, INT_MAX);
        ASSERT_NE(whole, nullptr);
        // A cut movie has no frame the whole one lacks, and says it is cut.
        for (qsizetype cut = 0; cut < bytes.size(); cut += 7) {
            SCOPED_TRACE(cut);
            // The whole movie's frame count bounds a cut one, and any cut that loads must report
            // itself truncated.
            if (const auto movie = PlayAnyway(bytes.left(cut), whole->Main().FrameCount())) {
                EXPECT_TRUE(movie->Truncated());
            }
        }
        // The bound of size / 2 frames below counts the file's bytes as tag bytes, which holds for
        // uncompressed files, so zlib and lzma fixtures are only cut.
        if (name.contains("zlib") || name.contains("lzma")) continue;
        // A flipped byte may make frames of anything: each takes a tag of two bytes.
        for (qsizetype at = 8; at < bytes.size(); at += 11) {
            SCOPED_TRACE(at);
            QByteArray flipped = bytes;
            // XOR with 0xA5 changes four bits of the byte.
            flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
            PlayAnyway(flipped, static_cast<int>(bytes.size() / 2));
        }
    }
}

}  // namespace
}  // namespace tolvanix::test
