// What scripts do to the stage: sprite instances found by name, their
// properties, their timelines, duplicates, and the text fields bound to
// variables.
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "platform/flash/swf_actions.h"
#include "platform/flash/swf_render.h"
#include "platform/flash/swf_stage.h"
#include "platform/flash/swf_tags.h"
#include "platform/text/ansi.h"

namespace tolvanix::platform::swf {

namespace {

// Scripts count depths of duplicated sprites from here on the display list.
constexpr int kDuplicateDepths = 16384;

// Gives the length of one matrix row, which is the scale along that axis. For example, a row (0.6,
// 0.8) has length 1, so it reads as 100% whatever the rotation.
double Length(double x, double y) {
    return std::hypot(x, y);
}

}  // namespace

// Scripts see the stage through this class, and every call reads or changes the stage's clips
// directly. The clock starts when the host is made, so Milliseconds counts from then.
class Stage::Host : public ScriptHost {
  public:
    explicit Host(Stage& stage) : stage_(stage) { clock_.start(); }

    int Version() const override { return stage_.movie_->Version(); }
    const SwfLimits& Limits() const override { return stage_.movie_->Limits(); }
    const std::shared_ptr<ScriptBudget>& Budget() override { return stage_.scriptBytes_; }
    std::shared_ptr<Clip> Root() override { return stage_.root_; }
    std::shared_ptr<Clip> Parent(const Clip& clip) override { return clip.parent.lock(); }

    std::shared_ptr<Clip> Child(const Clip& clip, const QByteArray& name) override {
        // From version 7, instance names match with case; before that, case is ignored. Only
        // children with a timeline match, so buttons are never found. When two sprites share a
        // name, the one at the lowest depth wins.
        const Qt::CaseSensitivity cs = Version() >= 7 ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (const auto& [depth, obj] : clip.displayList) {
            if (obj.clip && obj.clip->timeline && obj.clip->name.compare(name, cs) == 0) return obj.clip;
        }
        return nullptr;
    }

    std::size_t ObjectCount(const Clip& clip) override { return clip.displayList.size(); }
    QByteArray Name(const Clip& clip) override { return clip.name; }
    ScriptVariables* Variables(const Clip& clip) override { return clip.variables.get(); }

    ScriptVariables& VariablesOf(Clip& clip) override {
        // A clip's variables are created the first time a script needs them, and they draw on the
        // stage's shared script budget.
        if (!clip.variables) clip.variables = std::make_unique<ScriptVariables>(stage_.scriptBytes_);
        return *clip.variables;
    }

    // A button's clip has no timeline, so it reports 0 frames.
    int FrameCount(const Clip& clip) override { return clip.timeline ? clip.timeline->FrameCount() : 0; }
    int CurrentFrame(const Clip& clip) override { return clip.frame; }

    int FindLabel(const Clip& clip, QByteArrayView label) override {
        return clip.timeline ? clip.timeline->FindLabel(label) : -1;
    }

    void SetPlaying(const std::shared_ptr<Clip>& clip, bool playing) override {
        // The root goes through Stage::SetPlaying so the main timeline's sound follows it. Any
        // other clip only has its flag set.
        if (clip == stage_.root_)
            stage_.SetPlaying(playing);
        else
            clip->playing = playing;
    }

    void Goto(const std::shared_ptr<Clip>& clip, int frame) override {
        // A frame out of range, or a clip without a timeline, is ignored rather than clamped.
        if (!clip->timeline || frame < 0 || frame >= clip->timeline->FrameCount()) return;
        stage_.GotoClip(clip, frame);
    }

