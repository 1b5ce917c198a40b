// Scripts: the rest of the input is a block of actions; the first byte picks
// where it runs (a frame of the main timeline and the frame it calls, the
// clip events of a named sprite, an init action and a function's body, or
// a looping sprite's frame) and the movie's version (which changes how
// values convert and whether names ignore case). The movie also holds a
// nested named sprite and a text field bound to a variable. Each movie runs
// a few frames, gets every kind of input and jumps, within the caps: clips
// alive, and a frame that still draws.
#include <QGuiApplication>
#include <QImage>

#include "fuzz_check.h"
#include "platform/flash/swf_button.h"
#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_render.h"
#include "platform/flash/swf_stage.h"
#include "support/swf_draw_writer.h"

using namespace tolvanix::platform::swf;
namespace writer = tolvanix::test::swf;

namespace {

SwfLimits FuzzLimits() {
    SwfLimits l;
    l.maxInstances = 300;
    l.maxClipsPerStep = 300;
    l.maxActionsPerBlock = 300;
    l.maxActionsPerFrame = 600;
    l.maxStackDepth = 512;
    l.maxCallDepth = 16;
    l.maxClipEventsPerFrame = 200;
    l.maxScriptBytes = 1 << 16;
    l.maxFieldChars = 4096;
    return l;
}

QByteArray Movie(std::uint8_t kind, const QByteArray& code) {
    using namespace writer::actions;
    constexpr int T = writer::kTwips;
    writer::MovieWriter m(QSize(160, 120), 12, (kind >> 2) % 2 ? 6 : 10);
    writer::ShapeBuilder square(3);
    square.Rect(0, 0, 20 * T, 20 * T, square.AddFill(writer::Fill::SolidColor(Qt::red)));
    m.DefineShape(1, square);
    writer::Tags inner;
    inner.PlaceObject2(writer::Tags::Place(1).Id(1));
    inner.ShowFrame();
    m.DefineSprite(2, inner);
    writer::Tags clip;
    clip.PlaceObject2(writer::Tags::Place(1).Id(2).Name("inner"));
    if (kind % 4 == 3) clip.DoAction(code);
    clip.ShowFrame();
    clip.ShowFrame();
    m.DefineSprite(3, clip);
    writer::EditText field;
    field.bounds = QRect(0, 80 * T, 160 * T, 40 * T);
    field.variable = "v";
    field.text = "0";
    m.Tag(37, writer::DefineEditText(4, field));

    writer::Tags::Place place(1);
    place.Id(3).Name("clip").Matrix(QTransform::fromTranslate(10 * T, 10 * T));
    if (kind % 4 == 1) place.Events({{0xFF, code}});
    m.PlaceObject2(place);
    m.PlaceObject2(writer::Tags::Place(2).Id(4));
    if (kind % 4 == 0) m.DoAction(code);
    if (kind % 4 == 2) {
        m.DoInitAction(3, code);
        m.DoAction(DefineFunction("f", {"a"}, code) + PushInt(1) + PushInt(1) + PushString("f") + Op(0x3D) +
                   End());
    }
    m.ShowFrame();
    m.ShowFrame();
    m.FrameLabel("sub");
    if (kind % 4 == 0) m.DoAction(code);
    m.ShowFrame();
    return m.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const SwfLimits limits = FuzzLimits();
    SwfMovieResult result = ReadSwf(Movie(data[0], tolvanix::fuzz::Bytes(data + 1, size - 1)), limits);
    auto* movie = std::get_if<std::shared_ptr<const SwfMovie>>(&result);
    FUZZ_CHECK(movie != nullptr);
    Stage stage(*movie);
    const int frames = stage.FrameCount();
    const auto check = [&] {
        FUZZ_CHECK(stage.CurrentFrame() >= 0 && stage.CurrentFrame() < frames);
        FUZZ_CHECK(stage.LiveClips() <= limits.maxInstances);
    };
    check();
    for (int i = 0; i < 3; ++i) {
        stage.Advance();
        check();
    }
    stage.Input().PointerMove(QPointF(400, 300), false);
    stage.Input().PointerDown(QPointF(400, 300));
    stage.Input().PointerUp(QPointF(420, 310));
    stage.Input().KeyDown('a');
    stage.Input().KeyUp();
    check();
    stage.GotoFrame(0);
    stage.Advance();
    check();
    for (const auto& [depth, object] : stage.Root().displayList) {
        if (object.field) FUZZ_CHECK(object.field->Text().size() <= limits.maxFieldChars);
    }
    QImage picture(64, 48, QImage::Format_RGB32);
    Renderer(stage).Draw(picture);
    return 0;
}
