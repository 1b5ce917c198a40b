// Movies with scripts, written by our own SWF writer, for the tests and the
// fuzz seeds: preloaders, tellTarget, clip events, a text field bound to a
// variable. Each is 160x120 at 12 fps, its parts drawn in solid colours so a
// test can tell them by their pixels.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "support/swf_writer.h"

namespace tolvanix::test::swf {

// Action codes the script tests write by name.
enum ActionCode : std::uint8_t {
    kActAdd = 0x0A,
    kActSubtract = 0x0B,
    kActMultiply = 0x0C,
    kActDivide = 0x0D,
    kActEquals = 0x0E,
    kActLess = 0x0F,
    kActAnd = 0x10,
    kActOr = 0x11,
    kActNot = 0x12,
    kActStringEquals = 0x13,
    kActStringLength = 0x14,
    kActStringExtract = 0x15,
    kActPop = 0x17,
    kActToInteger = 0x18,
    kActGetVariable = 0x1C,
    kActSetVariable = 0x1D,
    kActSetTarget2 = 0x20,
    kActStringAdd = 0x21,
    kActGetProperty = 0x22,
    kActSetProperty = 0x23,
    kActCloneSprite = 0x24,
    kActRemoveSprite = 0x25,
    kActStringLess = 0x29,
    kActRandom = 0x30,
    kActMbStringLength = 0x31,
    kActCharToAscii = 0x32,
    kActAsciiToChar = 0x33,
    kActMbStringExtract = 0x35,
    kActMbCharToAscii = 0x36,
    kActMbAsciiToChar = 0x37,
    kActCallFunction = 0x3D,
    kActReturn = 0x3E,
    kActModulo = 0x3F,
    kActTypeOf = 0x44,
    kActAdd2 = 0x47,
    kActLess2 = 0x48,
    kActEquals2 = 0x49,
    kActToNumber = 0x4A,
    kActToString = 0x4B,
    kActPushDuplicate = 0x4C,
    kActGetMember = 0x4E,
    kActSetMember = 0x4F,
    kActIncrement = 0x50,
    kActDecrement = 0x51,
    kActCallMethod = 0x52,
    kActBitAnd = 0x60,
    kActBitOr = 0x61,
    kActBitXor = 0x62,
    kActBitLShift = 0x63,
    kActBitRShift = 0x64,
    kActBitURShift = 0x65,
    kActStrictEquals = 0x66,
    kActGreater = 0x67,
    kActStringGreater = 0x68,
    kActStoreRegister = 0x87,
    kActCallFrame = 0x9E,
    kActGetUrl2 = 0x9A,
};

// Actions that set the variable to what `value` pushes.
QByteArray SetVar(const QByteArray& name, const QByteArray& value);
// Actions that push the result of the method with no arguments on the
// object the path names ("_root", "this", "light").
QByteArray CallMethod0(const QByteArray& object, const QByteArray& method);

// Defines a full-stage sprite (id 3, shapes 1 and 2) that stops red on its
// frame 1 and is green on its frame 2, and places it as "light" at depth 1.
void PlaceLight(MovieWriter& m);

// Frame 1 waits until the movie is loaded, then goes to frame 3 ("start",
// a green square, stop); frame 2 goes back to frame 1 and shows a blue
// square. byBytes: the wait compares getBytesLoaded() with
// getBytesTotal() (version 6); else _framesloaded with _totalframes by
// GetProperty (version 4).
QByteArray PreloaderMovie(bool byBytes);
// A sprite "light" of two frames, red (stopped on its first) then green,
// over the whole stage. The main timeline (4 frames, playing) tells it on
// frame 2: tellTarget("light") { gotoAndStop(2); }.
QByteArray TellTargetMovie();
// A red 20-pixel square sprite "box" at (0,40) px with clip events: load
// sets its variable "loads" to 1, enterFrame moves it 10 px right,
// mouseMove sets "mx" and "my" to the pointer in its own pixels, mouseDown
// hides it and keyUp shows it again. The main timeline has 1 frame.
QByteArray ClipEventMovie();
// A text field bound to the variable "score" (device font, black) at depth
// 2 and one bound to "_root.label" at depth 3, over a white square; the
// frame script adds 1 to score each frame from 0, after setting
// "_root.label" to "score:". With still texts given, the same two fields
// unbound, showing those texts, and no script.
QByteArray BoundFieldMovie(std::optional<std::pair<QByteArray, QByteArray>> still = {});

// Action blocks of every kind the machine runs, named, for the fuzz seeds.
std::vector<std::pair<QString, QByteArray>> ScriptSeeds();

// Every movie above, named, for the fuzz seeds.
std::vector<std::pair<QString, QByteArray>> ScriptFixtureMovies();

}  // namespace tolvanix::test::swf
