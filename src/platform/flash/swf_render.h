// Drawing a frame: the stage scaled to the picture with its whole area shown
// and its aspect kept, centred on black, antialiased. Masks (clip depths)
// draw the objects they cover into a layer that the mask's shape cuts out.
//
// The drawing work of one frame is bounded by SwfLimits::maxFrameWork (edges,
// glyphs and objects): what is left when it runs out is not drawn.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QTransform>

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

  private:
    void DrawList(QPainter& p, const Clip& clip, const QTransform& t, const ColorTransform& c, bool mask);
    void DrawObject(QPainter& p, const PlacedObject& o, const QTransform& t, const ColorTransform& c,
                    bool mask);
    void DrawShape(QPainter& p, const ShapeCharacter& s, const QTransform& t, const ColorTransform& c,
                   bool mask);
    void DrawText(QPainter& p, const TextCharacter& text, const QTransform& t, const ColorTransform& c,
                  bool mask);
    void DrawVideo(QPainter& p, const VideoCharacter& v, int ratio, const QTransform& t,
                   const ColorTransform& c);
    void Fill(QPainter& p, const QPainterPath& path, const FillStyle& f, const QTransform& t,
              const ColorTransform& c);
    QBrush GradientBrush(const FillStyle& f, const ColorTransform& c) const;
    QImage BitmapFor(std::uint16_t id, const ColorTransform& c, double* opacity);

    Stage& stage_;
    QSize size_;
    std::int64_t work_ = 0;
    int layers_ = 0;
};

}  // namespace tolvanix::platform::swf
