// The timeline: frames reached in order, the display list they build, jumps,
// frame actions, sprites with their own timelines, and the sound and video
// players that plug into it.
#include <gtest/gtest.h>

#include "platform/flash/swf_sound.h"
#include "platform/flash/swf_video.h"
#include "support/swf_draw_writer.h"
#include "support/swf_sound_writer.h"
#include "swf_test_util.h"

namespace tolvanix::test {
namespace {

using namespace swf;
using platform::swf::CharacterKind;
using platform::swf::Stage;
// Display-list matrices hold positions in twips; dividing by T gives pixels, so a dx of 40 * T
// reads as 40.
constexpr int T = kTwips;

// Where the square of StopAt20Movie stands, in pixels.
int SquareX(const Stage& stage) {
    // The square sits at depth 1 of the root timeline; -1 means nothing is placed there, which no
    // expected x in these tests equals.
    const auto& list = stage.Root().displayList;
    const auto it = list.find(1);
    return it == list.end() ? -1 : static_cast<int>(it->second.matrix.dx() / T);
}

// Twenty advances take frame 0 to frame 20, where the stop action halts the movie; the square
// stands at 2 * 20 = 40 pixels there.
TEST(SwfTimeline, AStopActionHaltsTheMovieWhereItStands) {
    RunningSwf swf(StopAt20Movie());
    ASSERT_TRUE(swf.ok());
    EXPECT_EQ(swf.stage->FrameCount(), 40);
    EXPECT_EQ(swf.stage->CurrentFrame(), 0);
    EXPECT_TRUE(swf.stage->Playing());
    int advances = 0;
    // The cap of 100 ends the loop with a failed count, rather than a hang, if the stop never
    // takes effect.
    while (swf.stage->Playing() && advances < 100) {
        swf.Advance();
        ++advances;
    }
    EXPECT_EQ(advances, 20);
    EXPECT_EQ(swf.stage->CurrentFrame(), 20);
    EXPECT_EQ(SquareX(*swf.stage), 40);
    // A stopped movie ignores Advance: five more calls leave it on frame 20.
    swf.Advance(5);
    EXPECT_EQ(swf.stage->CurrentFrame(), 20);
    // Played on, it runs to its last frame and stops there: no loop.
    swf.stage->Play();
    // From frame 20, nineteen advances reach frame 39, the last of 40, and it still reports
    // playing until it tries to go past it.
    swf.Advance(19);
    EXPECT_EQ(swf.stage->CurrentFrame(), 39);
    EXPECT_TRUE(swf.stage->Playing());
    // Advancing past the last frame keeps frame 39 and clears Playing rather than wrapping to
    // frame 0.
    swf.Advance();
    EXPECT_EQ(swf.stage->CurrentFrame(), 39);
    EXPECT_FALSE(swf.stage->Playing());
}

TEST(SwfTimeline, JumpsBuildTheFrameTheyLandOn) {
    RunningSwf swf(StopAt20Movie());
    ASSERT_TRUE(swf.ok());
    // Out-of-range targets clamp: -7 lands on 0 and 1000 on the last frame, 39. Repeating 5 checks
    // that jumping to the current frame rebuilds it the same, and 20 then 19 check a backward jump
    // of one frame.
    const struct {
        int goTo;
        int frame;
    } rows[] = {{30, 30}, {5, 5}, {5, 5}, {39, 39}, {0, 0}, {-7, 0}, {1000, 39}, {20, 20}, {19, 19}};
    for (const auto& row : rows) {
        swf.stage->GotoFrame(row.goTo);
        EXPECT_EQ(swf.stage->CurrentFrame(), row.frame) << row.goTo;
        // The square moves 2 pixels a frame, so its x shows that the display list was rebuilt for
        // the frame landed on, not left from the frame jumped from.
        EXPECT_EQ(SquareX(*swf.stage), 2 * row.frame) << row.goTo;
    }
    // A jump leaves the play state alone, except where the frame says stop.
    swf.stage->Stop();
    swf.stage->GotoFrame(3);
    // Frame 3 has no stop, so a stopped movie stays stopped after the jump.
    EXPECT_FALSE(swf.stage->Playing());
    swf.stage->Play();
    swf.stage->GotoFrame(10);
    EXPECT_TRUE(swf.stage->Playing());
    // Frame 20 carries the stop action, so jumping onto it stops a playing movie.
    swf.stage->GotoFrame(20);
    EXPECT_FALSE(swf.stage->Playing());
}

// Frame 3's actions jump by label to frame 9 and keep playing; three more advances reach 11, where
// playing has ended.
TEST(SwfTimeline, GotoLabelFindsItsFrame) {
    RunningSwf swf(LabelMovie());
    ASSERT_TRUE(swf.ok());
    swf.Advance(2);
    EXPECT_EQ(swf.stage->CurrentFrame(), 2);
    EXPECT_TRUE(Near(swf.Draw().pixelColor(80, 60), kRed));
    swf.Advance();  // frame 3 jumps to "finale" and plays on
    EXPECT_EQ(swf.stage->CurrentFrame(), 9);
    EXPECT_TRUE(swf.stage->Playing());
    EXPECT_TRUE(Near(swf.Draw().pixelColor(80, 60), kBlue));
    // 9 + 3 advances = frame 11.
    swf.Advance(3);
    EXPECT_EQ(swf.stage->CurrentFrame(), 11);
    EXPECT_FALSE(swf.stage->Playing());
}

// Ten frames of nothing; the label "six" on frame 6; the actions in frame 2.
QByteArray WithActions(const QByteArray& code) {
    // The size and rate do not matter here; only the frame numbers and what each frame carries are
    // checked.
    MovieWriter m(QSize(100, 100), 12);
    for (int f = 0; f < 10; ++f) {
        // Tags written before a frame's ShowFrame belong to that frame, so the actions land in
        // frame 2 and the label in frame 6.
        if (f == 2) m.DoAction(code);
        if (f == 6) m.FrameLabel("six");
        m.ShowFrame();
    }
    return m.Finish();
}

// Each row builds its own movie and advances three times from frame 0: frame 2's actions run on
// the second advance and the third shows where they left the movie. For example, a computed frame
// 8 counts from 1, so it is frame index 7; with play set, the third advance moves on to 8, and
// without it the movie stays at 7.
TEST(SwfTimeline, FrameActions) {
    using namespace actions;
    const QByteArray x = PushVariable("x");  // a variable never set: undefined
    // DefineFunction "f"() { stop(); }: the body is not run where it stands.
    const QByteArray function = QByteArray(
                                    "\x9b\x06\x00"
                                    "f\0\0\0\x01\x00",
                                    9) +
                                Stop();
    const QByteArray url = GetUrl("http://example.com/", "_blank");
    // Rows ending on frame 3 and playing show actions that left the main timeline alone, so it
    // simply went on from frame 2.
    const struct {
        const char* name;
        QByteArray code;
        int frame;
        bool playing;
    } rows[] = {
        {"stop", Stop(), 2, false},
        {"play", Play(), 3, true},
        {"go to frame", GotoFrame(7), 7, false},
        {"go to frame and play", GotoFrame(7) + Play(), 8, true},
        {"go to a frame that is not there", GotoFrame(70) + Play(), 3, true},
        {"go to label, case ignored", GotoLabel("SIX"), 6, false},
        {"go to a label that is not there", GotoLabel("seven"), 3, true},
        {"next frame", NextFrame(), 3, false},
        {"previous frame", PreviousFrame(), 1, false},
        {"computed frame, counted from 1, and play", PushInt(8) + GotoFrame2(true), 8, true},
        {"computed frame and stop", PushInt(8) + GotoFrame2(false), 7, false},
        {"computed label", PushString("six") + GotoFrame2(false), 6, false},
        {"computed frame of another timeline", PushString("/clip:3") + GotoFrame2(false), 3, true},
        {"computed frame of an unset variable", x + GotoFrame2(false), 3, true},
        {"address skipped, stop still runs", url + Stop(), 2, false},
        {"false branch falls through", PushBool(false) + If(1) + Stop(), 2, false},
        {"true branch jumps", PushBool(true) + If(1) + Stop(), 3, true},
        {"an unset variable is false: the branch falls through", x + If(1) + Stop(), 2, false},
        {"jump over", Jump(1) + Stop() + Play(), 3, true},
        {"endless jump ends", Jump(-5), 3, true},
        {"other target", QByteArray("\x8b\x06\x00/clip\0", 9) + Stop() + QByteArray("\x8b\x01\x00\0", 4), 3,
         true},
        {"back to this target",
         QByteArray("\x8b\x06\x00/clip\0", 9) + QByteArray("\x8b\x01\x00\0", 4) + Stop(), 2, false},
        {"function body", function, 3, true},
        {"damaged record", QByteArray("\x81\x30\x00\x07", 4), 3, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // End() closes every row's action record, so the rows hold only the actions under test.
        RunningSwf swf(WithActions(row.code + End()));
        ASSERT_TRUE(swf.ok());
        swf.Advance(3);  // frame 2 is reached by the second advance; one more
        EXPECT_EQ(swf.stage->CurrentFrame(), row.frame);
        EXPECT_EQ(swf.stage->Playing(), row.playing);
    }
}

// SpriteMovie's sprite shows red, green and blue in turn and wraps back to red after its third
// frame, while the main timeline has a single frame.
TEST(SwfTimeline, SpritesRunTheirOwnLoopingTimelines) {
    RunningSwf swf(SpriteMovie());
    ASSERT_TRUE(swf.ok());
    // Each colour is checked before the advance, so the first draw is frame 0 of the sprite.
    for (const QColor& c : {kRed, kGreen, kBlue, kRed, kGreen}) {
        EXPECT_TRUE(Near(swf.Draw().pixelColor(80, 60), c)) << ColorText(c);
        swf.Advance();
    }
    // The one-frame main timeline stopped at once; the sprite goes on.
    EXPECT_FALSE(swf.stage->Playing());
    EXPECT_EQ(swf.stage->CurrentFrame(), 0);
}

// The sprite's frame 1 jumps it to frame 3, where depth 1 swaps to the blue shape and a stop holds
// it; the main timeline plays its six frames unaffected.
TEST(SwfTimeline, ASpriteStopsItselfAndJumpsInItsOwnTimeline) {
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder red, blue;
    // Both rectangles cover the whole 160 x 120 drawing, so the centre pixel shows whichever shape
    // is at depth 1.
    red.Rect(0, 0, 160 * T, 120 * T, red.AddFill(Fill::SolidColor(kRed)));
    blue.Rect(0, 0, 160 * T, 120 * T, blue.AddFill(Fill::SolidColor(kBlue)));
    m.DefineShape(1, red);
    m.DefineShape(2, blue);
    Tags sprite;
    sprite.PlaceObject2(Tags::Place(1).Id(1));
    sprite.ShowFrame();
    sprite.DoAction(actions::GotoFrame(3) + actions::Play() + actions::End());
    sprite.ShowFrame();
    sprite.ShowFrame();
    sprite.FrameLabel("blue");
    sprite.PlaceObject2(Tags::Place(1).Id(2).Move());
    sprite.DoAction(actions::Stop() + actions::End());
    sprite.ShowFrame();
    sprite.ShowFrame();
    m.DefineSprite(3, sprite);
    m.PlaceObject2(Tags::Place(1).Id(3));
    // Six main frames leave room for five advances without the main timeline reaching its end.
    for (int i = 0; i < 6; ++i) m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    swf.Advance(2);
    EXPECT_TRUE(Near(swf.Draw().pixelColor(80, 60), kBlue));
    // Three more advances would pass the sprite's last frame if it still played; blue still
    // showing means frame 3's stop held it.
    swf.Advance(3);
    EXPECT_TRUE(Near(swf.Draw().pixelColor(80, 60), kBlue));
    // The sprite's actions moved the sprite, not the movie.
    EXPECT_EQ(swf.stage->CurrentFrame(), 5);
}

// Frame 0 places character 1 at depth 3 and character 2 at depth 4 (x 7, ratio 9, a blur filter);
// frame 1 modifies both in place; frame 2 removes both and places character 1 at depth 5.
TEST(SwfTimeline, PlacementsOfEveryKindBuildTheDisplayList) {
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder a, b;
    a.Rect(0, 0, 10 * T, 10 * T, a.AddFill(Fill::SolidColor(kRed)));
    b.Rect(0, 0, 10 * T, 10 * T, b.AddFill(Fill::SolidColor(kBlue)));
    m.DefineShape(1, a);
    m.DefineShape(2, b);
    m.PlaceObject(1, 3, QTransform::fromTranslate(5 * T, 0));  // frame 0: PlaceObject
    m.PlaceObject3(Tags::Place(4)
                       .Id(2)
                       .Matrix(QTransform::fromTranslate(7 * T, 0))
                       .Ratio(9)
                       .Filters(filters::List({filters::Blur(4, 4, 1)})));
    m.ShowFrame();
    // Move with only a new character keeps the old matrix at depth 3; the placement at depth 4
    // gives a new matrix but keeps ratio 9.
    m.PlaceObject2(Tags::Place(3).Id(2).Move());  // frame 1: the character changes
    m.PlaceObject2(Tags::Place(4).Matrix(QTransform::fromTranslate(1 * T, 0)).Move());
    m.ShowFrame();
    // The first removal names both the character and the depth; the second only the depth.
    m.RemoveObject(2, 3);  // frame 2: both removals
    m.RemoveObject2(4);
    m.PlaceObject2(Tags::Place(5).Id(1));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    // The reference is taken once; the checks after each Advance rely on the root's display list
    // being changed in place.
    const auto& list = swf.stage->Root().displayList;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(3).characterId, 1);
    EXPECT_EQ(list.at(3).matrix.dx(), 5 * T);
    EXPECT_EQ(list.at(4).characterId, 2);
    EXPECT_EQ(list.at(4).matrix.dx(), 7 * T);
    EXPECT_EQ(list.at(4).ratio, 9);
    swf.Advance();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(3).characterId, 2);
    EXPECT_EQ(list.at(3).matrix.dx(), 5 * T);  // kept from before
    EXPECT_EQ(list.at(4).matrix.dx(), 1 * T);
    EXPECT_EQ(list.at(4).ratio, 9);
    swf.Advance();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.count(5), 1u);
}

