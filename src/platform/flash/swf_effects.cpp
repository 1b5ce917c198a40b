// The renderer's layers for filters and blend modes: an object's extent, its
// layer, its filters and its blending onto what lies below.
#include <algorithm>

#include "platform/flash/swf_render.h"

namespace tolvanix::platform::swf {

namespace {

// Layers for effects that one frame may make.
constexpr int kMaxEffectLayers = 64;
// The part of an object beyond the painted picture that still goes into its
// layer, for the filters that spread it in: frame pixels either way.
constexpr int kMaxUnseen = 256;

// Filter margins add up, because each filter spreads what the one before it produced.
QMargins Total(const FilterList& filters, double scale) {
    QMargins m;
    for (const Filter& f : filters) m += FilterMargins(f, scale);
    return m;
}

}  // namespace

// Resets the work budget to the movie's limit, so a bounds query on its own never depends on what
// drawing has spent.
QRectF Renderer::ObjectBounds(const PlacedObject& o, const QTransform& t) {
    work_ = stage_.Movie().Limits().maxFrameWork;
    return Bounds(o, t, 0);
}

// Empty for no character, nesting past the limit, or an exhausted budget. Each call costs one
// unit, so deep or wide trees stop growing the result instead of running on.
QRectF Renderer::Bounds(const PlacedObject& o, const QTransform& t, int depth) {
    if (!o.character || depth > stage_.Movie().Limits().maxNesting || --work_ < 0) return {};
    QRectF r;
    switch (o.character->Kind()) {
        case CharacterKind::Shape:
            r = t.mapRect(static_cast<const ShapeCharacter&>(*o.character).outline.bounds);
            break;
        case CharacterKind::Morph:
            // A negative ratio is treated as 0, the start shape.
            r = t.mapRect(stage_.Morphs()
                              .Get(std::static_pointer_cast<const MorphShapeCharacter>(o.character),
                                   std::max(o.ratio, 0))
                              .bounds);
            break;
        case CharacterKind::Text: {
            const auto& text = static_cast<const TextCharacter&>(*o.character);
            QRectF local;
            for (const TextRun& run : text.runs) {
                const auto font = stage_.Find(run.fontId);
                if (!font || font->Kind() != CharacterKind::Font) continue;
                const auto& f = static_cast<const FontCharacter&>(*font);
                // Embedded glyphs use their outline boxes scaled to the run's height.
                const double scale = run.height / f.emSquare;
                for (const TextGlyph& g : run.glyphs) {
                    if (f.outlines && g.index < f.glyphs.size()) {
                        const QRectF box = f.glyphs[g.index].boundingRect();
                        local |= QRectF(g.x + box.x() * scale, run.y + box.y() * scale, box.width() * scale,
                                        box.height() * scale);
                    } else if (!f.outlines && g.index < f.codes.size()) {
                        // Without outlines, each glyph gets a box one em wide, from an em above
                        // the baseline to a quarter em below it.
                        local |= QRectF(g.x, run.y - run.height, run.height, run.height * 1.25);
                    }
                }
            }
            r = (text.matrix * t).mapRect(local);
            break;
        }
        case CharacterKind::EditText:
            if (o.field) {
                const TextField& field = *o.field;
                const auto font =
                    field.Definition().fontId != 0 ? stage_.Find(field.Definition().fontId) : nullptr;
                // Uses the laid-out bounds, so auto-size growth counts.
                const TwipsRect& b = o.field->Layout(font).bounds;
                r = t.mapRect(
                    QRectF(b.xMin, b.yMin, static_cast<double>(b.Width()), static_cast<double>(b.Height())));
            }
            break;
        case CharacterKind::Sprite:
        case CharacterKind::Button:
            if (o.clip) {
                for (const auto& [childDepth, child] : o.clip->displayList) {
                    QRectF box = Bounds(child, child.matrix * t, depth + 1);
                    // A child with filters is rounded out to pixels and grown by its filters'
                    // spread before joining the union.
                    if (child.effects && !box.isEmpty())
                        box = box.toAlignedRect().marginsAdded(Total(child.effects->filters, stageScale_));
                    r |= box;
                }
            }
            break;
        case CharacterKind::Video: {
            const auto& v = static_cast<const VideoCharacter&>(*o.character);
            // Video spans its stream's size in pixels, in twips.
            r = t.mapRect(QRectF(0, 0, v.stream->width * kTwipsPerPixel, v.stream->height * kTwipsPerPixel));
            break;
        }
        default:
            break;
    }
    return r;
}

// True when the object is handled here, drawn or shown as nothing. False tells the caller to draw
// it plainly, which happens with no effects, too many layers, a non-image device or too little
// filter work left.
bool Renderer::DrawWithEffects(QPainter& p, const PlacedObject& o, const QTransform& t,
                               const ColorTransform& c) {
    const DisplayEffects& effects = *o.effects;
    if (!effects.Any()) return false;
    // Alpha and erase change the alpha of a layer below; without one there
    // is nothing they can change, and the object itself does not show.
    if (NeedsLayerParent(effects.blend) && layerParents_ == 0) return true;
    if (effectLayers_ >= kMaxEffectLayers) return false;
    QPaintDevice* device = p.device();
    if (device == nullptr || device->devType() != QInternal::Image) return false;
    // What is painted of the picture, in its pixels.
    QRect visible(0, 0, device->width(), device->height());
    p.save();
    p.resetTransform();
    if (p.hasClipping()) visible &= p.clipBoundingRect().toAlignedRect();
    p.restore();
    const QRectF bounds = Bounds(o, t, 0);
    // Nothing would show, so the object counts as drawn.
    if (bounds.isEmpty() || visible.isEmpty()) return true;
    const QMargins margins = Total(effects.filters, stageScale_);
    const QMargins unseen(std::min(margins.left(), kMaxUnseen), std::min(margins.top(), kMaxUnseen),
                          std::min(margins.right(), kMaxUnseen), std::min(margins.bottom(), kMaxUnseen));
    // Each filter's spread is kept in full around the object, but off-screen content is limited to
    // 256 pixels per side. A left margin of 300 reaches only 256 beyond the visible left edge.
    const QRect area = bounds.toAlignedRect().marginsAdded(margins).intersected(visible.marginsAdded(unseen));
    if (area.isEmpty()) return true;
    // Made, then blended: twice its pixels, and what its filters cost.
    std::int64_t cost = 2 * std::int64_t{area.width()} * area.height();
    for (const Filter& f : effects.filters) cost += FilterCost(f, area.size(), stageScale_);
    // Over budget, the object is drawn without its effects rather than skipped.
    if (cost > filterWork_) return false;
    filterWork_ -= cost;
    ++effectLayers_;
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(p.renderHints());
        ++layerParents_;
        // Shifting by the area's corner puts that corner at the layer's origin. The count raised
        // around this lets nested alpha and erase blends find this layer.
        DrawContent(lp, o, t * QTransform::fromTranslate(-area.x(), -area.y()), c, false);
        --layerParents_;
    }
    // Filters apply in list order, then the layer is blended back at its place.
    for (const Filter& f : effects.filters) ApplyFilter(layer, f, stageScale_);
    BlendLayer(p, layer, area.topLeft(), effects.blend);
    return true;
}

}  // namespace tolvanix::platform::swf
