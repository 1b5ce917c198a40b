// Movies of shape tweens, text fields, filters and blend modes, written by
// our own SWF writer for the tests, the fuzz seeds and the benchmarks. Each
// names what it shows, so a test can check the drawn frame by its pixels.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

#include "support/swf_fixtures.h"

namespace tolvanix::test::swf {

// 160x120 at 12 fps, 11 frames, a shape tween at ratio k/10 in frame k: from
// a red square (20,40)-(60,80) px with a 2 px white line to a blue circle
// centred at (120,60), radius 30, with a 6 px yellow line.
QByteArray MorphMovie();

// 320x240, 1 frame, four text fields on navy:
//  - at (10,10)-(310,50): a bordered field (white ground, black line) of
//    black device-face text "青柚播放器", centred, 20 px;
//  - at (10,60)-(310,100): "ABBA" in orange square (A) and triangle (B)
//    glyphs 20 px high, embedded and used (UseOutlines), from x 20;
//  - at (10,110)-(50,230): "田中田中田中" in white device text, 16 px,
//    wrapped at its 40 px width, two characters a line;
//  - at (170,110)-(310,150): an HTML field "<p>a &amp; b</p>" in yellow,
//    and a password field below it at (170,160)-(310,200) in green.
QByteArray TextFieldMovie();

// 160x120: a navy stage with a white 40x40 square at (60,40) px placed with
// the filter list.
QByteArray FilterMovie(const QByteArray& filterList);

// 160x120: the left half red (255,0,0), the right half grey (128,128,128);
// over the middle, (40,30)-(120,90), a square of colour (0,128,255) at
// alpha a placed with the blend mode. With `layered` both lie in a sprite
// placed with the layer mode, on a green stage.
QByteArray BlendMovie(std::uint8_t mode, int alpha = 255, bool layered = false);

// 640x480 at 24 fps, 24 frames: what an animated movie of this kind holds
// at once: three shape tweens, drop shadows, glows, a bevel and a blurred
// sprite, blend modes, and text fields in the device face and in embedded
// glyphs. For the drawing benchmark and the fuzz seeds.
QByteArray EffectsMovie();

// Every movie above (and each filter and blend mode) under a file name.
std::vector<std::pair<QString, QByteArray>> DrawFixtureMovies();

// The seeds of the drawing tags' fuzz target: a byte for the kind, then a
// morph shape (a ratio first), a text field, or a filter list.
std::vector<std::pair<QString, QByteArray>> DrawTagSeeds();

}  // namespace tolvanix::test::swf
