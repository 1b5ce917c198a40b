/*
 * Implements the ScriptHost interface over one Stage. Lookups read the clip tree and the movie,
 * while playing, going to a frame, duplicating and removing are passed to the stage's own methods.
 * Properties read and write the matrix, colour transform and visibility of the PlacedObject that
 * puts a clip in its parent. One ScriptBudget, sized from the movie's limits, is shared by every
 * variable table that VariablesOf creates and every string that Str makes. The clock starts at
 * construction, and the random state is seeded on the first call to Random.
 */
#include "platform/flash/swf_script_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "platform/flash/swf_button.h"
#include "platform/flash/swf_read.h"
#include "platform/flash/swf_render.h"
#include "platform/flash/swf_sound.h"
#include "platform/flash/swf_stage.h"

namespace tolvanix::platform::swf {

namespace {

// Scripts count depths of duplicated sprites from here on the display list.
constexpr int kDuplicateDepths = 16384;

// The length of a matrix row is the scale along that axis, whatever the rotation.
double Length(double x, double y) {
    return std::hypot(x, y);
}

}  // namespace

StageScripts::StageScripts(Stage& stage)
    : stage_(stage), budget_(std::make_shared<ScriptBudget>(stage.Movie().Limits().maxScriptBytes)) {
    // Started here, so Milliseconds counts from the host's creation.
    clock_.start();
}

int StageScripts::Version() const {
    return stage_.Movie().Version();
}
const SwfLimits& StageScripts::Limits() const {
    return stage_.Movie().Limits();
}
std::shared_ptr<Clip> StageScripts::Root() {
    return stage_.RootClip();
}
std::shared_ptr<Clip> StageScripts::Parent(const Clip& clip) {
    return clip.parent.lock();
}

std::shared_ptr<Clip> StageScripts::Child(const Clip& clip, const QByteArray& name) {
    // Names match ignoring case before version 7. Only children with a timeline (sprite instances)
    // are found, and the first match in the display list's iteration order wins.
    const Qt::CaseSensitivity cs = Version() >= 7 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const auto& [depth, obj] : clip.displayList) {
        if (obj.clip && obj.clip->timeline && obj.clip->name.compare(name, cs) == 0) return obj.clip;
    }
    return nullptr;
}

std::size_t StageScripts::ObjectCount(const Clip& clip) {
    return clip.displayList.size();
}
QByteArray StageScripts::Name(const Clip& clip) {
    return clip.name;
}
ScriptVariables* StageScripts::Variables(const Clip& clip) {
    return clip.variables.get();
}

ScriptVariables& StageScripts::VariablesOf(Clip& clip) {
    // The table is made on first write, so timelines that no script writes to take nothing from
    // the budget.
    if (!clip.variables) clip.variables = std::make_unique<ScriptVariables>(budget_);
    return *clip.variables;
}

int StageScripts::FrameCount(const Clip& clip) {
    return clip.timeline ? clip.timeline->FrameCount() : 0;
}
int StageScripts::CurrentFrame(const Clip& clip) {
    return clip.frame;
}

int StageScripts::FindLabel(const Clip& clip, QByteArrayView label) {
    return clip.timeline ? clip.timeline->FindLabel(label) : -1;
}

void StageScripts::SetPlaying(const std::shared_ptr<Clip>& clip, bool playing) {
    stage_.SetClipPlaying(clip, playing);
}

void StageScripts::Goto(const std::shared_ptr<Clip>& clip, int frame) {
    // A frame outside the timeline, or a clip without a timeline, is ignored rather than passed to
    // the stage.
    if (!clip->timeline || frame < 0 || frame >= clip->timeline->FrameCount()) return;
    stage_.GotoClip(clip, frame);
}