    ScriptValue Property(const std::shared_ptr<Clip>& clip, int property) override {
        // With no placed object (the main timeline, or a clip off its parent's list), the identity
        // matrix is used. So x and y read 0, the scales read 100 and rotation reads 0.
        const PlacedObject* obj = Placed(*clip);
        const QTransform m = obj ? obj->matrix : QTransform();
        const auto number = [](double n) { return ScriptValue::Number(n); };
        switch (property) {
            case kPropX:
                // Matrices hold twips, so dividing by kTwipsPerPixel gives pixels.
                return number(m.dx() / kTwipsPerPixel);
            case kPropY:
                return number(m.dy() / kTwipsPerPixel);
            case kPropXScale:
                return number(Length(m.m11(), m.m12()) * 100);
            case kPropYScale:
                return number(Length(m.m21(), m.m22()) * 100);
            case kPropCurrentFrame:
                // Frames are counted from 0 here but from 1 for scripts, so internal frame 0 reads
                // as 1.
                return number(clip->frame + 1);
            case kPropTotalFrames:
            case kPropFramesLoaded:  // the whole movie is there
                // A clip without a timeline reports 1 frame for both properties.
                return number(clip->timeline ? clip->timeline->FrameCount() : 1);
            case kPropAlpha:
                // The alpha multiplier is shown as a percent: 0.5 reads as 50, and an unplaced
                // clip reads 100.
                return number(obj ? obj->colorTransform.mult[3] * 100.0 : 100.0);
            case kPropVisible:
                return ScriptValue::Bool(!obj || obj->visible);
            case kPropWidth:
            case kPropHeight: {
                // Box measures the object's bounds under m in its parent's twips, or an empty
                // rectangle when the clip is not placed.
                const QRectF box = Box(*clip, m);
                return number((property == kPropWidth ? box.width() : box.height()) / kTwipsPerPixel);
            }
            case kPropRotation:
                // The angle comes from the first matrix row. For example, a=0 and b=1 give 90
                // degrees.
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
                // The last pointer position, in stage twips, is mapped into the clip's own space
                // through the inverse of its chain of placements. The result is then rounded to
                // whole pixels.
                const QPointF at = Inside(clip).inverted().map(stage_.lastPointer_);
                return number(std::round((property == kPropXMouse ? at.x() : at.y()) / kTwipsPerPixel));
            }
            default:
                return {};
        }
    }

