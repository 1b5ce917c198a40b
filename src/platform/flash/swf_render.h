// Drawing a frame: the stage scaled to the picture with its whole area shown
// and its aspect kept, centred on black, antialiased. Masks (clip depths)
// draw the objects they cover into a layer that the mask's shape cuts out.
// An object with filters or a blend mode is drawn into a layer of its own,
// as large as it and the room its filters spread into, filtered there and
// then blended onto what lies below.
//
// The drawing work of one frame is bounded by SwfLimits::maxFrameWork (edges,
// glyphs and objects): what is left when it runs out is not drawn. The pixel
// work of its layers and filters is bounded by SwfLimits::maxFilterPixels:
// an object whose effects would pass what is left is drawn plain.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QTransform>

#include "platform/flash/swf_character.h"
#include "platform/flash/swf_edit_text.h"
#include "platform/flash/swf_morph.h"
#include "platform/flash/swf_stage.h"

namespace tolvanix::platform::swf {

// Stage twips to picture pixels for a picture of the given size.
QTransform StageTransform(const TwipsRect& stage, QSize size);

class Renderer {
  public:
    explicit Renderer(Stage& stage) : stage_(stage) {}
    // Draws the current frame over the whole of target (any size).
    void Draw(QImage& target);
    // A new picture of the current frame.
    QImage Render(QSize size);
    // Work left when the last Draw ended (below 0: it ran out).
    std::int64_t WorkLeft() const { return work_; }

    // The object's extent under t (its own matrix and those above it).
    QRectF ObjectBounds(const PlacedObject& o, const QTransform& t);

    // Filter and layer work left when the last Draw ended.
    std::int64_t FilterWorkLeft() const { return filterWork_; }

  private:
    void DrawList(QPainter& p, const Clip& clip, const QTransform& t, const ColorTransform& c, bool mask);
    void DrawObject(QPainter& p, const PlacedObject& o, const QTransform& t, const ColorTransform& c,
                    bool mask);
    void DrawContent(QPainter& p, const PlacedObject& o, const QTransform& t, const ColorTransform& c,
                     bool mask);
    void DrawOutline(QPainter& p, const ShapeOutline& outline, const QTransform& t, const ColorTransform& c,
                     bool mask);
    // Text in the painter's font and pen colour; drawn as outlines where
    // its glyphs would be too large for the glyph cache.
    static void DeviceText(QPainter& p, QPointF at, const QString& text);
    void DrawEditText(QPainter& p, TextField& field, const QTransform& t, const ColorTransform& c, bool mask);
    // Effects (swf_effects.cpp): false when the object is to be drawn plain.
    bool DrawWithEffects(QPainter& p, const PlacedObject& o, const QTransform& t, const ColorTransform& c);
    // The object's extent in the painter's pixels (empty when it draws nothing).
    QRectF Bounds(const PlacedObject& o, const QTransform& t, int depth);
    void DrawText(QPainter& p, const TextCharacter& text, const QTransform& t, const ColorTransform& c,
                  bool mask);
    void DrawVideo(QPainter& p, const VideoCharacter& v, int ratio, const QTransform& t,
                   const ColorTransform& c);
    void Fill(QPainter& p, const QPainterPath& path, const FillStyle& f, const QTransform& t,
              const ColorTransform& c);
    QBrush GradientBrush(const FillStyle& f, const ColorTransform& c) const;
    QImage BitmapFor(std::uint16_t id, const ColorTransform& c, double* opacity);

    Stage& stage_;
    std::int64_t work_ = 0;
    int layers_ = 0;
    std::int64_t filterWork_ = 0;
    int effectLayers_ = 0;
    // Frame pixels to one stage pixel: filters keep their look at any size.
    double stageScale_ = 1;
    // Layers of objects being drawn, around the one drawn now.
    int layerParents_ = 0;
};

}  // namespace tolvanix::platform::swf
