// Buttons that react: the state each shows as the pointer moves and the left
// button goes down and up, hit testing on the hit-state shapes through the
// matrices around them, the actions of each condition and of keys, the
// sounds of the changes, DefineButton with DefineButtonCxform, a press
// whose release never came, and buttons made to cost without end.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/flash/swf_sound.h"
#include "support/swf_sound_writer.h"
#include "swf_test_util.h"

namespace tolvanix::test {
namespace {

using namespace swf;
using platform::swf::SwfLimits;
constexpr int T = kTwips;
const QColor kBlack(0, 0, 0);

// A stage pixel in twips.
QPointF At(int x, int y) {
    return QPointF(x * T, y * T);
}

// A stage pixel and whether the pointer there is on a button.
struct Hit {
    int x, y;
    bool on;
};

// Moves the pointer to each pixel and checks whether it is on a button.
void ExpectHits(platform::swf::Stage& stage, std::initializer_list<Hit> hits) {
    for (const Hit& hit : hits) {
        stage.Input().PointerMove(At(hit.x, hit.y), false);
        EXPECT_EQ(stage.Input().PointerOnButton(), hit.on) << hit.x << "," << hit.y;
    }
}

enum class Op { Move, Drag, Down, Up, Lost, Key };

struct Step {
    const char* what;
    Op op;
    int x = 0, y = 0;  // stage pixels; for Key, x is the key
};

// Runs the step; answers whether the stage said something changed.
bool Apply(platform::swf::Stage& stage, const Step& s) {
    switch (s.op) {
        case Op::Move:
            return stage.Input().PointerMove(At(s.x, s.y), false);
        case Op::Drag:
            return stage.Input().PointerMove(At(s.x, s.y), true);
        case Op::Down:
            return stage.Input().PointerDown(At(s.x, s.y));
        case Op::Up:
            return stage.Input().PointerUp(At(s.x, s.y));
        case Op::Lost:  // a move that finds the left button up, its release never seen
            return stage.Input().PointerMove(At(s.x, s.y), false);
        case Op::Key:
            return stage.Input().KeyDown(s.x);
    }
    return false;
}

// A button inside a sprite: the sprite at (40,20), the button in it at
// (10,0) scaled twice. Its states are a 40x40 square, red up, green over,
// blue down, drawn at (50,20)-(130,100); it is hit on the left half of the
// square only, (50,20)-(90,100). A white shape (not a button) lies over
// (60,30)-(64,34).
QByteArray NestedButtonMovie() {
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, Square(0, 0, 40, 40, kRed));
    m.DefineShape(2, Square(0, 0, 40, 40, kGreen));
    m.DefineShape(3, Square(0, 0, 40, 40, kBlue));
    m.DefineShape(4, Square(0, 0, 20, 40, kWhite));
    m.DefineShape(5, Square(60, 30, 4, 4, kWhite));
    m.Tag(34, DefineButton2(10, {{0x01, 1, 1}, {0x02, 2, 1}, {0x04, 3, 1}, {0x08, 4, 2}}));
    Tags sprite;
    sprite.PlaceObject2(Tags::Place(1).Id(10).Matrix(QTransform(2, 0, 0, 2, 10 * T, 0)));
    sprite.ShowFrame();
    m.DefineSprite(20, sprite);
    m.PlaceObject2(Tags::Place(1).Id(20).Matrix(QTransform::fromTranslate(40 * T, 20 * T)));
    m.PlaceObject2(Tags::Place(2).Id(5));
    m.ShowFrame();
    return m.Finish();
}

TEST(SwfButton, TheStateShownFollowsThePointerAndTheLeftButton) {
    RunningSwf swf(NestedButtonMovie());
    ASSERT_TRUE(swf.ok());
    const struct {
        Step step;
        QColor shown;  // at (70,60)
        bool onButton;
    } rows[] = {
        {{"away", Op::Move, 20, 60}, kRed, false},
        {{"on the drawn half that is not hit", Op::Move, 110, 60}, kRed, false},
        {{"on the hit half", Op::Move, 70, 60}, kGreen, true},
        {{"under a shape that is not a button", Op::Move, 62, 32}, kGreen, true},
        {{"pressed", Op::Down, 70, 60}, kBlue, true},
        {{"dragged off", Op::Drag, 110, 60}, kGreen, false},
        {{"dragged back", Op::Drag, 52, 98}, kBlue, true},
        {{"released", Op::Up, 52, 98}, kGreen, true},
        {{"away again", Op::Move, 92, 60}, kRed, false},
        {{"pressed away from it", Op::Down, 20, 60}, kRed, false},
        {{"dragged onto it", Op::Drag, 70, 60}, kRed, true},
        {{"released on it", Op::Up, 70, 60}, kGreen, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step.what);
        Apply(*swf.stage, row.step);
        EXPECT_EQ(swf.stage->Input().PointerOnButton(), row.onButton);
        ExpectPixels(swf.Draw(), {{{70, 60}, row.shown}, {{120, 60}, row.shown}, {{62, 32}, kWhite}});
    }
}

TEST(SwfButton, NothingIsHitBeyondTheStage) {
    // A button reaching 40 px beyond the stage's right and bottom edges.
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, Square(100, 80, 100, 80, kRed));
    m.Tag(34, DefineButton2(2, {{0x01 | 0x08, 1, 1}}));
    m.PlaceObject2(Tags::Place(1).Id(2));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    ExpectHits(*swf.stage, {{150, 110, true}, {159, 119, true}, {170, 110, false}, {150, 125, false}});
}