ScriptValue StageScripts::Property(const std::shared_ptr<Clip>& clip, int property) {
    // The main timeline has no placed object, so it reads as the identity matrix, alpha 100 and
    // visible.
    const PlacedObject* obj = PlacedOf(*clip);
    const QTransform m = obj ? obj->matrix : QTransform();
    const auto number = [](double n) { return ScriptValue::Number(n); };
    switch (property) {
        case kPropX:
            return number(m.dx() / kTwipsPerPixel);
        case kPropY:
            return number(m.dy() / kTwipsPerPixel);
        case kPropXScale:
            // Scale is the length of the matrix row in percent: a row of (2, 0) or (0, 2) reads
            // 200.
            return number(Length(m.m11(), m.m12()) * 100);
        case kPropYScale:
            return number(Length(m.m21(), m.m22()) * 100);
        case kPropCurrentFrame:
            // Frames are counted from 0 here and from 1 by scripts.
            return number(clip->frame + 1);
        case kPropTotalFrames:
        case kPropFramesLoaded:  // the whole movie is there
            return number(clip->timeline ? clip->timeline->FrameCount() : 1);
        case kPropAlpha:
            return number(obj ? obj->colorTransform.mult[3] * 100.0 : 100.0);
        case kPropVisible:
            return ScriptValue::Bool(!obj || obj->visible);
        case kPropWidth:
        case kPropHeight: {
            const QRectF box = Box(*clip, m);
            return number((property == kPropWidth ? box.width() : box.height()) / kTwipsPerPixel);
        }
        case kPropRotation:
            // Rotation comes from the x row alone, in degrees: a row of (0, 1) reads 90.
            return number(std::atan2(m.m12(), m.m11()) * 180 / std::numbers::pi);
        case kPropTarget:
            return Str(TargetPath(*this, clip));
        case kPropName:
            return Str(clip->name);
        case kPropDropTarget:
        case kPropUrl:
            return Str(QByteArray());
        case kPropHighQuality:
        case kPropFocusRect:
            return number(1);
        case kPropSoundBufTime:
            return number(5);
        case kPropQuality:
            return Str("HIGH");
        case kPropXMouse:
        case kPropYMouse: {
            // The pointer is mapped from stage twips into the clip's own twips through the inverse
            // of its whole chain of matrices, then rounded to whole pixels.
            const QPointF at = Inside(clip).inverted().map(stage_.Input().ScriptPointer());
            return number(std::round((property == kPropXMouse ? at.x() : at.y()) / kTwipsPerPixel));
        }
        default:
            return {};
    }
}

void StageScripts::SetProperty(const std::shared_ptr<Clip>& clip, int property, const ScriptValue& value) {
    if (property == kPropName) {
        // The name is set before the placed-object check, so the main timeline can be renamed too.
        clip->name = ScriptString(*this, value);
        return;
    }
    PlacedObject* obj = PlacedOf(*clip);
    if (obj == nullptr) return;  // the main timeline stays where it is
    double v = PropertyNumber(value);
    if (property == kPropVisible) {
        // A string is true when it spells a non-zero number. Any other kind uses its number field,
        // so undefined and null hide the object.
        obj->visible = value.kind == ScriptValue::Kind::String ? v != 0 && !std::isnan(v) : value.number != 0;
        return;
    }
    // NaN from PropertyNumber and infinities leave the property unchanged, and the clamp keeps
    // later matrix arithmetic bounded.
    if (!std::isfinite(v)) return;
    v = std::clamp(v, -1e7, 1e7);
    QTransform& m = obj->matrix;
    double a = m.m11(), b = m.m12(), c = m.m21(), d = m.m22(), x = m.dx(), y = m.dy();
    const double xs = Length(a, b), ys = Length(c, d);
    switch (property) {
        case kPropX:
            x = v * kTwipsPerPixel;
            break;
        case kPropY:
            y = v * kTwipsPerPixel;
            break;
        case kPropXScale:
        case kPropYScale:
        case kPropWidth:
        case kPropHeight: {
            const bool across = property == kPropXScale || property == kPropWidth;
            double scale = v / 100;
            if (property == kPropWidth || property == kPropHeight) {
                const QRectF box = Box(*clip, m);
                const double now = across ? box.width() : box.height();
                if (now <= 0) return;
                // Width and height scale the current axis length by the ratio of the wanted size
                // to the measured one. At xs 1, a box 100 pixels wide set to 50 gives a scale of
                // 0.5. A negative size counts as 0, and an empty box leaves the matrix alone.
                scale = (across ? xs : ys) * std::max(0.0, v) * kTwipsPerPixel / now;
            }
            const double old = across ? xs : ys;
            // A live axis is rescaled by scale/old, which keeps its direction. A collapsed axis
            // (old 0) gets an angle of 0 from atan2 of zeros, so it is rebuilt along the unrotated
            // axis.
            const double angle = across ? std::atan2(b, a) : std::atan2(-c, d);
            if (across) {
                a = old > 0 ? a * scale / old : scale * std::cos(angle);
                b = old > 0 ? b * scale / old : scale * std::sin(angle);
            } else {
                c = old > 0 ? c * scale / old : -scale * std::sin(angle);
                d = old > 0 ? d * scale / old : scale * std::cos(angle);
            }
            break;
        }
        case kPropRotation: {
            // Rotation rebuilds both rows from their current lengths, so any skew is dropped.
            const double r = v * std::numbers::pi / 180;
            a = xs * std::cos(r);
            b = xs * std::sin(r);
            c = -ys * std::sin(r);
            d = ys * std::cos(r);
            break;
        }
        case kPropAlpha:
            // Alpha is stored as a fraction: 50 stores 0.5.
            obj->colorTransform.mult[3] = static_cast<float>(v / 100);
            break;
        default:
            // Read-only properties return before the matrix is rewritten, so they never mark the
            // object as scripted.
            return;  // read only
    }
    // Alpha also reaches this line and rewrites the matrix with its unchanged values.
    m.setMatrix(a, b, 0, c, d, 0, x, y, 1);
    obj->scripted = true;
}

