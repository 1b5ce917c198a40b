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
    kActMultiply = 0x0C,
    kActLess = 0x0F,
    kActNot = 0x12,
    kActPop = 0x17,
    kActGetVariable = 0x1C,
    kActSetVariable = 0x1D,
    kActSetTarget2 = 0x20,
    kActStringAdd = 0x21,
    kActGetProperty = 0x22,
    kActSetProperty = 0x23,
    kActCloneSprite = 0x24,
    kActRemoveSprite = 0x25,
    kActRandom = 0x30,
    kActCallFunction = 0x3D,
    kActReturn = 0x3E,
    kActAdd2 = 0x47,
    kActLess2 = 0x48,
    kActEquals2 = 0x49,
    kActPushDuplicate = 0x4C,
    kActGetMember = 0x4E,
    kActSetMember = 0x4F,
    kActIncrement = 0x50,
    kActCallMethod = 0x52,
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
