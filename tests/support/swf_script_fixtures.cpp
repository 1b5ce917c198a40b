/*
 * Builds the scripted test movies and the bare action blocks used as fuzz seeds. Action helpers
 * build byte strings by concatenation: each one pushes operands in the order the action pops them
 * and then appends the opcode, so a script reads left to right as stack code. Each movie builder
 * drives a MovieWriter in tag order (defines, placements, frame actions, then ShowFrame), and a
 * DoAction belongs to the frame that the next ShowFrame closes. ScriptFixtureMovies names the
 * finished movies; ScriptSeeds gives the action blocks on their own.
 */
#include "support/swf_script_fixtures.h"

#include <QString>

#include "support/swf_draw_writer.h"
#include "support/swf_fixtures.h"

namespace tolvanix::test::swf {

namespace {

// Shortens kTwips so that sizes in pixels read as px * T.
constexpr int T = kTwips;

// Turns pixel coordinates into a translation in twips, so At(0, 40) moves down by 40 * T.
QTransform At(int x, int y) {
    return QTransform::fromTranslate(x * T, y * T);
}

// The property of the current target: Push "", index.
QByteArray ThisProperty(int index) {
    // GetProperty and SetProperty pop the index before the target, so the target is pushed first.
    return actions::PushString("") + actions::PushInt(index);
}

}  // namespace

// SetVariable pops the value and then the name, so the name goes in first. `value` may be any
// actions that leave one value, such as the read-add sequence of the score counter.
QByteArray SetVar(const QByteArray& name, const QByteArray& value) {
    return actions::PushString(name) + value + actions::Op(kActSetVariable);
}

// The argument count 0 goes deepest, below the object and the method name, because CallMethod pops
// them in that order. The result stays on the stack, so callers Pop it when they do not use it.
QByteArray CallMethod0(const QByteArray& object, const QByteArray& method) {
    return actions::PushInt(0) + actions::PushVariable(object) + actions::PushString(method) +
           actions::Op(kActCallMethod);
}

QByteArray PreloaderMovie(bool byBytes) {
    using namespace actions;
    // The third argument follows the version the header names for each kind of wait: 6 for the
    // method calls, 4 for the GetProperty form.
    MovieWriter m(QSize(160, 120), 12, byBytes ? 6 : 4);
    m.DefineShape(1, Square(0, 0, 160, 120, kBlue));
    m.DefineShape(2, Square(0, 0, 160, 120, kGreen));
    m.PlaceObject2(Tags::Place(1).Id(1));
    // loaded < total: wait (fall to the end and play on to frame 2)
    QByteArray loaded, go;
    if (byBytes) {
        loaded =
            CallMethod0("_root", "getBytesLoaded") + CallMethod0("_root", "getBytesTotal") + Op(kActLess2);
        go = PushString("start") + GotoFrame2(true);
    } else {
        loaded =
            ThisProperty(12) + Op(kActGetProperty) + ThisProperty(5) + Op(kActGetProperty) + Op(kActLess);
        // GotoFrame counts from zero, so GotoFrame(2) is the third frame, the one labelled
        // "start"; the label form reaches the same frame by name.
        go = GotoFrame(2) + Play();
    }
    // If jumps forward by exactly go's length when the comparison holds, so go is skipped. The
    // length is cast to int16 and must fit in it.
    m.DoAction(loaded + If(static_cast<std::int16_t>(go.size())) + go + End());
    m.ShowFrame();
    // Frame 2 goes back to index 0 and plays, so the check in frame 1 runs again on each pass
    // until it lets go run.
    m.DoAction(GotoFrame(0) + Play() + End());
    m.ShowFrame();
    m.FrameLabel("start");
    // Move swaps the green shape in at depth 1 instead of adding a second object there.
    m.PlaceObject2(Tags::Place(1).Id(2).Move());
    m.DoAction(Stop() + End());
    m.ShowFrame();
    return m.Finish();
}

// Takes ids 1, 2 and 3 and depth 1, so a caller must not reuse them. The sprite's first frame
// stops it, so it stays red until something moves it to its second frame.
void PlaceLight(MovieWriter& m) {
    using namespace actions;
    m.DefineShape(1, Square(0, 0, 160, 120, kRed));
    m.DefineShape(2, Square(0, 0, 160, 120, kGreen));
    Tags light;
    light.PlaceObject2(Tags::Place(1).Id(1));
    light.DoAction(Stop() + End());
    light.ShowFrame();
    light.PlaceObject2(Tags::Place(1).Id(2).Move());
    light.ShowFrame();
    m.DefineSprite(3, light);
    m.PlaceObject2(Tags::Place(1).Id(3).Name("light"));
}

QByteArray TellTargetMovie() {
    using namespace actions;
    MovieWriter m(QSize(160, 120), 12, 4);
    PlaceLight(m);
    m.ShowFrame();
    // This block sits in frame 2. SetTarget("") sends later actions back to the main timeline, and
    // GotoFrame(1) is the sprite's second frame. The three ShowFrames that follow bring the movie
    // to 4 frames.
    m.DoAction(SetTarget("light") + GotoFrame(1) + SetTarget("") + End());
    for (int i = 0; i < 3; ++i) m.ShowFrame();
    return m.Finish();
}

QByteArray ClipEventMovie() {
    using namespace actions;
    MovieWriter m(QSize(160, 120), 12, 6);
    m.DefineShape(1, Square(0, 0, 20, 20, kRed));
    Tags box;
    box.PlaceObject2(Tags::Place(1).Id(1));
    box.ShowFrame();
    m.DefineSprite(2, box);
    const QByteArray load = SetVar("loads", PushInt(1)) + End();
    // Pushes the target and index for SetProperty, reads the same property, adds 10 with Add2, and
    // writes the sum back.
    const QByteArray enterFrame = ThisProperty(0) + ThisProperty(0) + Op(kActGetProperty) + PushInt(10) +
                                  Op(kActAdd2) + Op(kActSetProperty) + End();
    const QByteArray hide = ThisProperty(7) + PushBool(false) + Op(kActSetProperty) + End();
    const QByteArray show = ThisProperty(7) + PushBool(true) + Op(kActSetProperty) + End();
    const QByteArray pointer = SetVar("mx", ThisProperty(20) + Op(kActGetProperty)) +
                               SetVar("my", ThisProperty(21) + Op(kActGetProperty)) + End();
    // Pairs each event flag with one of the scripts above. Name lets the scripts and the tests
    // find the clip as "box".
    m.PlaceObject2(Tags::Place(1).Id(2).Matrix(At(0, 40)).Name("box").Events(
        {{0x01, load}, {0x02, enterFrame}, {0x08, pointer}, {0x10, hide}, {0x80, show}}));
    m.ShowFrame();
    return m.Finish();
}

QByteArray BoundFieldMovie(std::optional<std::pair<QByteArray, QByteArray>> still) {
    using namespace actions;
    MovieWriter m(QSize(160, 120), 12, 6);
    m.DefineShape(3, Square(0, 0, 160, 120, kWhite));
    m.PlaceObject2(Tags::Place(1).Id(3));
    EditText score;
    score.bounds = QRect(0, 0, 160 * T, 40 * T);
    score.color = QColor(0, 0, 0);
    // With still, both fields are unbound and show the given texts. Otherwise score shows "?"
    // until the frame script sets it.
    score.variable = still ? QByteArray() : QByteArray("score");
    score.text = still ? still->first : QByteArray("?");
    // Written as tag 37 with the DefineEditText payload.
    m.Tag(37, DefineEditText(1, score));
    // Copies score's colour and text, then sets its own bounds and variable. The text stays "?"
    // unless still replaces it with still->second.
    EditText label = score;
    label.bounds = QRect(0, 60 * T, 160 * T, 40 * T);
    label.variable = still ? QByteArray() : QByteArray("_root.label");
    if (still) label.text = still->second;
    m.Tag(37, DefineEditText(2, label));
    // Text 1 goes at depth 2 and text 2 at depth 3, both over the square at depth 1.
    m.PlaceObject2(Tags::Place(2).Id(1));
    m.PlaceObject2(Tags::Place(3).Id(2));
    if (still) {
        m.ShowFrame();
        return m.Finish();
    }
    m.DoAction(SetVar("score", PushInt(0)) + SetVar("label", PushString("score:")) + End());
    m.ShowFrame();
    // Frame 1 sets score to 0, and these four frames each add 1, so across the five frames score
    // reads 0, 1, 2, 3, 4.
    for (int i = 0; i < 4; ++i) {
        m.DoAction(SetVar("score", PushVariable("score") + PushInt(1) + Op(kActAdd2)) + End());
        m.ShowFrame();
    }
    return m.Finish();
}

std::vector<std::pair<QString, QByteArray>> ScriptSeeds() {
    using namespace actions;
    // Returns a + b with Add2. The functions seed calls it with two arguments and pops the result.
    const QByteArray add = DefineFunction(
        "add", {"a", "b"}, PushVariable("a") + PushVariable("b") + Op(kActAdd2) + Op(kActReturn));
    const QByteArray push = PushInt(1) + PushString("x");
    // Each seed is a bare block. arithmetic multiplies 2 by 0.5, Add2s the string "1" to the
    // result, and writes Op(0x15), the value of kActStringExtract. paths mixes slash and dot paths
    // with relative targets. functions pushes the arguments, the count 2 and the name before
    // CallFunction, then defines f, which calls itself with no stopping case. loop's offset,
    // counted from the jump's end, reaches back over the pushes plus 5 bytes taken as the jump
    // itself, so it never finishes.
    return {
        {"arithmetic",
         SetVar("r", PushInt(2) + PushNumber(0.5) + Op(kActMultiply) + PushString("1") + Op(kActAdd2)) +
             SetVar("s", PushString("hello") + PushInt(2) + PushInt(3) + Op(0x15)) + End()},
        {"paths", SetVar("/clip:v", PushInt(4)) + SetVar("_root.clip.inner.w", PushVariable("clip.v")) +
                      SetTarget("clip/inner") + SetVar("../:b", PushInt(1)) + SetTarget("") + End()},
        {"functions",
         add + PushInt(3) + PushInt(2) + PushInt(2) + PushString("add") + Op(kActCallFunction) + Op(kActPop) +
             DefineFunction("f", {}, PushInt(0) + PushString("f") + Op(kActCallFunction) + Op(kActReturn),
                            true) +
             PushInt(0) + PushString("f") + Op(kActCallFunction) + End()},
        {"properties", PushString("clip") + PushInt(2) + PushInt(150) + Op(kActSetProperty) +
                           PushString("clip") + PushInt(8) + Op(kActGetProperty) + Op(kActPop) +
                           PushVariable("clip") + PushString("_rotation") + PushInt(45) + Op(kActSetMember) +
                           End()},
        {"duplicates", PushString("clip") + PushString("copy") + PushInt(1) + Op(kActCloneSprite) +
                           PushString("copy") + Op(kActRemoveSprite) + End()},
        {"methods", CallMethod0("clip", "play") + Op(kActPop) + CallMethod0("_root", "getBytesTotal") +
                        Op(kActPop) + PushString("sub") + Op(kActCallFrame) + End()},
        {"strings", ConstantPool({"a", "b"}) + SetVar("a", PushString("x")) +
                        SetVar("a", PushVariable("a") + PushVariable("a") + Op(kActAdd2)) + PushConstant(0) +
                        PushConstant(1) + Op(kActSetVariable) + End()},
        {"loop", push + Jump(static_cast<std::int16_t>(-(push.size() + 5))) + End()},
        {"targets", PushString("/clip:2") + GotoFrame2(true) + SetTarget("clip") + Stop() + SetTarget("") +
                        PushString("clip") + Op(kActSetTarget2) + Play() + End()},
    };
}

std::vector<std::pair<QString, QByteArray>> ScriptFixtureMovies() {
    // BoundFieldMovie() with no still gives the bound, scripted form.
    return {{"preloader-frames.swf", PreloaderMovie(false)},
            {"preloader-bytes.swf", PreloaderMovie(true)},
            {"tell-target.swf", TellTargetMovie()},
            {"clip-events.swf", ClipEventMovie()},
            {"bound-field.swf", BoundFieldMovie()}};
}

}  // namespace tolvanix::test::swf
