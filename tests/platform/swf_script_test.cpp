// Scripts: the stack machine's values, names and paths, functions, the
// timelines and properties of named sprite instances, clip events, a text
// field bound to a variable, preloaders, and the caps on what a script may
// cost.
#include <gtest/gtest.h>

#include "platform/flash/swf_actions.h"
#include "support/swf_draw_writer.h"
#include "support/swf_script_fixtures.h"
#include "swf_test_util.h"

namespace tolvanix::test {
namespace {

using namespace swf;
using namespace swf::actions;
using platform::swf::Clip;
using platform::swf::ScriptString;
using platform::swf::ScriptValue;
using platform::swf::Stage;
// Checks the script engine by building a small movie for each case with MovieWriter, running it
// through RunningSwf, and then reading what the scripts left behind. Variables are read through
// VarOf, clips through ClipAt and the display list, and pixels through Draw and ExpectPixels. Most
// tests are tables whose rows each build a fresh movie, so no state carries from one row to the
// next, and SCOPED_TRACE names the row that failed. ScriptMovie supplies a shared scene: a root
// holding a sprite "clip" that holds "inner", which the path and property rows reach by name and
// by depth. T turns pixel sizes into twips for matrices, field bounds and pointer positions.
constexpr int T = kTwips;
const QColor kBlack(0, 0, 0);  // where nothing is drawn

// The variable of the clip as a script of the stage would print it;
// "<none>" when unset.
std::string VarOf(Stage& stage, const Clip& clip, const QByteArray& name) {
    // A clip that has never had a variable set may have no table at all, so that case is reported
    // as unset instead of being dereferenced.
    if (!clip.variables) return "<none>";
    const ScriptValue* v = clip.variables->Find(name);
    // The value is turned into text with the stage's script context, so the result follows the
    // same conversion a script would use; a sprite, for example, reads as its path.
    return v ? ScriptString(stage.Scripts(), *v).toStdString() : "<none>";
}

// Returns the sprite at the given depth of the parent's display list. The clip pointer is
// dereferenced without a check, so callers must name a depth that holds a sprite.
const Clip& ClipAt(const Clip& parent, std::uint16_t depth) {
    return *parent.displayList.at(depth).clip;
}

// Three frames (the third labelled "sub", whose actions set "sub"); a sprite
// "clip" (a red 20-pixel square at (10,10) px) holding a sprite "inner". The
// code runs on frame 1, which stops.
QByteArray ScriptMovie(const QByteArray& code, int version = 10, const QByteArray& sprite = {}) {
    // The version defaults to 10, so rows that test older conversions pass a lower one explicitly.
    MovieWriter m(QSize(160, 120), 12, version);
    m.DefineShape(1, Square(0, 0, 20, 20, kRed));
    Tags inner;
    inner.PlaceObject2(Tags::Place(1).Id(1));
    inner.ShowFrame();
    m.DefineSprite(2, inner);
    Tags clip;
    // Depth 1 here is what ClipAt(clip, 1) reads in the tests to reach inner, just as depth 1 on
    // the root is clip.
    clip.PlaceObject2(Tags::Place(1).Id(2).Name("inner"));
    // Code for the sprite, when given, runs on the sprite's only frame.
    if (!sprite.isEmpty()) clip.DoAction(sprite);
    clip.ShowFrame();
    m.DefineSprite(3, clip);
    // 10 * T is 10 pixels in twips, so the square covers pixels 10 to 30 on both axes until a
    // script moves it; the pixel probes in the property test are placed from that.
    m.PlaceObject2(Tags::Place(1).Id(3).Name("clip").Matrix(QTransform::fromTranslate(10 * T, 10 * T)));
    // Stop keeps the root on frame index 0 after the code runs, which lets every row check
    // CurrentFrame() == 0. End closes the action block.
    m.DoAction(code + Stop() + End());
    m.ShowFrame();
    m.ShowFrame();
    // The label is written after the second ShowFrame, so it names the third frame, whose actions
    // set "sub". CallFrame by label and GotoFrame(2) both reach it.
    m.FrameLabel("sub");
    m.DoAction(SetVar("sub", PushString("called")) + End());
    m.ShowFrame();
    return m.Finish();
}

// Pushes the arguments in the order given, then the count, then the name. The last entry ends up
// on top, so the vector lists the arguments from the last one to the first. With {PushInt(3),
// PushInt(2)}, the first parameter gets 2 and the second gets 3.
QByteArray Call(const QByteArray& name, const std::vector<QByteArray>& argsLastFirst) {
    QByteArray code;
    for (const QByteArray& a : argsLastFirst) code += a;
    return code + PushInt(static_cast<int>(argsLastFirst.size())) + PushString(name) + Op(kActCallFunction);
}

// Leaves the property's value on the stack for an enclosing SetVar to take; index picks the
// property.
QByteArray GetProp(const QByteArray& target, int index) {
    return PushString(target) + PushInt(index) + Op(kActGetProperty);
}

// The value goes on last, above the target and the index, so value may be any code that leaves
// exactly one result.
QByteArray SetProp(const QByteArray& target, int index, const QByteArray& value) {
    return PushString(target) + PushInt(index) + value + Op(kActSetProperty);
}

}  // namespace

TEST(SwfScript, ValuesOperatorsAndConversions) {
    // r wraps an expression so that it sets "r" on the root, where every row is read back.
    const auto r = [](const QByteArray& value) { return SetVar("r", value); };
    const QByteArray u = PushUndefined();
    const QByteArray null = Op(0x96, QByteArray(1, 2));  // a Push of null
    // Converting a word to a number gives NaN in version 10, the version at which the rows using
    // nan run.
    const QByteArray nan = PushString("x") + Op(kActToNumber);
    // add returns a + b through Add2. The function rows call it with 3 and 2 and expect 5. One row
    // also checks that a, set only inside the call, reads as undefined on the root afterwards.
    const QByteArray add = DefineFunction(
        "add", {"a", "b"}, PushVariable("a") + PushVariable("b") + Op(kActAdd2) + Op(kActReturn));
    // The same function, defined with the trailing flag set; the "function with registers" row
    // uses it and must still get 5.
    const QByteArray add2 = DefineFunction(
        "add", {"a", "b"}, PushVariable("a") + PushVariable("b") + Op(kActAdd2) + Op(kActReturn), true);
    const struct {
        const char* name;
        QByteArray code;
        int version;
        std::string expected;
    } rows[] = {
        {"numbers add", r(PushInt(2) + PushInt(3) + Op(kActAdd2)), 10, "5"},
        {"a string joins", r(PushString("a") + PushInt(1) + Op(kActAdd2)), 10, "a1"},
        {"the old add is numeric", r(PushString("2") + PushString("3") + Op(kActAdd)), 4, "5"},
        {"a double", r(PushNumber(1.5) + PushInt(4) + Op(kActMultiply)), 10, "6"},
        {"a fraction", r(PushInt(1) + PushInt(4) + Op(0x0D)), 10, "0.25"},
        {"division by zero", r(PushInt(1) + PushInt(0) + Op(0x0D)), 10, "Infinity"},
        {"division by zero before version 5", r(PushInt(1) + PushInt(0) + Op(0x0D)), 4, "#ERROR#"},
        {"modulo", r(PushInt(7) + PushInt(3) + Op(0x3F)), 10, "1"},
        {"less", r(PushInt(2) + PushInt(3) + Op(kActLess2)), 10, "true"},
        {"the old less gives 1", r(PushInt(2) + PushInt(3) + Op(kActLess)), 4, "1"},
        {"strings compare as strings", r(PushString("10") + PushString("9") + Op(kActLess2)), 10, "true"},
        {"loose equality", r(PushInt(5) + PushString("5") + Op(kActEquals2)), 10, "true"},
        {"strict equality", r(PushInt(5) + PushString("5") + Op(0x66)), 10, "false"},
        {"not", r(PushInt(0) + Op(kActNot)), 10, "true"},
        {"and", r(PushInt(1) + PushString("") + Op(0x10)), 10, "false"},
        {"length", r(PushString("hello") + Op(0x14)), 10, "5"},
        {"part of a string", r(PushString("hello") + PushInt(2) + PushInt(3) + Op(0x15)), 10, "ell"},
        {"part of a wide string", r(PushString("你好吗") + PushInt(2) + PushInt(1) + Op(0x35)), 10, "好"},
        {"character code", r(PushString("A") + Op(0x32)), 10, "65"},
        {"character of a code", r(PushInt(66) + Op(0x33)), 10, "B"},
        {"to integer", r(PushNumber(-3.7) + Op(0x18)), 10, "-3"},
        {"bits and", r(PushInt(6) + PushInt(3) + Op(0x60)), 10, "2"},
        {"shift left", r(PushInt(1) + PushInt(4) + Op(0x63)), 10, "16"},
        {"unsigned shift", r(PushInt(-1) + PushInt(28) + Op(0x65)), 10, "15"},
        {"increment", r(PushString("41") + Op(kActIncrement)), 10, "42"},
        {"unset is undefined", r(PushVariable("nothing") + PushString("") + Op(kActAdd2)), 10, "undefined"},
        {"unset is empty before version 7", r(PushVariable("nothing") + PushString("") + Op(kActAdd2)), 6,
         ""},
        {"names ignore case before version 7", SetVar("Name", PushInt(1)) + r(PushVariable("NAME")), 6, "1"},
        {"a type", r(PushVariable("clip") + Op(0x44)), 10, "movieclip"},
        // Every operator, with the operand order and the conversions told apart.
        {"Add: undefined is 0 before version 7", r(u + PushInt(1) + Op(kActAdd)), 6, "1"},
        {"Add: undefined is NaN from version 7", r(u + PushInt(1) + Op(kActAdd)), 10, "NaN"},
        {"Subtract: the second from the first", r(PushInt(7) + PushInt(2) + Op(kActSubtract)), 10, "5"},
        {"Subtract: strings as numbers", r(PushString("7") + PushString("2.5") + Op(kActSubtract)), 10,
         "4.5"},
        {"Subtract: a word is NaN", r(PushString("x") + PushInt(1) + Op(kActSubtract)), 10, "NaN"},
        {"Subtract: a word is 0 before version 5", r(PushString("x") + PushInt(1) + Op(kActSubtract)), 4,
         "-1"},
        {"Multiply: a string as a number", r(PushString("3") + PushInt(2) + Op(kActMultiply)), 10, "6"},
        {"Divide: 0 by 0 is NaN", r(PushInt(0) + PushInt(0) + Op(kActDivide)), 10, "NaN"},
        {"Divide: a negative by 0", r(PushInt(-1) + PushInt(0) + Op(kActDivide)), 10, "-Infinity"},
        {"Modulo: the first's sign", r(PushInt(-7) + PushInt(3) + Op(kActModulo)), 10, "-1"},
        {"Modulo: by 0 is NaN", r(PushInt(5) + PushInt(0) + Op(kActModulo)), 10, "NaN"},
        {"Add2: a number before a string joins", r(PushInt(1) + PushString("a") + Op(kActAdd2)), 10, "1a"},
        {"Add2: undefined is NaN", r(u + PushInt(1) + Op(kActAdd2)), 10, "NaN"},
        {"Add2: undefined is 0 before version 7", r(u + PushInt(1) + Op(kActAdd2)), 6, "1"},
        {"Add2: a truth is a number", r(PushBool(true) + PushInt(1) + Op(kActAdd2)), 10, "2"},
        {"Increment: undefined", r(u + Op(kActIncrement)), 10, "NaN"},
        {"Decrement: a string", r(PushString("5") + Op(kActDecrement)), 10, "4"},
        {"ToInteger: a string", r(PushString("2.9") + Op(kActToInteger)), 10, "2"},
        {"ToNumber: a hexadecimal string", r(PushString("0x10") + Op(kActToNumber)), 10, "16"},
        {"ToNumber: spaces around", r(PushString(" 12 ") + Op(kActToNumber)), 10, "12"},
        {"ToNumber: an empty string is NaN", r(PushString("") + Op(kActToNumber)), 10, "NaN"},
        {"ToNumber: an empty string is 0 before version 5", r(PushString("") + Op(kActToNumber)), 4, "0"},
        {"ToString: a fraction", r(PushNumber(1.5) + Op(kActToString)), 10, "1.5"},
        {"ToString: a truth", r(PushBool(true) + Op(kActToString)), 10, "true"},
        {"BitOr", r(PushInt(6) + PushInt(3) + Op(kActBitOr)), 10, "7"},
        {"BitXor", r(PushInt(6) + PushInt(3) + Op(kActBitXor)), 10, "5"},
        {"BitRShift: the sign stays", r(PushInt(-16) + PushInt(2) + Op(kActBitRShift)), 10, "-4"},
        {"BitAnd: strings as numbers", r(PushString("6") + PushString("3") + Op(kActBitAnd)), 10, "2"},
        {"BitAnd: NaN is 0", r(PushString("x") + PushInt(1) + Op(kActBitAnd)), 10, "0"},
        {"Equals: equal numbers", r(PushInt(5) + PushInt(5) + Op(kActEquals)), 4, "1"},
        {"Equals: unequal numbers", r(PushInt(2) + PushInt(3) + Op(kActEquals)), 4, "0"},
        {"Equals: a string as a number", r(PushString("5") + PushInt(5) + Op(kActEquals)), 4, "1"},
        {"Equals: a word is 0 before version 5", r(PushString("abc") + PushInt(0) + Op(kActEquals)), 4, "1"},
        {"Equals: a word is NaN from version 5", r(PushString("abc") + PushInt(0) + Op(kActEquals)), 5,
         "false"},
        {"Equals: NaN is not NaN", r(PushString("x") + PushString("x") + Op(kActEquals)), 10, "false"},
        {"Less: not below", r(PushInt(3) + PushInt(2) + Op(kActLess)), 4, "0"},
        {"Less: strings as numbers", r(PushString("9") + PushString("10") + Op(kActLess)), 4, "1"},
        {"Less2: a number and a string as numbers", r(PushInt(10) + PushString("9") + Op(kActLess2)), 10,
         "false"},
        {"Less2: undefined gives undefined", r(u + PushInt(1) + Op(kActLess2)), 10, "undefined"},
        {"Less2: undefined is 0 before version 7", r(u + PushInt(1) + Op(kActLess2)), 6, "true"},
        {"Less2: NaN gives undefined", r(PushString("x") + PushInt(1) + Op(kActLess2)), 10, "undefined"},
        {"Greater: the first above the second", r(PushInt(3) + PushInt(2) + Op(kActGreater)), 10, "true"},
        {"Greater: not above", r(PushInt(2) + PushInt(3) + Op(kActGreater)), 10, "false"},
        {"Greater: strings as strings", r(PushString("9") + PushString("10") + Op(kActGreater)), 10, "true"},
        {"Equals2: undefined equals null", r(u + null + Op(kActEquals2)), 10, "true"},
        {"Equals2: undefined is not 0", r(u + PushInt(0) + Op(kActEquals2)), 10, "false"},
        {"Equals2: NaN is not NaN", r(nan + nan + Op(kActEquals2)), 10, "false"},
        {"Equals2: a truth and a number", r(PushBool(true) + PushInt(1) + Op(kActEquals2)), 10, "true"},
        {"Equals2: unequal", r(PushInt(1) + PushInt(2) + Op(kActEquals2)), 10, "false"},
        {"StrictEquals: the same number", r(PushInt(5) + PushInt(5) + Op(kActStrictEquals)), 10, "true"},
        {"StrictEquals: undefined is not null", r(u + null + Op(kActStrictEquals)), 10, "false"},
        {"StringEquals: the same text", r(PushString("10") + PushString("10") + Op(kActStringEquals)), 4,
         "1"},
        {"StringEquals: other texts", r(PushString("a") + PushString("b") + Op(kActStringEquals)), 4, "0"},
        {"StringEquals: a number as its text", r(PushInt(10) + PushString("10") + Op(kActStringEquals)), 10,
         "true"},
        {"StringEquals: texts, not numbers", r(PushString("1.0") + PushInt(1) + Op(kActStringEquals)), 10,
         "false"},
        {"StringEquals: undefined is empty before version 7", r(u + PushString("") + Op(kActStringEquals)), 6,
         "true"},
        {"StringEquals: undefined is its name from version 7",
         r(u + PushString("undefined") + Op(kActStringEquals)), 10, "true"},
        {"StringLess: by text", r(PushString("10") + PushString("9") + Op(kActStringLess)), 10, "true"},
        {"StringLess: not before", r(PushString("b") + PushString("a") + Op(kActStringLess)), 10, "false"},
        {"StringGreater: by text", r(PushString("9") + PushString("10") + Op(kActStringGreater)), 10, "true"},
        {"StringGreater: not after", r(PushString("a") + PushString("b") + Op(kActStringGreater)), 10,
         "false"},
        {"And: both", r(PushInt(1) + PushString("x") + Op(kActAnd)), 10, "true"},
        {"And: a word is NaN before version 7", r(PushInt(1) + PushString("x") + Op(kActAnd)), 6, "false"},
        {"And: \"0\" is true from version 7", r(PushString("0") + PushInt(1) + Op(kActAnd)), 10, "true"},
        {"Or: either", r(PushInt(0) + PushInt(1) + Op(kActOr)), 10, "true"},
        {"Or: neither", r(PushInt(0) + PushString("") + Op(kActOr)), 10, "false"},
        {"Or: the old truth", r(PushInt(0) + PushInt(1) + Op(kActOr)), 4, "1"},
        {"Not: a word from version 7", r(PushString("a") + Op(kActNot)), 10, "false"},
        {"Not: an empty string", r(PushString("") + Op(kActNot)), 10, "true"},
        {"Not: NaN", r(nan + Op(kActNot)), 10, "true"},
        {"StringLength: the bytes of a wide string", r(PushString("你好") + Op(kActStringLength)), 10, "6"},
        {"StringLength: a number's text", r(PushInt(12345) + Op(kActStringLength)), 10, "5"},
        {"MbStringLength: the characters of a wide string", r(PushString("你好") + Op(kActMbStringLength)),
         10, "2"},
        {"StringExtract: from past the end",
         r(PushString("hi") + PushInt(5) + PushInt(2) + Op(kActStringExtract)), 10, ""},
        {"StringExtract: a count past the end",
         r(PushString("hello") + PushInt(4) + PushInt(10) + Op(kActStringExtract)), 10, "lo"},
        {"StringAdd: the first before the second", r(PushString("a") + PushString("b") + Op(kActStringAdd)),
         10, "ab"},
        {"StringAdd: numbers as texts", r(PushInt(1) + PushInt(2) + Op(kActStringAdd)), 10, "12"},
        {"CharToAscii: an empty string", r(PushString("") + Op(kActCharToAscii)), 10, "0"},
        {"MbCharToAscii: a wide character", r(PushString("好") + Op(kActMbCharToAscii)), 10, "22909"},
        {"MbAsciiToChar: a wide code", r(PushInt(22909) + Op(kActMbAsciiToChar)), 10, "好"},
        {"TypeOf: a string", r(PushString("s") + Op(kActTypeOf)), 10, "string"},
        {"TypeOf: a number", r(PushInt(1) + Op(kActTypeOf)), 10, "number"},
        {"TypeOf: a truth", r(PushBool(false) + Op(kActTypeOf)), 10, "boolean"},
        {"TypeOf: undefined", r(u + Op(kActTypeOf)), 10, "undefined"},
        {"a register",
         PushInt(7) + Op(kActStoreRegister, QByteArray(1, 1)) + Op(kActPop) + r(PushRegister(1)), 10, "7"},
        {"the constant pool",
         ConstantPool({"r", "hi"}) + PushConstant(0) + PushConstant(1) + Op(kActSetVariable), 10, "hi"},
        {"a branch taken",
         PushBool(true) + If(static_cast<std::int16_t>(r(PushInt(1)).size())) + r(PushInt(1)), 10, "<none>"},
        {"a function", add + r(Call("add", {PushInt(3), PushInt(2)})), 10, "5"},
        {"a function with registers", add2 + r(Call("add", {PushInt(3), PushInt(2)})), 10, "5"},
        {"a function's locals stay in it",
         add + r(Call("add", {PushInt(3), PushInt(2)})) + PushVariable("a") + Op(kActPop) +
             SetVar("r", PushVariable("a")),
         10, "undefined"},
        {"a frame's actions called", PushString("sub") + Op(kActCallFrame) + r(PushVariable("sub")), 10,
         "called"},
        {"no network, no command",
         PushString("http://example.com/") + PushString("_level1") + Op(kActGetUrl2, QByteArray(1, 0x40)) +
             r(PushString("went on")),
         10, "went on"},
    };
    // Each row runs in its own movie built at its own version, so conversions that depend on the
    // version are told apart.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunningSwf swf(ScriptMovie(row.code, row.version));
        ASSERT_TRUE(swf.ok());
        EXPECT_EQ(VarOf(*swf.stage, swf.stage->Root(), "r"), row.expected);
        EXPECT_EQ(swf.stage->CurrentFrame(), 0);  // a called frame does not move the timeline
    }
}