// A sound player that records what the engine tells it, with a clock that a
// test sets.
struct SoundLog : platform::swf::ISwfSoundPlayer {
    // Both pointers belong to the test, which must keep the log and clock alive as long as the
    // stage can call the player.
    std::vector<std::string>* log;
    std::optional<int>* clock;
    SoundLog(std::vector<std::string>* l, std::optional<int>* c) : log(l), clock(c) {}
    // Both tests leave the clock empty.
    std::optional<int> ClockFrame() override { return *clock; }
    void Play(int frame) override { log->push_back("play " + std::to_string(frame)); }
    void Pause() override { log->push_back("pause"); }
    void Seek(int frame) override { log->push_back("seek " + std::to_string(frame)); }
    void StartSound(const platform::swf::EventSound& s, const platform::swf::SoundInfo& info) override {
        log->push_back("start " + std::to_string(s.id) + " x" + std::to_string(info.loops) + " " +
                       std::to_string(s.data.size()) + " bytes");
    }
    void StopSound(std::uint16_t id) override { log->push_back("stop " + std::to_string(id)); }
    void StopAllSounds() override { log->push_back("stop all"); }
    // Reports how many stream blocks the sprite carries, so the expected log tells sprites apart
    // by their frame counts.
    void ClipSoundAt(std::uint64_t key, const platform::swf::Timeline& sprite, int frame) override {
        log->push_back("clip " + std::to_string(key) + " at " + std::to_string(frame) + " of " +
                       std::to_string(sprite.streamSound->blocks.size()) + " blocks");
    }
    void StopClipSound(std::uint64_t key) override {
        log->push_back("clip " + std::to_string(key) + " stops");
    }
};

