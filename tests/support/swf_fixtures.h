// The small movies the tests, the fuzz seeds and the benchmarks share,
// written by our own SWF writer. Each names what it shows, so a test can
// check the drawn frame by its pixels.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <utility>
#include <vector>

#include "support/swf_writer.h"

namespace tolvanix::test::swf {

// Colours the movies draw with.
inline const QColor kNavy(0, 0, 96), kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255),
    kWhite(255, 255, 255), kYellow(255, 255, 0), kOrange(255, 128, 0);

// A square glyph (800 of 1024 units a side) and a triangle of the same
// box, sitting on the baseline.
ShapeBuilder SquareGlyph();
ShapeBuilder TriangleGlyph();
// A shape of one rectangle of the colour, in pixels.
ShapeBuilder Square(int x, int y, int w, int h, QColor c);

// A closed circle of eight curves with fill1 inside.
void Circle(ShapeBuilder& shape, int cx, int cy, int r, int fill);

// 320x240 at 24 fps, 2 frames: a navy background; a red-to-blue linear
// gradient at (20,20)-(150,110) px; a white-to-green radial circle centred
// at (240,60) px, radius 40; a focal gradient at (170,130)-(300,220); a
// yellow curved line of 4 px; orange text of square glyphs at (20,200); a
// sprite turning a small square. The second frame moves the gradient.
QByteArray VectorMovie(Compression compression = Compression::None);
// 160x120 at 60 fps, 40 frames; a red square moves right by 2 px a frame;
// frame 20 stops the movie.
QByteArray StopAt20Movie();
// 160x120 at 60 fps, 12 frames: frame 3 jumps to the label "finale" (frame
// 9) and plays on; frames before 9 show red, from 9 on blue.
QByteArray LabelMovie();
// 160x120 at 30 fps, 11 frames: a white square fading in over black, alpha
// k/10 in frame k.
QByteArray FadeMovie();
// 160x120: a 4x4 checker bitmap of red and blue pixels, 10 px each: clipped
// at (0,0)-(40,40), repeated over (80,0)-(160,80).
QByteArray BitmapMovie();
// 160x120, 1 frame: a sprite of 3 frames, a full-stage square red, green,
// then blue.
QByteArray SpriteMovie();
// 160x120: orange text of three square glyphs, each 20 px high, from (20,80).
QByteArray TextMovie();
// 160x120: a button, red square in its up state, green in its over state.
QByteArray ButtonMovie();
// 160x120 at 12 fps, 10 frames: frame 0 stops the movie on navy behind a
// "play" button at (60,40)-(100,80), green (yellow with the pointer on
// it, orange pressed); its release plays the movie, whose frames 1 to 9
// are blue without the button.
QByteArray PlayButtonMovie();
// 160x120: a green full-stage square under a mask of the left half.
QByteArray MaskMovie();
// 160x120: JPEG bitmaps: a red one (DefineBitsJPEG2 with an empty pair
// first) at the left third, a green one with half alpha (DefineBitsJPEG3) in
// the middle, a blue one (DefineBits with JPEGTables) at the right.
QByteArray JpegMovie();

// Every movie above and those of swf_draw_fixtures.h under a file name, for
// seeds and benchmarks.
std::vector<std::pair<QString, QByteArray>> FixtureMovies();

}  // namespace tolvanix::test::swf
