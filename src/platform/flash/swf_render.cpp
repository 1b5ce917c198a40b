/*
 * Paints a movie's stage into a QImage. StageTransform fits the stage rectangle into the image at
 * one scale and centres it. Draw resets the per-frame budgets, clips to the stage and walks the
 * root display list. DrawList turns clip-depth objects into masks by painting the covered objects
 * into a layer and keeping them only where the mask paints. DrawObject composes matrices and
 * colour transforms and dispatches by character kind to outlines, texts, video or nested lists.
 * Each step charges the shared work_ budget: objects, edges, glyphs and transformed bitmap pixels.
 * Once it falls below zero, the remaining drawing is skipped.
 */
#include "platform/flash/swf_render.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace tolvanix::platform::swf {

namespace {

// Layers (two pictures of the frame's size each) one frame may make for masks.
constexpr int kMaxLayers = 8;
// The gradient square of the file format: -16384..16384 twips either way.
constexpr double kGradientHalf = 16384;

// Converts to straight (non-premultiplied) ARGB so Apply sees true channel values, transforms
// every pixel, and returns premultiplied ARGB, which is what the painters here draw with.
QImage Transformed(const QImage& image, const ColorTransform& c) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb v = line[x];
            const Rgba t =
                c.Apply(Rgba{static_cast<std::uint8_t>(qRed(v)), static_cast<std::uint8_t>(qGreen(v)),
                             static_cast<std::uint8_t>(qBlue(v)), static_cast<std::uint8_t>(qAlpha(v))});
            line[x] = qRgba(t.r, t.g, t.b, t.a);
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The square root of the absolute determinant is the mean scale of both axes: scaling x by 4 and y
// by 1 gives 2.
double Scale(const QTransform& t) {
    return std::sqrt(std::abs(t.determinant()));
}

}  // namespace

QTransform StageTransform(const TwipsRect& stage, QSize size) {
    const double w = static_cast<double>(stage.Width()), h = static_cast<double>(stage.Height());
    if (w <= 0 || h <= 0 || size.isEmpty()) return QTransform(0, 0, 0, 0, 0, 0);
    const double scale = std::min(size.width() / w, size.height() / h);
    const double dx = (size.width() - w * scale) / 2 - stage.xMin * scale;
    const double dy = (size.height() - h * scale) / 2 - stage.yMin * scale;
    return QTransform(scale, 0, 0, scale, dx, dy);
}

QImage Renderer::Render(QSize size) {
    // expandedTo makes an empty size still produce a valid 1x1 image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Draw(image);
    return image;
}