// Stream sound over 4 frames (blocks in frames 0, 1 and 3), an event sound
// started in frame 2.
QByteArray SoundMovie() {
    MovieWriter m(QSize(100, 100), 10);
    BitWriter head;
    head.UB(0, 4);
    head.UB(3, 2);  // 44 kHz
    head.UB(1, 1);
    head.UB(1, 1);
    head.UB(1, 4);  // ADPCM
    head.UB(2, 2);  // 22 kHz
    head.UB(1, 1);
    head.UB(0, 1);  // mono
    head.U16(2205);
    m.Tag(45, head.Data());
    BitWriter sound;
    // Sound id 9 and the 100 bytes below are what the log's "start 9 x3 100 bytes" shows.
    sound.U16(9);
    sound.UB(3, 4);  // PCM, little-endian
    sound.UB(1, 2);
    sound.UB(1, 1);
    sound.UB(0, 1);
    sound.U32(50);
    sound.Bytes(QByteArray(100, '\x10'));
    m.Tag(14, sound.Data());
    for (int f = 0; f < 4; ++f) {
        // The frames 0, 1 and 3 get tags of 10, 11 and 13 bytes; the test expects exactly these as
        // the stream's blocks and sizes.
        if (f != 2) m.Tag(19, QByteArray(10 + f, 'a'));
        if (f == 2) {
            BitWriter start;
            start.U16(9);
            // With the loop flag set, the 3 that follows is the loop count the player is told.
            start.U8(0x04);  // loops
            start.U16(3);
            m.Tag(15, start.Data());
        }
        m.ShowFrame();
    }
    return m.Finish();
}