TEST(SwfButton, AMaskHidesTheButtonsItDoesNotCover) {
    // The button of the movie above under a mask of the stage's top half.
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, Square(0, 0, 160, 120, kRed));
    m.DefineShape(2, Square(0, 0, 160, 60, kWhite));
    m.Tag(34, DefineButton2(10, {{0x01 | 0x08, 1, 1}}));
    m.PlaceObject2(Tags::Place(1).Id(2).ClipDepth(2));
    m.PlaceObject2(Tags::Place(2).Id(10));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    swf.stage->Input().PointerMove(At(80, 30), false);
    EXPECT_TRUE(swf.stage->Input().PointerOnButton());
    swf.stage->Input().PointerMove(At(80, 90), false);
    EXPECT_FALSE(swf.stage->Input().PointerOnButton());
}

TEST(SwfButton, AHitShapeOfALineIsHitAlongTheLineAtItsWidth) {
    // A line 6 px wide from (20,60) to (140,60), only in the hit state.
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder line(3);
    line.Styles(0, 0, line.AddLine(Line{6 * T, kWhite}));
    line.MoveTo(20 * T, 60 * T);
    line.LineTo(140 * T, 60 * T);
    m.DefineShape(1, line);
    m.Tag(34, DefineButton2(2, {{0x08, 1, 1}}));
    m.PlaceObject2(Tags::Place(1).Id(2));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    ExpectHits(
        *swf.stage,
        {{80, 60, true}, {22, 62, true}, {139, 58, true}, {80, 64, false}, {80, 40, false}, {10, 60, false}});
}

TEST(SwfButton, AHitTextIsHitWithinItsBounds) {
    // A text bounded by (0,0)-(40,20) px, moved to (20,40), only in the hit state.
    MovieWriter m(QSize(160, 120), 12);
    m.Tag(11, DefineText(1, QTransform(), {}, false, {0, 40 * T, 0, 20 * T}));
    m.Tag(34, DefineButton2(2, {{0x08, 1, 1, QTransform::fromTranslate(20 * T, 40 * T)}}));
    m.PlaceObject2(Tags::Place(1).Id(2));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    ExpectHits(
        *swf.stage,
        {{40, 50, true}, {21, 41, true}, {59, 59, true}, {61, 50, false}, {40, 62, false}, {40, 38, false}});
}

TEST(SwfButton, AHitSpriteIsHitByWhatItsFirstFramePlaces) {
    // The hit state is a sprite that places a 20x20 square at (10,0), then
    // moves it away in its second frame; the button puts it at (40,40).
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, Square(0, 0, 20, 20, kWhite));
    Tags sprite;
    sprite.PlaceObject2(Tags::Place(1).Id(1).Matrix(QTransform::fromTranslate(10 * T, 0)));
    sprite.ShowFrame();
    sprite.PlaceObject2(Tags::Place(1).Move().Matrix(QTransform::fromTranslate(100 * T, 0)));
    sprite.ShowFrame();
    m.DefineSprite(2, sprite);
    m.Tag(34, DefineButton2(3, {{0x08, 2, 1, QTransform::fromTranslate(40 * T, 40 * T)}}));
    m.PlaceObject2(Tags::Place(1).Id(3));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    ExpectHits(
        *swf.stage,
        {{60, 50, true}, {51, 41, true}, {69, 59, true}, {48, 50, false}, {60, 62, false}, {150, 50, false}});
}