    void SetProperty(const std::shared_ptr<Clip>& clip, int property, const ScriptValue& value) override {
        if (property == kPropName) {
            // The name can be set even on the main timeline, because this needs no placed object.
            clip->name = ScriptString(*this, value);
            return;
        }
        PlacedObject* obj = Placed(*clip);
        if (obj == nullptr) return;  // the main timeline stays where it is
        double v = PropertyNumber(value);
        if (property == kPropVisible) {
            // A string counts as true only when it converts to a nonzero number, so NaN is false.
            // Other kinds test the value's number field.
            obj->visible =
                value.kind == ScriptValue::Kind::String ? v != 0 && !std::isnan(v) : value.number != 0;
            return;
        }
        // A non-finite value leaves the object as it was. Other values are clamped to ±1e7 before
        // they reach the matrix.
        if (!std::isfinite(v)) return;
        v = std::clamp(v, -1e7, 1e7);
        QTransform& m = obj->matrix;
        // The matrix is split into its two rows and its translation. The row lengths xs and ys are
        // the current scales.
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
                    // A wanted size in pixels becomes a scale relative to the current one. If the
                    // box is now W twips wide at scale xs, the new scale is xs·v·kTwipsPerPixel/W,
                    // so asking for twice the pixels doubles the scale. A negative size counts as
                    // 0, and an empty box leaves the matrix unchanged.
                    scale = (across ? xs : ys) * std::max(0.0, v) * kTwipsPerPixel / now;
                }
                const double old = across ? xs : ys;
                // The row's angle is kept so that a row scaled to 0 can be rebuilt. The across row
                // becomes scale·(cos, sin) and the down row becomes scale·(−sin, cos). With old at
                // 0 the angle is 0, so the row becomes (scale, 0) or (0, scale).
                const double angle = across ? std::atan2(b, a) : std::atan2(-c, d);
                if (across) {
                    // Scaling the row by scale/old keeps its direction and any skew. For example,
                    // a=0.6 and b=0.8 with scale 2 become 1.2 and 1.6.
                    a = old > 0 ? a * scale / old : scale * std::cos(angle);
                    b = old > 0 ? b * scale / old : scale * std::sin(angle);
                } else {
                    c = old > 0 ? c * scale / old : -scale * std::sin(angle);
                    d = old > 0 ? d * scale / old : scale * std::cos(angle);
                }
                break;
            }
            case kPropRotation: {
                const double r = v * std::numbers::pi / 180;
                // Both rows are rebuilt from the current scales at the new angle. Any skew or
                // mirroring in the old matrix is therefore not kept.
                a = xs * std::cos(r);
                b = xs * std::sin(r);
                c = -ys * std::sin(r);
                d = ys * std::cos(r);
                break;
            }
            case kPropAlpha:
                // A percent becomes the multiplier: 50 becomes 0.5.
                obj->colorTransform.mult[3] = static_cast<float>(v / 100);
                break;
            default:
                return;  // read only
        }
        // The matrix is written back even for alpha, when its values are unchanged. Marking the
        // object scripted stops later timeline placements from moving it.
        m.setMatrix(a, b, 0, c, d, 0, x, y, 1);
        obj->scripted = true;
    }

    void Duplicate(const std::shared_ptr<Clip>& clip, const QByteArray& name, int depth) override {
        const auto parent = clip->parent.lock();
        const PlacedObject* source = Placed(*clip);
        if (!parent || source == nullptr || !source->character) return;
        // Script depths are offset by kDuplicateDepths. For example, depth 1 becomes 16385; a
        // result outside 0..65535 makes no copy.
        const int at = depth + kDuplicateDepths;
        if (at < 0 || at > 0xFFFF) return;
        const auto where = static_cast<std::uint16_t>(at);
        PlacedObject copy;
        copy.depth = where;
        copy.characterId = source->characterId;
        copy.character = source->character;
        copy.matrix = source->matrix;
        copy.colorTransform = source->colorTransform;
        copy.ratio = source->ratio;
        copy.effects = source->effects;
        copy.visible = source->visible;
        copy.duplicate = true;
        // When MakeClip returns null, nothing is placed and the object already at that depth
        // stays.
        copy.clip = stage_.MakeClip(copy.character, *parent);
        if (!copy.clip) return;
        copy.clip->parent = parent;
        copy.clip->depth = where;
        copy.clip->name = name;
        // The copy shares the source's clip event handlers, so it answers the same events. Its
        // load event is queued once it is on the list.
        copy.clip->events = clip->events;
        const std::shared_ptr<Clip> made = copy.clip;
        if (const auto old = parent->displayList.find(where); old != parent->displayList.end()) {
            // The object being replaced leaves through Dropped first, so its unload is queued
            // before it is erased.
            stage_.Dropped(old->second);
            parent->displayList.erase(old);
        }
        parent->displayList[where] = std::move(copy);
        stage_.QueueEvents(made, kEventLoad);
    }

    void Remove(const std::shared_ptr<Clip>& clip) override {
        const auto parent = clip->parent.lock();
        const PlacedObject* obj = Placed(*clip);
        // Only copies made by a script can be removed. Objects placed by a timeline, and the main
        // timeline, stay.
        if (!parent || obj == nullptr || !obj->duplicate) return;
        stage_.Dropped(*obj);
        // Placed has already confirmed that this depth holds this very clip, so erasing by depth
        // removes only it.
        parent->displayList.erase(clip->depth);
    }

    void StopSounds() override {
        if (stage_.sound_) stage_.sound_->StopAllSounds();
    }

    std::vector<QByteArrayView> FrameActions(const Clip& clip, int frame) override {
        std::vector<QByteArrayView> blocks;
        if (!clip.timeline || frame < 0 || frame >= clip.timeline->FrameCount()) return blocks;
        const Timeline& t = *clip.timeline;
        // The payloads of the frame's DoAction tags are collected in tag order. The list is empty
        // when the frame is out of range.
        for (std::uint32_t i = t.FrameBegin(frame); i < t.FrameEnd(frame); ++i) {
            if (t.tags[i].code == kTagDoAction) blocks.push_back(stage_.movie_->Payload(t.tags[i]));
        }
        return blocks;
    }

    double BytesTotal() override { return static_cast<double>(stage_.movie_->Bytes().size()) + 8; }
    double Milliseconds() override { return static_cast<double>(clock_.elapsed()); }

    double Random() override {
        // xorshift64*, seeded from the clock when first asked.
        std::uint64_t& x = stage_.random_;
        // The state lives on the stage, so the sequence carries on across calls. OR-ing in 1 keeps
        // the seed nonzero, since a zero state would stay zero forever.
        if (x == 0)
            x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1;
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        // Shifting right by 11 keeps the top 53 bits of the product. Dividing by 2^53 then gives a
        // value in [0, 1).
        return static_cast<double>((x * 2685821657736338717ull) >> 11) / 9007199254740992.0;
    }

  private:
    ScriptValue Str(const QByteArray& bytes) { return ScriptValue::String(bytes, stage_.scriptBytes_); }

    // The object on its parent's list that shows the clip.
    PlacedObject* Placed(const Clip& clip) {
        const auto parent = clip.parent.lock();
        if (!parent) return nullptr;
        const auto it = parent->displayList.find(clip.depth);
        // The depth may now hold another object after a replacement. This check turns a clip that
        // was replaced into null instead of the newcomer's entry.
        if (it == parent->displayList.end() || it->second.clip.get() != &clip) return nullptr;
        return &it->second;
    }

    // The clip's extent in its parent's twips.
    QRectF Box(const Clip& clip, const QTransform& m) {
        const PlacedObject* obj = Placed(clip);
        if (obj == nullptr) return {};
        // The bounds come from a Renderer made just for this call.
        return Renderer(stage_).ObjectBounds(*obj, m);
    }

    // The clip's twips to stage twips.
    QTransform Inside(const std::shared_ptr<Clip>& clip) {
        QTransform t;
        int steps = 0;
        // Each level's matrix is applied after the one below it, so a point goes through the
        // clip's own placement first and then each parent's. The step cap ends the walk after
        // maxNesting+1 levels.
        for (std::shared_ptr<Clip> c = clip; c && steps <= Limits().maxNesting + 1;
             c = c->parent.lock(), ++steps) {
            if (const PlacedObject* obj = Placed(*c)) t = t * obj->matrix;
        }
        return t;
    }

    Stage& stage_;
    QElapsedTimer clock_;
};