// The stream fields come from the second rate field (22 kHz gives 22050) and its ADPCM code, not
// from the first, 44 kHz one.
TEST(SwfTimeline, TheSoundPlayerGetsTheStreamTheEventSoundsAndTheTransport) {
    const auto movie = LoadSwf(SoundMovie());
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->StreamSound().has_value());
    const auto& stream = *movie->StreamSound();
    EXPECT_EQ(stream.head.stream.format, 1);
    EXPECT_EQ(stream.head.stream.sampleRate, 22050);
    EXPECT_TRUE(stream.head.stream.sixteenBit);
    EXPECT_FALSE(stream.head.stream.stereo);
    EXPECT_EQ(stream.head.samplesPerBlock, 2205);
    ASSERT_EQ(stream.blocks.size(), 3u);
    const int frames[] = {0, 1, 3};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stream.blocks[i].frame, frames[i]);
        EXPECT_EQ(stream.blocks[i].data.size(), 10 + frames[i]);
    }
    std::vector<std::string> log;
    std::optional<int> clock;
    SoundLog player(&log, &clock);
    Stage stage(movie, &player);
    stage.Advance();
    stage.Advance();  // frame 2 starts the sound
    // Each transport call reaches the player: Stop as pause, GotoFrame(0) as seek 0, Play as play
    // 0.
    stage.Stop();
    stage.GotoFrame(0);
    stage.Play();
    const std::vector<std::string> expected = {"play 0", "start 9 x3 100 bytes", "pause", "seek 0", "play 0"};
    EXPECT_EQ(log, expected);
}

