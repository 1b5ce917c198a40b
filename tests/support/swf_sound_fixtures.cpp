/*
 * Builds the sound test movies from the sound writer's payload helpers. Generated samples come
 * from Tone. Encode turns them into ADPCM or PCM, and they are either cut into one
 * SoundStreamBlock per frame after a SoundStreamHead2, or written whole into DefineSound and
 * started by StartSound. Encoder-made sounds keep their packets as given and are only grouped into
 * frames. Each movie also places a full-stage square, so a test can tell the frames apart by their
 * pixels.
 */
#include "support/swf_sound_fixtures.h"

#include <cmath>

#include "support/swf_fixtures.h"

namespace tolvanix::test::swf {

namespace {

// Tag codes are passed to Tag as raw numbers.
constexpr int kDefineShape = 2, kSoundStreamHead2 = 45, kSoundStreamBlock = 19, kDefineSound = 14,
              kStartSound = 15;

QByteArray Encode(const std::vector<std::int16_t>& samples, const SoundFormat& format) {
    // Any code other than Adpcm goes to Pcm, which uses only sixteenBit from the format. Adpcm
    // here takes its default code size.
    return format.code == SoundCode::Adpcm ? Adpcm(samples, format.stereo) : Pcm(samples, format);
}

// Defines a full-stage solid shape as a DefineShape tag without placing it. It is an overload
// apart from the ShapeBuilder Square of swf_fixtures.h.
void Square(MovieWriter& m, std::uint16_t id, QColor colour) {
    ShapeBuilder shape(1);
    const int fill = shape.AddFill(Fill::SolidColor(colour));
    shape.Rect(0, 0, 160 * kTwips, 120 * kTwips, fill);
    m.Tag(kDefineShape, shape.Payload(id));
}

}  // namespace

QColor StreamSoundColour(int second) {
    const QColor colours[] = {kRed, kGreen, kBlue, kYellow};
    // Colours repeat every four seconds, so second 5 is green.
    return colours[second % 4];
}

QByteArray StreamSoundMovie(const SoundFormat& format, int fps, const std::vector<double>& seconds,
                            double headerRate) {
    MovieWriter m(QSize(160, 120), headerRate);
    // Integer division. For example, 22050 Hz at 24 fps gives 918 samples a frame, so a second
    // holds 918 * 24 = 22032 samples. The tone is made for exactly that count, so the blocks tile
    // it with nothing left over.
    const int perFrame = format.rate / fps;
    m.Tag(kSoundStreamHead2, SoundStreamHead2(format, perFrame));
    for (std::size_t k = 0; k < seconds.size(); ++k) {
        // One square per second, each replacing the last at depth 1.
        Square(m, static_cast<std::uint16_t>(k + 1), StreamSoundColour(static_cast<int>(k)));
        const std::vector<std::int16_t> tone =
            Tone(seconds[k], format.rate, perFrame * fps, format.stereo, 0.5,
                 format.stereo ? std::optional<double>(seconds[k] / 2) : std::nullopt);
        const std::size_t channels = format.stereo ? 2 : 1;
        for (int f = 0; f < fps; ++f) {
            if (f == 0) {
                // The previous second's square is removed first, so the new shape can take the
                // same depth.
                if (k > 0) m.RemoveObject2(1);
                m.PlaceObject2(Tags::Place(1).Id(static_cast<std::uint16_t>(k + 1)));
            }
            // Samples are interleaved, so frame f starts at f * perFrame * channels. Because f <
            // fps, the slice always lies inside tone.
            const auto from = tone.begin() + static_cast<std::ptrdiff_t>(f * perFrame * channels);
            m.Tag(kSoundStreamBlock,
                  Encode(std::vector<std::int16_t>(from, from + perFrame * channels), format));
            m.ShowFrame();
        }
    }
    return m.Finish();
}

QByteArray EventSoundMovie(const SoundFormat& format, double frequency, int soundFrames,
                           const StartInfo& info, int frames, int stopAt) {
    MovieWriter m(QSize(160, 120), 25);
    Square(m, 2, QColor(128, 128, 128));
    m.PlaceObject2(Tags::Place(1).Id(2));
    const std::vector<std::int16_t> tone = Tone(frequency, format.rate, soundFrames, format.stereo);
    m.Tag(kDefineSound,
          DefineSound(1, format, static_cast<std::uint32_t>(soundFrames), Encode(tone, format)));
    m.Tag(kStartSound, StartSound(1, info));
    for (int f = 0; f < frames; ++f) {
        // The default stopAt of -1 never matches. The stop tag comes before ShowFrame, so it
        // belongs to that frame; with stopAt 0 it follows the start in the same frame.
        if (f == stopAt) {
            StartInfo stop;
            stop.syncStop = true;
            m.Tag(kStartSound, StartSound(1, stop));
        }
        m.ShowFrame();
    }
    return m.Finish();
}

namespace {

// The packets of each frame's block at fps.
std::vector<QByteArray> CodedBlocks(const CodedSound& sound, int fps) {
    std::vector<QByteArray> blocks;
    for (std::size_t i = 0; i < sound.packets.size(); ++i) {
        // The packet's first sample is scaled to a frame in 64 bits. For example, 512 samples a
        // packet at 8000 Hz and 25 fps put packets 0 to 4 in frames 0, 1, 3, 4 and 6.
        const auto frame = static_cast<std::size_t>(static_cast<std::int64_t>(i) * sound.samplesPerPacket *
                                                    fps / sound.rate);
        // Frames where no packet starts stay empty, as frames 2 and 5 do in that example.
        blocks.resize(std::max(blocks.size(), frame + 1));
        blocks[frame].append(sound.packets[i]);
    }
    return blocks;
}

void CodedStream(Tags& tags, const CodedSound& sound, int fps) {
    tags.Tag(kSoundStreamHead2, SoundStreamHead2(sound.format, sound.rate / fps));
    for (const QByteArray& block : CodedBlocks(sound, fps)) {
        // Empty blocks still close a frame, so the frame count keeps the sound's timing.
        if (!block.isEmpty()) tags.Tag(kSoundStreamBlock, block);
        tags.ShowFrame();
    }
}

}  // namespace

QByteArray CodedStreamMovie(const CodedSound& sound, int fps, double headerRate) {
    MovieWriter m(QSize(160, 120), headerRate);
    Square(m, 2, QColor(128, 128, 128));
    m.PlaceObject2(Tags::Place(1).Id(2));
    // The stream follows the square, so it fills the frames after the placement.
    CodedStream(m, sound, fps);
    return m.Finish();
}

QByteArray CodedSpriteMovie(const CodedSound& sound, int fps, int frames, int removeAt) {
    // Unlike CodedStreamMovie, the header rate here equals the block rate.
    MovieWriter m(QSize(160, 120), fps);
    Square(m, 2, QColor(128, 128, 128));
    Tags sprite;
    sprite.PlaceObject2(Tags::Place(1).Id(2));
    CodedStream(sprite, sound, fps);
    m.DefineSprite(1, sprite);
    m.PlaceObject2(Tags::Place(1).Id(1));
    for (int f = 0; f < frames; ++f) {
        // A removeAt outside 0 to frames-1 never removes the sprite.
        if (f == removeAt) m.RemoveObject2(1);
        m.ShowFrame();
    }
    return m.Finish();
}

QByteArray CodedEventMovie(const CodedSound& sound, std::size_t packets, int frames) {
    MovieWriter m(QSize(160, 120), 25);
    Square(m, 2, QColor(128, 128, 128));
    m.PlaceObject2(Tags::Place(1).Id(2));
    QByteArray data;
    // Takes no more packets than the sound has, and the sample count below uses the same clamp.
    for (std::size_t i = 0; i < packets && i < sound.packets.size(); ++i) data.append(sound.packets[i]);
    const auto samples = static_cast<std::uint32_t>(std::min(packets, sound.packets.size()) *
                                                    static_cast<std::size_t>(sound.samplesPerPacket));
    m.Tag(kDefineSound, DefineSound(1, sound.format, samples, data));
    m.Tag(kStartSound, StartSound(1));
    for (int f = 0; f < frames; ++f) m.ShowFrame();
    return m.Finish();
}

}  // namespace tolvanix::test::swf