void Renderer::Draw(QImage& target) {
    // Filled first so the bands outside the stage, and a frame that stops early, stay black.
    target.fill(Qt::black);
    // The budgets restart from the movie's limits on every Draw, so one heavy frame does not
    // starve the next.
    work_ = stage_.Movie().Limits().maxFrameWork;
    filterWork_ = stage_.Movie().Limits().maxFilterPixels;
    layers_ = 0;
    effectLayers_ = 0;
    layerParents_ = 0;
    const TwipsRect& stage = stage_.Movie().Stage();
    const QTransform t = StageTransform(stage, target.size());
    if (t.determinant() == 0) return;
    // t.m11 is device pixels per twip, so this is device pixels per movie pixel.
    stageScale_ = t.m11() * kTwipsPerPixel;
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The stage shows, nothing around it: the bands left and right (or above
    // and below) stay black.
    p.setClipRect(t.mapRect(QRectF(stage.xMin, stage.yMin, stage.Width(), stage.Height())));
    DrawList(p, stage_.Root(), t, ColorTransform{}, false);
}

// Walks the list in key order. An object with a clip depth masks every following entry whose key
// is at most that depth, and the two are consumed together.
void Renderer::DrawList(QPainter& p, const Clip& clip, const QTransform& t, const ColorTransform& c,
                        bool mask) {
    const auto& list = clip.displayList;
    for (auto it = list.begin(); it != list.end();) {
        const PlacedObject& o = it->second;
        if (o.clipDepth == 0) {
            DrawObject(p, o, t, c, mask);
            ++it;
            continue;
        }
        auto last = std::next(it);
        while (last != list.end() && last->first <= o.clipDepth) ++last;
        // Here the nested clip object itself is not painted; only its masked objects add coverage.
        if (mask) {
            // Inside a mask only the covered area counts.
            for (auto k = std::next(it); k != last; ++k) DrawObject(p, k->second, t, c, true);
        } else if (layers_ < kMaxLayers && work_ > 0) {
            ++layers_;
            // As large as what is painted now: the frame, or an object's layer.
            const QSize size(p.device()->width(), p.device()->height());
            // layer receives the masked objects and cut receives the mask's coverage, both in
            // device pixels of the current target.
            QImage layer(size, QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            QImage cut(size, QImage::Format_ARGB32_Premultiplied);
            cut.fill(Qt::transparent);
            {
                QPainter lp(&layer);
                lp.setRenderHints(p.renderHints());
                for (auto k = std::next(it); k != last; ++k) DrawObject(lp, k->second, t, c, false);
                QPainter mp(&cut);
                mp.setRenderHints(p.renderHints());
                // Drawn with mask set, so its fills go white and its lines are left out.
                DrawObject(mp, o, t, c, true);
                // The painter must finish before cut is read as an image.
                mp.end();
                // DestinationIn keeps layer pixels only where cut has alpha, scaled by it, so
                // antialiased mask edges stay soft.
                lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                // The objects left their own transforms on lp; cut is already in device pixels.
                lp.resetTransform();
                lp.drawImage(0, 0, cut);
            }
            p.save();
            // layer is in device pixels; save and restore give the caller back its transform,
            // while its stage clip still applies.
            p.resetTransform();
            p.drawImage(0, 0, layer);
            p.restore();
        }
        // Jumps past the masked entries so they are not drawn a second time.
        it = last;
    }
}

void Renderer::DrawObject(QPainter& p, const PlacedObject& o, const QTransform& parent,
                          const ColorTransform& pc, bool mask) {
    // The decrement comes first, so even a null or hidden object costs one unit.
    if (--work_ < 0 || !o.character || !o.visible) return;
    // The object's own matrix applies first, then its parent's.
    const QTransform t = o.matrix * parent;
    const ColorTransform c = o.colorTransform.Then(pc);
    // A mask is its shapes only; effects do not change it.
    if (!mask && o.effects && DrawWithEffects(p, o, t, c)) return;
    DrawContent(p, o, t, c, mask);
}

void Renderer::DrawContent(QPainter& p, const PlacedObject& o, const QTransform& t, const ColorTransform& c,
                           bool mask) {
    switch (o.character->Kind()) {
        case CharacterKind::Shape:
            DrawOutline(p, static_cast<const ShapeCharacter&>(*o.character).outline, t, c, mask);
            break;
        case CharacterKind::Morph:
            // Morph outlines come from the stage's cache keyed by ratio; a negative ratio is read
            // as 0.
            DrawOutline(p,
                        stage_.Morphs().Get(std::static_pointer_cast<const MorphShapeCharacter>(o.character),
                                            std::max(o.ratio, 0)),
                        t, c, mask);
            break;
        case CharacterKind::EditText:
            if (o.field) DrawEditText(p, *o.field, t, c, mask);
            break;
        case CharacterKind::Text:
            DrawText(p, static_cast<const TextCharacter&>(*o.character), t, c, mask);
            break;
        case CharacterKind::Sprite:
        case CharacterKind::Button:
            if (o.clip) DrawList(p, *o.clip, t, c, mask);
            break;
        case CharacterKind::Video:
            if (!mask) DrawVideo(p, static_cast<const VideoCharacter&>(*o.character), o.ratio, t, c);
            break;
        default:
            break;
    }
}

// The outline's edges are charged up front, and a negative budget draws none of it. Each group
// paints its fills and then its lines, so a later group's fills cover an earlier group's lines.
void Renderer::DrawOutline(QPainter& p, const ShapeOutline& outline, const QTransform& t,
                           const ColorTransform& c, bool mask) {
    work_ -= outline.edges;
    if (work_ < 0) return;
    p.setTransform(t);
    for (const StyleGroup& g : outline.groups) {
        for (std::size_t i = 0; i < g.fills.size(); ++i) {
            const QPainterPath& path = g.fillPaths[i];
            if (path.isEmpty()) continue;
            // Only coverage matters for a mask: plain white, with no colour transform or opacity.
            if (mask)
                p.fillPath(path, Qt::white);
            else
                Fill(p, path, g.fills[i], t, c);
        }
        if (mask) continue;  // lines do not add to a mask
        for (std::size_t i = 0; i < g.lines.size(); ++i) {
            const QPainterPath& path = g.linePaths[i];
            if (path.isEmpty()) continue;
            const LineStyle& l = g.lines[i];
            QPen pen;
            // Gradient line fills get a gradient pen. A bitmap line fill falls back to the colour
            // stored in its fill.
            if (l.hasFill && l.fill.kind != FillKind::Solid && l.fill.kind != FillKind::Bitmap)
                pen.setBrush(GradientBrush(l.fill, c));
            else
                pen.setColor(c.Apply(l.hasFill ? l.fill.color : l.color).ToColor());
            // Lines scale with the shape but never draw thinner than a pixel.
            if (l.width * Scale(t) < 1.0) {
                pen.setCosmetic(true);
                pen.setWidthF(1.0);
            } else {
                pen.setWidthF(l.width);
            }
            pen.setCapStyle(l.cap);
            pen.setJoinStyle(l.join);
            pen.setMiterLimit(l.miterLimit);
            p.strokePath(path, pen);
        }
    }
}

// The gradient is built in the format's fixed square, and f.matrix then maps that square into
// shape space.
QBrush Renderer::GradientBrush(const FillStyle& f, const ColorTransform& c) const {
    QGradient gradient;
    if (f.kind == FillKind::Linear) {
        gradient = QLinearGradient(-kGradientHalf, 0, kGradientHalf, 0);
    } else {
        // Qt needs the focal point strictly inside the circle.
        const double focal = std::clamp(f.focal, -0.998, 0.998) * kGradientHalf;
        gradient =
            QRadialGradient(QPointF(0, 0), kGradientHalf, QPointF(f.kind == FillKind::Focal ? focal : 0, 0));
    }
    static constexpr QGradient::Spread kSpreads[] = {QGradient::PadSpread, QGradient::ReflectSpread,
                                                     QGradient::RepeatSpread, QGradient::PadSpread};
    // Only two bits are used; the value 3 pads like 0.
    gradient.setSpread(kSpreads[f.spread & 3]);
    QGradientStops stops;
    // A ratio of 128 becomes about 0.502. The stable sort puts stops in ascending order while
    // keeping equal ratios in file order, which gives a hard colour edge.
    for (const GradientStop& s : f.stops) stops.append({s.ratio / 255.0, c.Apply(s.color).ToColor()});
    std::stable_sort(stops.begin(), stops.end(),
                     [](const QGradientStop& a, const QGradientStop& b) { return a.first < b.first; });
    gradient.setStops(stops);
    QBrush brush(gradient);
    brush.setTransform(f.matrix);
    return brush;
}

QImage Renderer::BitmapFor(std::uint16_t id, const ColorTransform& c, double* opacity) {
    const auto character = stage_.Find(id);
    if (!character || character->Kind() != CharacterKind::Bitmap) return {};
    // Opacity starts at 1; only an alpha-only transform lowers it instead of copying the picture.
    const QImage image = stage_.Bitmaps().Get(std::static_pointer_cast<const BitmapCharacter>(character));
    *opacity = 1;
    if (image.isNull() || c.IsIdentity()) return image;
    if (c.IsAlphaOnly()) {
        *opacity = std::clamp<double>(c.mult[3], 0, 1);
        return image;
    }
    // Charged per 64 pixels: a 256x256 bitmap costs 1024 units.
    work_ -= std::int64_t{image.width()} * image.height() / 64;
    return Transformed(image, c);
}

void Renderer::Fill(QPainter& p, const QPainterPath& path, const FillStyle& f, const QTransform& t,
                    const ColorTransform& c) {
    switch (f.kind) {
        case FillKind::Solid: {
            const Rgba color = c.Apply(f.color);
            // A fully transparent solid fill paints nothing.
            if (color.a != 0) p.fillPath(path, color.ToColor());
            return;
        }
        case FillKind::Linear:
        case FillKind::Radial:
        case FillKind::Focal:
            // A gradient without stops paints nothing.
            if (!f.stops.empty()) p.fillPath(path, GradientBrush(f, c));
            return;
        case FillKind::Bitmap: {
            double opacity = 1;
            const QImage image = BitmapFor(f.bitmapId, c, &opacity);
            if (image.isNull() || opacity <= 0) return;
            p.save();
            p.setOpacity(opacity);
            p.setRenderHint(QPainter::SmoothPixmapTransform, f.smooth);
            // The shape's bounds are mapped into bitmap pixels, with a half-pixel margin, to test
            // whether the shape lies inside the bitmap.
            const QRectF inImage = f.matrix.inverted().mapRect(path.boundingRect());
            const QRectF whole(-0.5, -0.5, image.width() + 1.0, image.height() + 1.0);
            // A texture brush always tiles, so a non-repeating bitmap that the shape overruns is
            // drawn once through a clip instead, leaving the rest unpainted.
            if (f.repeat || whole.contains(inImage)) {
                // Tiled, or clipped where the shape lies within the bitmap
                // anyway: a brush keeps the shape's edges antialiased.
                QBrush brush(image);
                brush.setTransform(f.matrix);
                p.fillPath(path, brush);
            } else {
                p.setClipPath(path, Qt::IntersectClip);
                // f.matrix maps bitmap pixels into shape space, and t maps that to the device.
                p.setTransform(f.matrix * t);
                p.drawImage(QPointF(0, 0), image);
            }
            p.restore();
            return;
        }
    }
}

void Renderer::DeviceText(QPainter& p, QPointF at, const QString& text) {
    // Qt keeps a picture of each glyph at the size it is drawn: one a few
    // thousand pixels high would take gigabytes.
    constexpr double kLargestCachedGlyph = 256;
    const QTransform& t = p.worldTransform();
    // For example, a 40-pixel font under a scale of 10 gives an em of 400, which is drawn as a
    // path.
    const double em = p.font().pixelSize() * std::sqrt(std::fabs(t.determinant()));
    if (em <= kLargestCachedGlyph) {
        p.drawText(at, text);
        return;
    }
    QPainterPath path;
    path.addText(at, p.font(), text);
    // Filled with the pen colour, the same colour drawText would use.
    p.fillPath(path, p.pen().color());
}

// Runs whose font id is missing or not a font are skipped. For example, a height of 240 twips on a
// 1024-unit em square scales glyphs by 0.234375.
void Renderer::DrawText(QPainter& p, const TextCharacter& text, const QTransform& t, const ColorTransform& c,
                        bool mask) {
    const QTransform base = text.matrix * t;
    for (const TextRun& run : text.runs) {
        const auto character = stage_.Find(run.fontId);
        if (!character || character->Kind() != CharacterKind::Font) continue;
        const auto& font = static_cast<const FontCharacter&>(*character);
        // A mask paints opaque white whatever the run's colour.
        const Rgba color = mask ? Rgba{255, 255, 255, 255} : c.Apply(run.color);
        if (color.a == 0) continue;
        const double scale = run.height / font.emSquare;
        if (!font.outlines) {
            // A device font: the characters its codes name, in the device face.
            p.setTransform(base);
            p.setFont(DeviceFace(static_cast<int>(std::lround(run.height)), font.bold, font.italic));
            p.setPen(color.ToColor());
            for (const TextGlyph& g : run.glyphs) {
                // Glyph indexes past the font's code table are skipped.
                if (g.index >= font.codes.size()) continue;
                if (--work_ < 0) return;
                const char32_t code = font.codes[g.index];
                DeviceText(p, QPointF(g.x, run.y), QString::fromUcs4(&code, 1));
            }
            continue;
        }
        for (const TextGlyph& g : run.glyphs) {
            if (g.index >= font.glyphs.size()) continue;  // no such glyph
            // The +1 makes an empty glyph still cost work.
            work_ -= font.glyphEdges[g.index] + 1;
            if (work_ < 0) return;
            // The glyph is scaled from em units, moved to its advance position and baseline, and
            // then placed by the text's matrix and the parent transform.
            p.setTransform(QTransform::fromScale(scale, scale) * QTransform::fromTranslate(g.x, run.y) *
                           base);
            p.fillPath(font.glyphs[g.index], color.ToColor());
        }
    }
}

void Renderer::DrawVideo(QPainter& p, const VideoCharacter& v, int ratio, const QTransform& t,
                         const ColorTransform& c) {
    // The frame shown is chosen by the placement's ratio; a null picture draws nothing.
    const QImage picture = stage_.VideoPicture(v, ratio);
    if (picture.isNull()) return;
    p.save();
    p.setTransform(t);
    if (c.IsAlphaOnly()) p.setOpacity(std::clamp<double>(c.mult[3], 0, 1));
    // The picture fills the stream's size in pixels converted to twips. Any colour transform other
    // than an alpha-only one is applied per pixel.
    p.drawImage(QRectF(0, 0, v.stream->width * kTwipsPerPixel, v.stream->height * kTwipsPerPixel),
                c.IsIdentity() || c.IsAlphaOnly() ? picture : Transformed(picture, c));
    p.restore();
}

}  // namespace tolvanix::platform::swf