TEST(SwfTimeline, TheSoundPlayerFollowsEverySpriteWithAStreamSound) {
    // Sprite 5 has a stream sound of three frames and loops; sprite 6 has
    // one of two and stops itself in its frame 1; sprite 7 has none. All go
    // in frame 4 of the movie.
    MovieWriter m(QSize(100, 100), 10);
    // Every sprite frame gets one stream block, so sprite 5 has 3 blocks and sprite 6 has 2.
    const auto streamSprite = [&](std::uint16_t id, int frames, bool stops) {
        Tags sprite;
        sprite.Tag(45, SoundStreamHead2({SoundCode::Adpcm, 22050, true, false}, 100));
        for (int f = 0; f < frames; ++f) {
            sprite.Tag(19, Adpcm(Tone(440, 22050, 100, false), false));
            if (stops && f == 1) sprite.DoAction(QByteArray("\x07\x00", 2));
            sprite.ShowFrame();
        }
        m.DefineSprite(id, sprite);
    };
    streamSprite(5, 3, false);
    streamSprite(6, 2, true);
    Tags plain;
    plain.ShowFrame();
    plain.ShowFrame();
    m.DefineSprite(7, plain);
    // Each sprite goes at the depth equal to its id; removing depths 5, 6 and 7 in frame 4 takes
    // them all away.
    for (std::uint16_t id : {5, 6, 7}) m.PlaceObject2(Tags::Place(id).Id(id));
    for (int f = 0; f < 6; ++f) {
        if (f == 4) {
            for (std::uint16_t depth : {5, 6, 7}) m.RemoveObject2(depth);
        }
        m.ShowFrame();
    }
    const auto movie = LoadSwf(m.Finish());
    ASSERT_NE(movie, nullptr);
    EXPECT_FALSE(movie->StreamSound().has_value());  // the sprites' own, not the movie's
    std::vector<std::string> log;
    std::optional<int> clock;
    SoundLog player(&log, &clock);
    {
        // The stage ends in its own scope, so all it tells the player is in the log before the log
        // is compared.
        Stage stage(movie, &player);
        for (int i = 0; i < 5; ++i) stage.Advance();
    }
    // Keys 1 and 2 stand for sprites 5 and 6; sprite 7 has no stream sound and never appears.
    // Sprite 5 runs 0, 1, 2 and wraps to 0; sprite 6 stops after its frame 1 and is reported once,
    // so the removal ends only clip 1.
    const std::vector<std::string> expected = {"play 0",
                                               "clip 1 at 0 of 3 blocks",
                                               "clip 2 at 0 of 2 blocks",  // placed
                                               "clip 1 at 1 of 3 blocks",
                                               "clip 2 stops",  // 6 stopped itself
                                               "clip 1 at 2 of 3 blocks",
                                               "clip 1 at 0 of 3 blocks",  // 5 looped
                                               "clip 1 stops"};            // both gone
    EXPECT_EQ(log, expected);
}