void StageScripts::Duplicate(const std::shared_ptr<Clip>& clip, const QByteArray& name, int depth) {
    // Script depths are offset by kDuplicateDepths, and results outside 0 to 0xFFFF are dropped,
    // so scripts may use depths from -16384 up to 49151.
    const int at = depth + kDuplicateDepths;
    if (at < 0 || at > 0xFFFF) return;
    stage_.DuplicateClip(clip, name, static_cast<std::uint16_t>(at));
}

void StageScripts::Remove(const std::shared_ptr<Clip>& clip) {
    stage_.RemoveDuplicate(clip);
}

void StageScripts::StopSounds() {
    if (ISwfSoundPlayer* sound = stage_.Sound()) sound->StopAllSounds();
}

std::vector<QByteArrayView> StageScripts::FrameActions(const Clip& clip, int frame) {
    if (!clip.timeline) return {};
    return ReadFrameActions(stage_.Movie(), *clip.timeline, frame);
}

double StageScripts::BytesTotal() {
    return static_cast<double>(stage_.Movie().Bytes().size()) + 8;
}
double StageScripts::Milliseconds() {
    return static_cast<double>(clock_.elapsed());
}

double StageScripts::Random() {
    // xorshift64*, seeded from the clock when first asked.
    std::uint64_t& x = random_;
    // A state of 0 would stay 0 under xorshift, so 0 marks an unseeded generator, and setting the
    // low bit keeps the seed from being 0.
    if (x == 0)
        x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    // The top 53 bits of the scrambled state, which a double holds exactly, become the result.
    return static_cast<double>((x * 2685821657736338717ull) >> 11) / 9007199254740992.0;
}

// The clip's extent in its parent's twips.
QRectF StageScripts::Box(const Clip& clip, const QTransform& m) {
    const PlacedObject* obj = PlacedOf(clip);
    if (obj == nullptr) return {};
    // A temporary Renderer measures the object under m, which callers pass as the clip's own
    // matrix, so the box is in the parent's twips.
    return Renderer(stage_).ObjectBounds(*obj, m);
}

// The clip's twips to stage twips.
QTransform StageScripts::Inside(const std::shared_ptr<Clip>& clip) {
    QTransform t;
    int steps = 0;
    for (std::shared_ptr<Clip> c = clip; c && steps <= Limits().maxNesting + 1;
         c = c->parent.lock(), ++steps) {
        // Qt multiplies row vectors, so t * matrix applies the inner clip's matrix first and each
        // parent's after it. The step limit stops an overlong chain.
        if (const PlacedObject* obj = PlacedOf(*c)) t = t * obj->matrix;
    }
    return t;
}

}  // namespace tolvanix::platform::swf