std::unique_ptr<ScriptHost> Stage::MakeHost() {
    return std::make_unique<Host>(*this);
}

// Only sprites with a timeline are entered, not buttons, and recursion stops beyond maxNesting.
// Each bound field reads its variable relative to the clip that holds it.
void Stage::SyncFields(const std::shared_ptr<Clip>& clip, int nesting) {
    if (nesting > movie_->Limits().maxNesting) return;
    for (auto& [depth, obj] : clip->displayList) {
        if (obj.clip) {
            if (obj.clip->timeline) SyncFields(obj.clip, nesting + 1);
            continue;
        }
        if (!obj.field || obj.field->Definition().variableName.isEmpty()) continue;
        TextField& field = *obj.field;
        const int version = movie_->Version();
        const QString& name = field.Definition().variableName;
        // From version 6, variable names and values are UTF-8. Earlier versions use Latin-1 for
        // the name and the ANSI conversion for the text.
        const QByteArray path = version >= 6 ? name.toUtf8() : name.toLatin1();
        const ScriptValue value = ReadVariable(*host_, clip, path);
        // An undefined variable is set from the field's current text, and the field keeps that
        // text.
        if (value.kind == ScriptValue::Kind::Undefined) {
            // The variable starts as the field's text.
            const QByteArray text = version >= 6 ? field.Text().toUtf8() : ToAnsi(field.Text());
            WriteVariable(*host_, clip, path, ScriptValue::String(text, scriptBytes_));
            continue;
        }
        const QByteArray bytes = ScriptString(*host_, value);
        const QString shown = version >= 6 ? QString::fromUtf8(bytes) : FromAnsi(bytes);
        // SetText is called only when the shown text differs, so an unchanged variable leaves the
        // field alone.
        if (shown != field.Text()) field.SetText(shown);
    }
}

}  // namespace tolvanix::platform::swf
