// The readers of the drawing tags with the frames they draw. The first byte
// picks what the rest is: the payload of a DefineMorphShape or
// DefineMorphShape2 (placed at a ratio the next two bytes give), of a
// DefineEditText beside a font with outlines and a device font (its text
// then set again from the payload), or a PlaceObject3 filter list and blend
// mode on a shape. Each movie reads, draws at two sizes and moves on, within
// the caps: its edges, its text and its filter work.
#include <QGuiApplication>
#include <QImage>

#include "fuzz_check.h"
#include "platform/flash/swf_character.h"
#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_render.h"
#include "platform/flash/swf_stage.h"
#include "support/swf_draw_writer.h"

using namespace tolvanix::platform::swf;
namespace writer = tolvanix::test::swf;

namespace {

// Caps for every movie read here. The checks in LLVMFuzzerTestOneInput compare against
// maxShapeEdges and maxFieldChars, so changing a cap also changes what counts as a failure.
SwfLimits FuzzLimits() {
    SwfLimits l;
    l.maxShapeEdges = 1 << 14;
    l.maxLiveEdges = 1 << 16;
    l.maxFrameWork = 1 << 16;
    l.maxFilterPixels = 1 << 20;
    l.maxFieldChars = 4096;
    return l;
}

// Only kind % 4 picks the case. The higher bits of kind matter only in the default case, where
// kind >> 2 becomes the inner blend mode: for example, kind 7 gives case 3 with blend 1.
QByteArray Movie(std::uint8_t kind, const QByteArray& rest) {
    writer::MovieWriter m(QSize(160, 120), 12);
    constexpr int T = writer::kTwips;
    switch (kind % 4) {
        case 0:
        case 1: {
            // The ratio is read big-endian from the first two bytes, so 0x12 0x34 gives 0x1234.
            // With fewer than two bytes it is 0, and mid(2) then leaves an empty payload.
            const std::uint16_t ratio = rest.size() >= 2 ? static_cast<std::uint8_t>(rest[0]) << 8 |
                                                               static_cast<std::uint8_t>(rest[1])
                                                         : 0;
            const QByteArray payload = rest.mid(2);
            // Kind 0 writes the payload as a tag 46 and kind 1 as a tag 84, the two morph-shape
            // tags named above.
            m.Tag(kind % 4 == 0 ? 46 : 84, payload);
            // The id is read little-endian, unlike the ratio, so it matches the id the payload
            // itself starts with: 0x05 0x00 gives 5. The place then refers to whatever the payload
            // defined.
            const std::uint16_t id = payload.size() >= 2 ? static_cast<std::uint8_t>(payload[0]) |
                                                               static_cast<std::uint8_t>(payload[1]) << 8
                                                         : 0;
            m.PlaceObject2(writer::Tags::Place(1).Id(id).Ratio(ratio));
            m.ShowFrame();
            // Moves depth 1 to the mirrored ratio, so 0x1234 becomes 0xEDCB. The second frame
            // shows the same morph at the other end.
            m.PlaceObject2(writer::Tags::Place(1).Ratio(static_cast<std::uint16_t>(65535 - ratio)).Move());
            break;
        }
        case 2: {
            // Only the 'A' glyph has an outline, an 800-unit square. The space has an empty shape
            // and only an advance. Font 2 is defined with no glyphs, and its info lists 'A' and
            // 'B'.
            writer::ShapeBuilder square(1);
            square.Styles(-1, 1, -1);
            square.MoveTo(0, -800);
            square.LineTo(800, -800);
            square.LineTo(800, 0);
            square.LineTo(0, 0);
            m.Tag(48, writer::DefineFontWithLayout(
                          1, {{u'A', square, 1024}, {u' ', writer::ShapeBuilder(1), 300}}, 900, 200));
            m.Tag(48, writer::DefineFont2(2, {}));
            m.Tag(13, writer::DefineFontInfo(2, {u'A', u'B'}, true));
            // The whole rest is the DefineEditText payload, and its first two bytes, read
            // little-endian, are the id that is placed.
            m.Tag(37, rest);
            const std::uint16_t id = rest.size() >= 2 ? static_cast<std::uint8_t>(rest[0]) |
                                                            static_cast<std::uint8_t>(rest[1]) << 8
                                                      : 0;
            // A rest whose size is divisible by 3, empty included, places the field rotated by 30
            // degrees. Any other size leaves it unrotated.
            m.PlaceObject2(
                writer::Tags::Place(1).Id(id).Matrix(QTransform().rotate(rest.size() % 3 == 0 ? 30 : 0)));
            break;
        }
        default: {
            writer::ShapeBuilder square(3);
            square.Rect(40 * T, 30 * T, 80 * T, 60 * T, square.AddFill(writer::Fill::SolidColor(Qt::white)));
            m.DefineShape(1, square);
            writer::Tags inner;
            inner.PlaceObject3(
                writer::Tags::Place(1).Id(1).Blend(static_cast<std::uint8_t>(kind >> 2)).Filters(rest));
            inner.ShowFrame();
            m.DefineSprite(2, inner);
            m.PlaceObject3(writer::Tags::Place(1).Id(2).Blend(writer::kBlendLayer).Filters(rest));
            break;
        }
    }
    // Ends the last frame of every case. Cases 0 and 1 thus have two frames.
    m.ShowFrame();
    return m.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Set before QGuiApplication is made, so drawing needs no display. The static keeps the
    // application alive across all inputs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no byte to pick the case from.
    if (size < 1) return 0;
    static const SwfLimits limits = FuzzLimits();
    const QByteArray rest = tolvanix::fuzz::Bytes(data + 1, size - 1);
    // The wrapping is always written by our own writer, so a read that yields no movie means a bad
    // tag payload failed the whole movie. That counts as a failure.
    SwfMovieResult result = ReadSwf(Movie(data[0], rest), limits);
    auto* movie = std::get_if<std::shared_ptr<const SwfMovie>>(&result);
    FUZZ_CHECK(movie != nullptr);
    Stage stage(*movie);
    // A fresh Renderer for each size, so the filter budget is checked for each draw alone. 48×36
    // is 0.3 of the stage size.
    for (const QSize size : {QSize(160, 120), QSize(48, 36)}) {
        QImage picture(size, QImage::Format_RGB32);
        Renderer renderer(stage);
        renderer.Draw(picture);
        FUZZ_CHECK(renderer.FilterWorkLeft() >= 0);
    }
    for (const auto& [depth, object] : stage.Root().displayList) {
        if (object.character) FUZZ_CHECK(EdgesOf(*object.character) <= 2 * limits.maxShapeEdges);
        if (!object.field) continue;
        FUZZ_CHECK(object.field->Text().size() <= limits.maxFieldChars);
        // Setting the text again from the raw bytes decoded as UTF-8 must still keep the field
        // within the cap.
        object.field->SetText(QString::fromUtf8(rest));
        FUZZ_CHECK(object.field->Text().size() <= limits.maxFieldChars);
    }
    // Reaches the next frame, which for the morph cases is the mirrored ratio, and draws it once
    // more.
    stage.Advance();
    QImage picture(64, 48, QImage::Format_RGB32);
    Renderer(stage).Draw(picture);
    return 0;
}