// Stopped on frame 0. Each condition moves the timeline on by frames of its
// own, a power of two, so that the frames moved tell which ran: button A,
// (40,30)-(120,90), 1 on roll over, 2 press, 4 drag out, 8 drag over, 16
// release, 32 roll out, 64 release outside; B, a menu item at
// (130,30)-(150,90), 128 on its drag out, 256 on its drag over, 512 on
// release. Keys: "a" 1, Enter 2 (of A), Enter 4 (of B).
QByteArray ConditionsMovie() {
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, Square(40, 30, 80, 60, kRed));
    m.DefineShape(2, Square(130, 30, 20, 60, kGreen));
    const auto on = [](int frames) {
        QByteArray code;
        for (int i = 0; i < frames; ++i) code += actions::NextFrame();
        return code + actions::End();
    };
    m.Tag(34, DefineButton2(3, {{0x01 | 0x08, 1, 1}},
                            {{button::kRollOver, 0, on(1)},
                             {button::kPress, 0, on(2)},
                             {button::kDragOut, 0, on(4)},
                             {button::kDragOver, 0, on(8)},
                             {button::kRelease, 0, on(16)},
                             {button::kRollOut, 0, on(32)},
                             {button::kReleaseOutside, 0, on(64)},
                             {0, 'a', on(1)},
                             {0, 13, on(2)}}));
    m.Tag(34, DefineButton2(4, {{0x01 | 0x08, 2, 1}},
                            {{button::kMenuDragOut, 0, on(128)},
                             {button::kMenuDragOver, 0, on(256)},
                             {button::kRelease, 0, on(512)},
                             {0, 13, on(4)}},
                            true));
    m.PlaceObject2(Tags::Place(1).Id(3));
    m.PlaceObject2(Tags::Place(2).Id(4));
    m.DoAction(actions::Stop() + actions::End());
    m.ShowFrame();
    for (int f = 1; f < 2048; ++f) m.ShowFrame();
    return m.Finish();
}