TEST(SwfScript, PathsReachVariablesOnEveryTimeline) {
    // clipVar and innerVar read "v" on clip and on clip.inner, and rootR reads "r" on the root, so
    // each row shows which timeline a path landed on. In "the parent from a told target", the told
    // target is clip/inner, so "../:v" names clip, the 6 appears on clip, and _root.r copies it
    // back through _parent.
    const struct {
        const char* name;
        QByteArray code;
        std::string clipVar;   // "v" on clip
        std::string innerVar;  // "v" on clip.inner
        std::string rootR;     // "r" on the main timeline
    } rows[] = {
        {"slash path with a colon", SetVar("/clip:v", PushInt(4)) + SetVar("r", PushVariable("clip.v")), "4",
         "<none>", "4"},
        {"dot path", SetVar("clip.inner.v", PushInt(5)) + SetVar("r", PushVariable("/clip/inner:v")),
         "<none>", "5", "5"},
        {"the parent from a told target",
         SetTarget("clip/inner") + SetVar("../:v", PushInt(6)) +
             SetVar("_root.r", PushVariable("_parent.v")) + SetTarget(""),
         "6", "<none>", "6"},
        {"the parent alone",
         SetVar("/clip:v", PushInt(3)) + SetTarget("clip/inner") + SetVar("_root.r", PushVariable("..:v")) +
             SetTarget(""),
         "3", "<none>", "3"},
        {"the root from a told target",
         SetTarget("/clip") + SetVar("v", PushInt(7)) + SetVar("_root.r", PushString("x")) + SetTarget(""),
         "7", "<none>", "x"},
        {"a member set on a sprite instance",
         PushVariable("clip") + PushString("v") + PushInt(8) + Op(kActSetMember) +
             SetVar("r", PushVariable("clip") + PushString("_name") + Op(kActGetMember)),
         "8", "<none>", "clip"},
        {"a target path", SetVar("r", GetProp("clip/inner", 11)), "<none>", "<none>", "/clip/inner"},
        {"a told target that is not there changes nothing",
         SetTarget("nowhere") + SetVar("v", PushInt(9)) + SetTarget(""), "<none>", "<none>", "<none>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunningSwf swf(ScriptMovie(row.code));
        ASSERT_TRUE(swf.ok());
        // Depth 1 on the root is clip, and depth 1 on clip is inner, as ScriptMovie places them.
        const Clip& clip = ClipAt(swf.stage->Root(), 1);
        EXPECT_EQ(VarOf(*swf.stage, clip, "v"), row.clipVar);
        EXPECT_EQ(VarOf(*swf.stage, ClipAt(clip, 1), "v"), row.innerVar);
        EXPECT_EQ(VarOf(*swf.stage, swf.stage->Root(), "r"), row.rootR);
    }
}

TEST(SwfScript, RandomNumbersStayBelowTheirBound) {
    // r = r + random(5), ten times over, and every draw is remembered.
    QByteArray code = SetVar("r", PushString(""));
    // Starting from an empty string, each Add2 appends the drawn number as text, so r holds one
    // digit per draw. For example, "" + 3 gives "3", and then "3" + 0 gives "30".
    for (int i = 0; i < 40; ++i)
        code += SetVar("r", PushVariable("r") + PushInt(5) + Op(kActRandom) + Op(kActAdd2));
    RunningSwf swf(ScriptMovie(code));
    ASSERT_TRUE(swf.ok());
    const std::string draws = VarOf(*swf.stage, swf.stage->Root(), "r");
    // Forty draws of one digit each make forty characters; a draw of 5 or more, or a fraction,
    // would break either this length or the digit check below.
    ASSERT_EQ(draws.size(), 40);
    for (const char c : draws) EXPECT_TRUE(c >= '0' && c <= '4') << draws;
    EXPECT_GT(std::count(draws.begin(), draws.end(), draws[0]), 0);
    // Forty equal draws would mean the generator always returned one value.
    EXPECT_LT(std::count(draws.begin(), draws.end(), draws[0]), 40) << "every draw the same";
}

TEST(SwfScript, SpritePropertiesMoveScaleTurnFadeAndHideTheSprite) {
    // Each row runs its code and then reads the property numbered property into r, so the index
    // set and the index read can differ while describing the same change. "x" moves the left edge
    // to 100, so (105,15) turns red and (15,15) black. "x scale" at 200 doubles the 20-pixel width
    // to 40, read back as "40", with red at 45 and black at 55. "height by name" stretches 20 to
    // 60 pixels, which reads back as "300".
    const struct {
        const char* name;
        QByteArray code;
        std::vector<Probe> probes;
        int property;
        std::string read;
    } rows[] = {
        {"x", SetProp("clip", 0, PushInt(100)), {{{105, 15}, kRed}, {{15, 15}, kBlack}}, 0, "100"},
        {"y", SetProp("clip", 1, PushInt(80)), {{{15, 85}, kRed}, {{15, 15}, kBlack}}, 1, "80"},
        {"x scale", SetProp("clip", 2, PushInt(200)), {{{45, 15}, kRed}, {{55, 15}, kBlack}}, 8, "40"},
        {"height by name",
         PushVariable("clip") + PushString("_height") + PushInt(60) + Op(kActSetMember),
         {{{15, 65}, kRed}, {{15, 75}, kBlack}},
         3,
         "300"},
        {"rotation", SetProp("clip", 10, PushInt(90)), {{{5, 15}, kRed}, {{15, 15}, kBlack}}, 10, "90"},
        {"alpha", SetProp("clip", 6, PushInt(50)), {{{15, 15}, QColor(128, 0, 0), 12}}, 6, "50"},
        {"visible", SetProp("clip", 7, PushInt(0)), {{{15, 15}, kBlack}}, 7, "false"},
        {"the frame counts", {}, {{{15, 15}, kRed}}, 5, "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The read comes after the row's code, so it sees the property after the change. The empty
        // code of "the frame counts" reads the one-frame clip unchanged.
        RunningSwf swf(ScriptMovie(row.code + SetVar("r", GetProp("clip", row.property))));
        ASSERT_TRUE(swf.ok());
        EXPECT_EQ(VarOf(*swf.stage, swf.stage->Root(), "r"), row.read);
        const QImage picture = swf.Draw();
        // Turning 90 degrees about the clip's origin at (10,10) swings the square to the left of x
        // = 10, hence red at (5,15). Half alpha over black gives roughly half of red, hence
        // QColor(128, 0, 0).
        ExpectPixels(picture, row.probes);
    }
}

TEST(SwfScript, DuplicatesComeAndGoAndTheTimelinesOwnSpritesStay) {
    // CloneSprite takes the source, the new name and a depth from the stack, so this copies clip
    // as "copy" and then moves the copy to x = 100, beside the original.
    const QByteArray duplicate = PushString("clip") + PushString("copy") + PushInt(1) + Op(kActCloneSprite) +
                                 SetProp("copy", 0, PushInt(100));
    RunningSwf swf(ScriptMovie(duplicate));
    ASSERT_TRUE(swf.ok());
    QImage picture = swf.Draw();
    ExpectPixels(picture, {{{15, 15}, kRed}, {{105, 15}, kRed}});
    EXPECT_EQ(swf.stage->LiveClips(), 4);  // clip and copy, each with its inner

    // Both names are removed; only the copy made by the script leaves, while clip, placed by the
    // timeline, stays, as the pixel checks below show.
    RunningSwf removed(ScriptMovie(duplicate + PushString("copy") + Op(kActRemoveSprite) +
                                   PushString("clip") + Op(kActRemoveSprite)));
    ASSERT_TRUE(removed.ok());
    picture = removed.Draw();
    // The copy is gone; the sprite the timeline placed stays.
    EXPECT_FALSE(Near(picture.pixelColor(105, 15), kRed));
    EXPECT_TRUE(Near(picture.pixelColor(15, 15), kRed));
}

TEST(SwfScript, InitActionsRunOnceBeforeTheFramesActions) {
    MovieWriter m(QSize(160, 120), 12, 6);  // undefined counts as 0
    Tags empty;
    empty.ShowFrame();
    m.DefineSprite(1, empty);
    // seen copies inits in frame 1's actions, so "1" shows the init action ran before them, even
    // though it is written after them.
    m.DoAction(SetVar("seen", PushVariable("inits")) + End());
    m.DoInitAction(1, SetVar("inits", PushVariable("inits") + Op(kActIncrement)) + End());
    m.ShowFrame();
    m.ShowFrame();
    // The third frame sends the playing root back to frame index 0, which runs that frame's
    // actions again but must not rerun the init action.
    m.DoAction(GotoFrame(0) + Play() + End());
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    EXPECT_EQ(VarOf(*swf.stage, swf.stage->Root(), "seen"), "1");
    swf.Advance(3);  // back to frame 1 and its actions again
    // Trace: index 0 goes to 1, then 1 goes to 2, where the jump lands on 0, and then 0 goes to 1.
    // By then frame 1's actions have run twice, yet inits is still 1.
    EXPECT_EQ(VarOf(*swf.stage, swf.stage->Root(), "inits"), "1");
    EXPECT_EQ(swf.stage->CurrentFrame(), 1);
}

TEST(SwfScript, PreloadersMoveOnAtOnce) {
    // Both kinds of waiting loop must move on at once: they reach frame index 2 right away, then
    // stay there, stopped, through three more frames.
    for (const bool byBytes : {false, true}) {
        SCOPED_TRACE(byBytes ? "by getBytesLoaded" : "by _framesloaded");
        RunningSwf swf(PreloaderMovie(byBytes));
        ASSERT_TRUE(swf.ok());
        EXPECT_EQ(swf.stage->CurrentFrame(), 2);
        swf.Advance(3);
        EXPECT_EQ(swf.stage->CurrentFrame(), 2);
        EXPECT_FALSE(swf.stage->Playing());
        ExpectPixels(swf.Draw(), {{{80, 60}, kGreen}});
    }
}

TEST(SwfScript, TellTargetMovesTheNamedSprite) {
    RunningSwf swf(TellTargetMovie());
    ASSERT_TRUE(swf.ok());
    ExpectPixels(swf.Draw(), {{{80, 60}, kRed}});
    // One frame later the light sprite shows green, sits on its frame index 1 and is stopped,
    // while the root keeps playing.
    swf.Advance();
    ExpectPixels(swf.Draw(), {{{80, 60}, kGreen}});
    const Clip& light = ClipAt(swf.stage->Root(), 1);
    EXPECT_EQ(light.frame, 1);
    EXPECT_FALSE(light.playing);
    // The main timeline goes on by itself.
    EXPECT_TRUE(swf.stage->Playing());
    // Two more frames bring the root to index 3, and the stopped light stays green.
    swf.Advance(2);
    EXPECT_EQ(swf.stage->CurrentFrame(), 3);
    ExpectPixels(swf.Draw(), {{{80, 60}, kGreen}});
}

TEST(SwfScript, GotoFrame2FollowsATargetPath) {
    // Three spellings name the same sprite from the root: a slash path, a bare name and a dot
    // path, each followed by ":2".
    for (const QByteArray& where :
         {QByteArray("/light:2"), QByteArray("light:2"), QByteArray("_root.light:2")}) {
        SCOPED_TRACE(where.toStdString());
        MovieWriter m(QSize(160, 120), 12, 6);
        PlaceLight(m);
        m.ShowFrame();
        // GotoFrame2 takes the target and frame from the string on the stack. The root must still
        // be playing afterwards, so the jump moves only light.
        m.DoAction(PushString(where) + GotoFrame2(false) + End());
        m.ShowFrame();
        m.ShowFrame();
        RunningSwf swf(m.Finish());
        ASSERT_TRUE(swf.ok());
        swf.Advance();
        ExpectPixels(swf.Draw(), {{{80, 60}, kGreen}});
        EXPECT_TRUE(swf.stage->Playing());
    }
}

TEST(SwfScript, ClipEventsRunOnLoadEachFrameAndOnInput) {
    RunningSwf swf(ClipEventMovie());
    ASSERT_TRUE(swf.ok());
    const Clip& box = ClipAt(swf.stage->Root(), 1);
    // loads lives on the box itself, set once when it loaded.
    EXPECT_EQ(VarOf(*swf.stage, box, "loads"), "1");
    ExpectPixels(swf.Draw(), {{{5, 45}, kRed}});
    swf.Advance(3);  // enterFrame moves it 10 px each frame
    ExpectPixels(swf.Draw(), {{{35, 45}, kRed}, {{5, 45}, kBlack}});
    // The pointer moves to (45,50) pixels, given in twips. The expected 15 and 10 are that
    // position in the box's own coordinates: 45 - 30 and 50 - 40, since its origin now sits at
    // (30,40).
    swf.stage->Input().PointerMove(QPointF(45 * T, 50 * T), false);
    EXPECT_EQ(VarOf(*swf.stage, box, "mx"), "15");
    EXPECT_EQ(VarOf(*swf.stage, box, "my"), "10");
    // A press far from the box stops it drawing at its spot, and a key release brings it back.
    swf.stage->Input().PointerDown(QPointF(80 * T, 100 * T));
    EXPECT_FALSE(Near(swf.Draw().pixelColor(35, 45), kRed));
    swf.stage->Input().KeyUp();
    EXPECT_TRUE(Near(swf.Draw().pixelColor(35, 45), kRed));
    EXPECT_EQ(VarOf(*swf.stage, box, "loads"), "1");  // load ran once
}

TEST(SwfScript, UnloadRunsWhenTheSpriteLeaves) {
    MovieWriter m(QSize(160, 120), 12);
    Tags empty;
    empty.ShowFrame();
    m.DefineSprite(1, empty);
    m.PlaceObject2(
        Tags::Place(1).Id(1).Name("gone").Events({{0x04, SetVar("_root.unloaded", PushInt(1)) + End()}}));
    m.ShowFrame();
    // The removal is in the second frame, so the event has not run at the start and runs on the
    // first Advance.
    m.RemoveObject2(1);
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    EXPECT_EQ(VarOf(*swf.stage, swf.stage->Root(), "unloaded"), "<none>");
    swf.Advance();
    EXPECT_EQ(VarOf(*swf.stage, swf.stage->Root(), "unloaded"), "1");
}

TEST(SwfScript, ALoopingSpriteKeepsTheSpritesItHolds) {
    // The inner sprite counts its own frames; its parent loops over two.
    MovieWriter m(QSize(160, 120), 12, 6);
    Tags counter;
    // Version 6 counts undefined as 0, so the first run sets n to 1.
    counter.DoAction(SetVar("n", PushVariable("n") + Op(kActIncrement)) + End());
    counter.ShowFrame();
    counter.ShowFrame();
    m.DefineSprite(1, counter);
    Tags loop;
    // counter is placed once, on loop's first frame. When loop returns there, the same instance
    // must stay; a fresh one would start n again from 1.
    loop.PlaceObject2(Tags::Place(1).Id(1).Name("counter"));
    loop.ShowFrame();
    loop.ShowFrame();
    m.DefineSprite(2, loop);
    m.PlaceObject2(Tags::Place(1).Id(2).Name("loop"));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    swf.Advance(4);
    // Depth 1 on the root is loop, and depth 1 on loop is counter.
    const Clip& counterClip = ClipAt(ClipAt(swf.stage->Root(), 1), 1);
    // Frames 1, 1 again after its loop, 1 again: three runs of frame 1.
    EXPECT_EQ(VarOf(*swf.stage, counterClip, "n"), "3");
}

TEST(SwfScript, ABoundTextFieldShowsItsVariable) {
    RunningSwf swf(BoundFieldMovie());
    ASSERT_TRUE(swf.ok());
    const auto& list = swf.stage->Root().displayList;
    // Depth 2 holds the field bound to the score and depth 3 a fixed label, as the text checks
    // show.
    const auto text = [&](std::uint16_t depth) { return list.at(depth).field->Text(); };
    EXPECT_EQ(text(2), "0");
    EXPECT_EQ(text(3), "score:");
    // Two frames later the variable is 2, and the field follows it.
    swf.Advance(2);
    EXPECT_EQ(text(2), "2");
    // It draws as a field made with that text.
    const auto drawn = [](const QByteArray& score) {
        RunningSwf still(BoundFieldMovie(std::pair{score, QByteArray("score:")}));
        return still.ok() ? still.Draw() : QImage();
    };
    EXPECT_EQ(swf.Draw(), drawn("2"));
    EXPECT_NE(swf.Draw(), drawn("0"));

    // A field whose variable is unset gives it its text.
    MovieWriter m(QSize(160, 120), 12);
    EditText field;
    field.bounds = QRect(0, 0, 100 * T, 20 * T);
    field.variable = "greeting";
    // The field starts with "hello" and its variable unset, so the field writes its text into
    // greeting; frame 2 copies that into copy.
    field.text = "hello";
    m.Tag(37, DefineEditText(1, field));
    m.PlaceObject2(Tags::Place(1).Id(1));
    m.ShowFrame();
    m.DoAction(SetVar("copy", PushVariable("greeting")) + End());
    m.ShowFrame();
    RunningSwf unset(m.Finish());
    ASSERT_TRUE(unset.ok());
    // Advance runs frame 2, where the copy is taken.
    unset.Advance();
    EXPECT_EQ(VarOf(*unset.stage, unset.stage->Root(), "copy"), "hello");

    // A sprite in the variable shows as a script reads it: its path.
    MovieWriter refs(QSize(160, 120), 12);
    Tags empty;
    empty.ShowFrame();
    refs.DefineSprite(2, empty);
    refs.PlaceObject2(Tags::Place(1).Id(2).Name("clip"));
    // field is reused with only its variable renamed; the frame's script then sets who to the
    // sprite.
    field.variable = "who";
    refs.Tag(37, DefineEditText(1, field));
    refs.PlaceObject2(Tags::Place(2).Id(1));
    refs.DoAction(SetVar("who", PushVariable("clip")) +
                  SetVar("said", PushString("") + PushVariable("who") + Op(kActAdd2)) + End());
    refs.ShowFrame();
    RunningSwf sprite(refs.Finish());
    ASSERT_TRUE(sprite.ok());
    // A sprite stored in a variable turns into its dot path from the root, so "" + who gives
    // "_level0.clip", and the field shows the same text.
    EXPECT_EQ(VarOf(*sprite.stage, sprite.stage->Root(), "said"), "_level0.clip");
    EXPECT_EQ(sprite.stage->Root().displayList.at(2).field->Text(), "_level0.clip");
}

TEST(SwfScript, ScriptsStayWithinTheirCaps) {
    platform::swf::SwfLimits limits;
    // A one-mebibyte cap on script data; the other two caps bound live clips and the clip events
    // run in one frame.
    limits.maxScriptBytes = 1 << 20;
    limits.maxInstances = 500;
    limits.maxClipEventsPerFrame = 200;
    // a = a + a, 40 times: a megabyte is reached after 20.
    QByteArray doubling = SetVar("a", PushString("x"));
    for (int i = 0; i < 40; ++i)
        doubling += SetVar("a", PushVariable("a") + PushVariable("a") + Op(kActAdd2));
    RunningSwf strings(ScriptMovie(doubling + SetVar("r", PushString("done"))), limits);
    ASSERT_TRUE(strings.ok());
    // Whatever happens at the cap, a must stay within it, and the script must still reach the
    // final SetVar.
    EXPECT_LE(static_cast<std::int64_t>(VarOf(*strings.stage, strings.stage->Root(), "a").size()),
              limits.maxScriptBytes);
    EXPECT_EQ(VarOf(*strings.stage, strings.stage->Root(), "r"), "done");

    // Sixty functions, each kept in a variable with the 20 KB constant pool
    // it was defined under: the pools count, and once they hold the bytes
    // there are, a new string larger than one is empty.
    const QByteArray big(20 << 10, 'p');
    // Each pass defines an unnamed function under a pool holding big and stores it as "f" followed
    // by i, from "f0" to "f59". Sixty 20 KiB pools come to 1200 KiB, past the 1024 KiB cap.
    const QByteArray body = ConstantPool({big}) + PushString("f") + PushVariable("i") + Op(kActStringAdd) +
                            DefineFunction("", {}, PushConstant(0) + Op(kActReturn)) + Op(kActSetVariable) +
                            SetVar("i", PushVariable("i") + Op(kActIncrement));
    const QByteArray test = PushVariable("i") + PushInt(60) + Op(kActLess2);
    // The If jumps back over its own 5 bytes, the test and the body, landing at the start of body
    // while i < 60. The SetVar of i to 0 sits before body, so it runs only once.
    const QByteArray loop = SetVar("i", PushInt(0)) + body + test +
                            If(static_cast<std::int16_t>(-(body.size() + test.size() + 5)));
    RunningSwf pools(ScriptMovie(loop + SetVar("s", PushString(QByteArray(30 << 10, 's')))), limits);
    ASSERT_TRUE(pools.ok());
    EXPECT_EQ(VarOf(*pools.stage, pools.stage->Root(), "i"), "60");
    // The 30 KiB literal is bigger than one pool; with the pools holding the budget it must come
    // out empty, even though the loop still finished.
    EXPECT_TRUE(VarOf(*pools.stage, pools.stage->Root(), "s").empty());

    // f() { return f(); } called once; the block goes on after it.
    const QByteArray recursion = DefineFunction("f", {}, Call("f", {}) + Op(kActReturn)) + Call("f", {}) +
                                 Op(kActPop) + SetVar("r", PushString("done"));
    RunningSwf calls(ScriptMovie(recursion), limits);
    ASSERT_TRUE(calls.ok());
    EXPECT_EQ(VarOf(*calls.stage, calls.stage->Root(), "r"), "done");

    // Pushes without end: the stack stays bounded and the next frame runs.
    const QByteArray push = PushInt(1) + PushInt(2) + PushInt(3);
    // The Jump goes back by the three pushes plus its own 5 bytes, so the pushes repeat with
    // nothing ever popping them.
    const QByteArray flood = push + Jump(static_cast<std::int16_t>(-(push.size() + 5)));
    RunningSwf stack(ScriptMovie(flood), limits);
    ASSERT_TRUE(stack.ok());
    // Going to frame index 2 runs the labelled frame's actions, which shows scripts still run
    // after the runaway block.
    stack.stage->GotoFrame(2);
    EXPECT_EQ(VarOf(*stack.stage, stack.stage->Root(), "sub"), "called");

    // Each copy of the box copies itself every frame: the copies and their
    // events stop at the caps.
    MovieWriter m(QSize(160, 120), 12, 6);
    m.DefineShape(1, Square(0, 0, 20, 20, kRed));
    Tags box;
    box.PlaceObject2(Tags::Place(1).Id(1));
    box.ShowFrame();
    m.DefineSprite(2, box);
    // Each run raises _root.n and clones from the empty-string source under the name "c" followed
    // by n, at depth n, so names and depths never repeat. Each copy carries the same event, so the
    // count can double every frame.
    const QByteArray copy = SetVar("_root.n", PushVariable("_root.n") + Op(kActIncrement)) + PushString("") +
                            PushString("c") + PushVariable("_root.n") + Op(kActStringAdd) +
                            PushVariable("_root.n") + Op(kActCloneSprite) + End();
    m.PlaceObject2(Tags::Place(1).Id(2).Name("box").Events({{0x02, copy}}));
    m.ShowFrame();
    RunningSwf storm(m.Finish(), limits);
    ASSERT_TRUE(storm.ok());
    // Twelve doublings would reach 4096 clips, far past 500, so the count must stay within
    // maxInstances at every step.
    for (int i = 0; i < 12; ++i) {
        storm.Advance();
        EXPECT_LE(storm.stage->LiveClips(), limits.maxInstances);
    }
    // More than 100 live clips shows that copying went on up toward the cap instead of stopping at
    // once.
    EXPECT_GT(storm.stage->LiveClips(), 100);
    // Drawing the whole crowd at the caps must finish; its image is not checked.
    storm.Draw();
}

}  // namespace tolvanix::test