// A decoder that paints frame n in the n-th colour of a list.
struct ColourDecoder : platform::swf::ISwfVideoDecoder {
    // Set to the last frame asked for, so the test can check which video frame the stage chose.
    int* asked;
    explicit ColourDecoder(int* a) : asked(a) {}
    QImage Picture(int frame) override {
        *asked = frame;
        QImage image(8, 8, QImage::Format_RGB32);
        // Odd frames green, even frames red: frame 0 draws red, frame 1 green.
        image.fill(frame % 2 ? kGreen : kRed);
        return image;
    }
};

TEST(SwfTimeline, AVideoCharacterShowsWhatItsDecoderGives) {
    MovieWriter m(QSize(160, 120), 12);
    BitWriter video;
    // Stream id 5 with 3 frames of 80 x 60, as the factory checks below.
    video.U16(5);
    video.U16(3);
    video.U16(80);
    video.U16(60);
    video.U8(0);
    video.U8(2);
    m.Tag(60, video.Data());
    for (std::uint16_t f = 0; f < 3; ++f) {
        BitWriter frame;
        frame.U16(5);
        frame.U16(f);
        frame.Bytes(QByteArray(4 + f, 'v'));
        m.Tag(61, frame.Data());
        // The ratio of depth 1 is the video frame shown: 0 in frame 0, then 1 and 2 by Move.
        m.PlaceObject2(f == 0 ? Tags::Place(1).Id(5).Ratio(f) : Tags::Place(1).Ratio(f).Move());
        m.ShowFrame();
    }
    int asked = -1;
    int made = 0;
    // The factory is global; this one captures asked and made by reference.
    platform::swf::SetVideoDecoderFactory(
        [&](std::shared_ptr<const platform::swf::SwfMovie>, const platform::swf::VideoStream& stream) {
            ++made;
            EXPECT_EQ(stream.width, 80);
            EXPECT_EQ(stream.frames.size(), 3u);
            for (std::size_t i = 0; i < stream.frames.size(); ++i) {
                EXPECT_EQ(stream.frames[i].frameNum, static_cast<int>(i));
                EXPECT_EQ(stream.frames[i].timelineFrame, static_cast<int>(i));
                EXPECT_EQ(stream.frames[i].data.size(), static_cast<qsizetype>(4 + i));
            }
            return std::make_unique<ColourDecoder>(&asked);
        });
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    // Pixel (40, 30) lies inside the 80 x 60 video at the stage's corner.
    EXPECT_TRUE(Near(swf.Draw().pixelColor(40, 30), kRed));
    EXPECT_EQ(swf.Draw().pixelColor(120, 90), QColor(0, 0, 0));  // outside the video's 80x60
    // After one advance the ratio is 1, so the decoder is asked for frame 1 and paints green; made
    // stays 1, as all the draws used one decoder for the stream.
    swf.Advance();
    EXPECT_TRUE(Near(swf.Draw().pixelColor(40, 30), kGreen));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(made, 1);
    // Clearing the factory keeps later tests from calling a lambda whose captured locals are gone.
    platform::swf::SetVideoDecoderFactory({});
}

}  // namespace
}  // namespace tolvanix::test