TEST(SwfButton, ActionsRunOnTheirConditions) {
    constexpr int ax = 80, ay = 60, bx = 140, by = 60, ox = 10, oy = 10;
    const struct {
        const char* what;
        std::vector<std::pair<Step, int>> steps;  // and the frames it moves on
    } cases[] = {
        {"a click, dragged off and back between",
         {{{"roll over", Op::Move, ax, ay}, 1},
          {{"moved on it", Op::Move, ax + 2, ay + 1}, 0},
          {{"press", Op::Down, ax, ay}, 2},
          {{"drag out", Op::Drag, ox, oy}, 4},
          {{"dragged on outside", Op::Drag, ox + 5, oy}, 0},
          {{"drag over", Op::Drag, ax, ay}, 8},
          {{"release", Op::Up, ax, ay}, 16},
          {{"roll out", Op::Move, ox, oy}, 32}}},
        {"released outside",
         {{{"roll over", Op::Move, ax, ay}, 1},
          {{"press", Op::Down, ax, ay}, 2},
          {{"drag out", Op::Drag, ox, oy}, 4},
          {{"release outside", Op::Up, ox, oy}, 64}}},
        {"from one button to the other",
         {{{"roll over A", Op::Move, ax, ay}, 1}, {{"roll out of A onto B", Op::Move, bx, by}, 32}}},
        {"a menu item takes the press over",
         {{{"roll over", Op::Move, ax, ay}, 1},
          {{"press", Op::Down, ax, ay}, 2},
          {{"A dragged out, onto the menu item", Op::Drag, bx, by}, 4 + 256},
          {{"off it", Op::Drag, ox, oy}, 128},
          {{"onto it again", Op::Drag, bx, by}, 256},
          {{"released on it, outside A", Op::Up, bx, by}, 512 + 64}}},
        {"keys",
         {{{"a", Op::Key, 'a'}, 1}, {{"enter", Op::Key, 13}, 2 + 4}, {{"b, of no button", Op::Key, 'b'}, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunningSwf swf(ConditionsMovie());
        ASSERT_TRUE(swf.ok());
        for (const auto& [step, frames] : c.steps) {
            SCOPED_TRACE(step.what);
            const int before = swf.stage->CurrentFrame();
            EXPECT_EQ(Apply(*swf.stage, step), frames != 0);
            EXPECT_EQ(swf.stage->CurrentFrame() - before, frames);
            EXPECT_FALSE(swf.stage->Playing());
        }
    }
}

TEST(SwfButton, APressWhoseReleaseNeverCameEndsAtTheNextMove) {
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, Square(40, 30, 80, 60, kRed));
    m.DefineShape(2, Square(40, 30, 80, 60, kGreen));
    m.DefineShape(3, Square(40, 30, 80, 60, kBlue));
    m.Tag(34, DefineButton2(4, {{0x01, 1, 1}, {0x02, 2, 1}, {0x04 | 0x08, 3, 1}},
                            {{button::kRelease, 0, actions::GotoFrame(2) + actions::End()},
                             {button::kReleaseOutside, 0, actions::GotoFrame(3) + actions::End()}}));
    m.PlaceObject2(Tags::Place(1).Id(4));
    m.DoAction(actions::Stop() + actions::End());
    for (int f = 0; f < 4; ++f) m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    const struct {
        Step step;
        QColor shown;
        int frame;
    } rows[] = {
        {{"pressed", Op::Down, 80, 60}, kBlue, 0},
        // The window was dragged meanwhile, say: the release went elsewhere.
        {{"moved with the button up", Op::Lost, 82, 60}, kGreen, 0},
        {{"moved away", Op::Move, 10, 10}, kRed, 0},
        {{"pressed away", Op::Down, 10, 10}, kRed, 0},
        {{"back, with the button up", Op::Lost, 80, 60}, kGreen, 0},
        {{"pressed again", Op::Down, 80, 60}, kBlue, 0},
        {{"released", Op::Up, 80, 60}, kGreen, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step.what);
        Apply(*swf.stage, row.step);
        ExpectPixels(swf.Draw(), {{{80, 60}, row.shown}});
        EXPECT_EQ(swf.stage->CurrentFrame(), row.frame);
    }
}

// What the engine asks of the sound player: the ids of the sounds started.
struct StartedSounds : platform::swf::ISwfSoundPlayer {
    std::vector<int> ids;
    std::optional<int> ClockFrame() override { return std::nullopt; }
    void Play(int) override {}
    void Pause() override {}
    void Seek(int) override {}
    void StartSound(const platform::swf::EventSound& s, const platform::swf::SoundInfo&) override {
        ids.push_back(s.id);
    }
    void StopSound(std::uint16_t) override {}
    void StopAllSounds() override {}
};

TEST(SwfButton, SoundsPlayOnTheChangesTheyBelongTo) {
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, Square(40, 30, 80, 60, kRed));
    const SoundFormat pcm{SoundCode::PcmLittle, 11025, true, false};
    for (std::uint16_t id = 30; id < 34; ++id)
        m.Tag(14, DefineSound(id, pcm, 100, Pcm(Tone(440, 11025, 100, false), pcm)));
    m.Tag(34, DefineButton2(2, {{0x01 | 0x08, 1, 1}}));
    // Out, over, press, release.
    m.Tag(17, DefineButtonSound(2, {30, 31, 32, 33}));
    m.PlaceObject2(Tags::Place(1).Id(2));
    m.ShowFrame();
    const QByteArray bytes = m.Finish();
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<int> heard;
    } cases[] = {
        {"over, a click and out",
         {{"", Op::Move, 80, 60}, {"", Op::Down, 80, 60}, {"", Op::Up, 80, 60}, {"", Op::Move, 10, 10}},
         {31, 32, 33, 30}},
        {"released outside",
         {{"", Op::Move, 80, 60}, {"", Op::Down, 80, 60}, {"", Op::Drag, 10, 10}, {"", Op::Up, 10, 10}},
         {31, 32, 30}},
        {"moves on the button play nothing more",
         {{"", Op::Move, 80, 60}, {"", Op::Move, 81, 60}, {"", Op::Move, 82, 61}},
         {31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto movie = LoadSwf(bytes);
        ASSERT_TRUE(movie);
        StartedSounds sound;
        platform::swf::Stage stage(movie, &sound);
        for (const Step& s : c.steps) Apply(stage, s);
        EXPECT_EQ(sound.ids, c.heard);
    }
}

TEST(SwfButton, DefineButtonWithItsColourTransformPlaysOnRelease) {
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, Square(40, 30, 80, 60, kRed));
    m.DefineShape(2, Square(40, 30, 80, 60, kGreen));
    m.Tag(7, DefineButton(3, {{0x01 | 0x08, 1, 1}, {0x02, 2, 1}}, actions::Play() + actions::End()));
    // Red taken away: the red up state shows black, the green over state stays.
    m.Tag(23, DefineButtonCxform(3, {0, 256, 256}, {}));
    m.PlaceObject2(Tags::Place(1).Id(3));
    m.DoAction(actions::Stop() + actions::End());
    m.ShowFrame();
    m.ShowFrame();
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    ExpectPixels(swf.Draw(), {{{80, 60}, kBlack}});
    swf.stage->Input().PointerMove(At(80, 60), false);
    ExpectPixels(swf.Draw(), {{{80, 60}, kGreen}});
    swf.stage->Input().PointerDown(At(80, 60));
    EXPECT_FALSE(swf.stage->Playing()) << "a press does not play";
    ExpectPixels(swf.Draw(), {{{80, 60}, kBlack}});  // no down state: nothing shown
    swf.stage->Input().PointerUp(At(80, 60));
    EXPECT_TRUE(swf.stage->Playing());
    swf.Advance();
    EXPECT_EQ(swf.stage->CurrentFrame(), 1);
}

TEST(SwfButton, ThePlayButtonStartsItsMovie) {
    RunningSwf swf(PlayButtonMovie());
    ASSERT_TRUE(swf.ok());
    swf.Advance(3);
    EXPECT_EQ(swf.stage->CurrentFrame(), 0);
    ExpectPixels(swf.Draw(), {{{80, 60}, kGreen}, {{20, 20}, kNavy}});
    swf.stage->Input().PointerMove(At(80, 60), false);
    ExpectPixels(swf.Draw(), {{{80, 60}, kYellow}});
    swf.stage->Input().PointerDown(At(80, 60));
    ExpectPixels(swf.Draw(), {{{80, 60}, kOrange}});
    swf.stage->Input().PointerUp(At(80, 60));
    EXPECT_TRUE(swf.stage->Playing());
    swf.Advance(12);
    EXPECT_EQ(swf.stage->CurrentFrame(), 9);
    ExpectPixels(swf.Draw(), {{{80, 60}, kBlue}});
    EXPECT_FALSE(swf.stage->Input().PointerOnButton()) << "the button went from under the pointer";
}

TEST(SwfButton, AButtonThatComesUnderAPointerStandingStillRollsOver) {
    // Frame 0 empty; from frame 1 a button whose roll over stops the movie.
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(1, Square(40, 30, 80, 60, kRed));
    m.DefineShape(2, Square(40, 30, 80, 60, kGreen));
    m.Tag(34, DefineButton2(3, {{0x01 | 0x08, 1, 1}, {0x02, 2, 1}},
                            {{button::kRollOver, 0, actions::Stop() + actions::End()}}));
    m.ShowFrame();
    m.PlaceObject2(Tags::Place(1).Id(3));
    for (int f = 1; f < 5; ++f) m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    EXPECT_FALSE(swf.stage->Input().PointerMove(At(80, 60), false));
    EXPECT_FALSE(swf.stage->Input().PointerOnButton());
    swf.Advance();
    EXPECT_TRUE(swf.stage->Input().PointerOnButton());
    EXPECT_FALSE(swf.stage->Playing());
    EXPECT_EQ(swf.stage->CurrentFrame(), 1);
    ExpectPixels(swf.Draw(), {{{80, 60}, kGreen}});
    // Gone from the window, the pointer leaves the button.
    EXPECT_TRUE(swf.stage->Input().PointerLeft());
    EXPECT_FALSE(swf.stage->Input().PointerOnButton());
    ExpectPixels(swf.Draw(), {{{80, 60}, kRed}});
}

}  // namespace
}  // namespace tolvanix::test
