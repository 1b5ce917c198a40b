// What one movie may cost at most. A movie is outside input: each cap keeps
// a damaged or hostile file from taking unbounded memory or time. What lies
// beyond a cap is treated as missing (the movie plays what came before it,
// or the part is not drawn), never as a reason to crash.
#pragma once

#include <cstdint>

namespace tolvanix::platform::swf {

struct SwfLimits {
    // The movie's bytes after decompression (and of an uncompressed file).
    std::int64_t maxMovieBytes = 256ll << 20;
    // Tags of all timelines together.
    std::int64_t maxTags = 4ll << 20;
    // Pixels of one bitmap.
    std::int64_t maxBitmapPixels = 16ll << 20;
    // Pixels of all decoded bitmaps kept at once; older ones are decoded
    // again when drawn again.
    std::int64_t maxCachedPixels = 64ll << 20;
    // Edges of one shape or glyph outline (the rest of the shape is dropped),
    // and of all outlines read and kept at once.
    std::int64_t maxShapeEdges = 1ll << 20;
    std::int64_t maxLiveEdges = 4ll << 20;
    // Sprites inside sprites.
    int maxNesting = 32;
    // Buttons inside the states of other buttons: one deeper than this is
    // not made. Each change of a button's state makes its objects anew.
    int maxButtonNesting = 4;
    // Sprite and button instances alive at once.
    int maxInstances = 20000;
    // Drawing work of one frame: edges, glyphs and objects drawn. What is
    // left when it runs out is not drawn.
    std::int64_t maxFrameWork = 4ll << 20;
    // Work of one look for the button under the pointer, or for the
    // buttons a key runs: objects and edges looked at. What is left when it
    // runs out is not looked at.
    std::int64_t maxPointerWork = 1ll << 18;
    // Pixel work of one frame's filters and blend modes: each pixel of a
    // layer counts once for its making and its blending, and once more for
    // every pass of a blur, every tap of a convolution and every colour
    // step a filter takes. An object whose effects would pass what is left
    // is drawn plain.
    std::int64_t maxFilterPixels = 48ll << 20;
    // Characters of one text field's text; a longer text is cut.
    int maxFieldChars = 1 << 16;
    // Control tags run to reach one frame (a jump runs the frames between),
    // and sprite or button instances made meanwhile.
    std::int64_t maxTagsPerStep = 8ll << 20;
    std::int64_t maxClipsPerStep = 20000;
    // Actions run by one action block, and action blocks run in one frame.
    int maxActionsPerBlock = 100000;
    int maxBlocksPerFrame = 256;
    // Scripts: actions run in one frame (or one input event) altogether,
    // values on the stack, nested calls of functions and frames, clip
    // events run in one frame, and the bytes of all the strings and
    // variables scripts hold at once (a string beyond it is made empty, a
    // variable beyond it is not made).
    std::int64_t maxActionsPerFrame = 1000000;
    int maxStackDepth = 4096;
    int maxCallDepth = 64;
    int maxClipEventsPerFrame = 4096;
    std::int64_t maxScriptBytes = 32ll << 20;
    // Sounds heard at once (event sounds and the stream sounds of sprites);
    // one started beyond it is not heard.
    int maxSoundVoices = 64;
};

}  // namespace tolvanix::platform::swf
