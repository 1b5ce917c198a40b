// Blend modes of placed objects: how an object's picture, drawn on a layer
// of its own, goes onto what lies below it.
//
// Pictures are premultiplied ARGB32. Alpha and erase change the alpha of
// what lies below, so they act only within a parent drawn on a layer of its
// own (the nearest such parent); without one they leave the frame as it was.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>

#include <cstdint>

namespace tolvanix::platform::swf {

enum class BlendMode : std::uint8_t {
    Normal,
    Layer,
    Multiply,
    Screen,
    Lighten,
    Darken,
    Difference,
    Add,
    Subtract,
    Invert,
    Alpha,
    Erase,
    Overlay,
    HardLight,
};

// The mode of a PlaceObject3 or button record byte; an unknown one is normal.
BlendMode BlendModeOf(std::uint8_t code);

// True for the modes that change what lies below beyond drawing over it.
inline bool NeedsLayerParent(BlendMode mode) {
    return mode == BlendMode::Alpha || mode == BlendMode::Erase;
}

// Puts layer onto the painter's picture with its top left corner at the
// device pixel `at`, within the painter's clip. The painter paints a
// QImage; its transform is left as it was.
void BlendLayer(QPainter& p, const QImage& layer, QPoint at, BlendMode mode);

}  // namespace tolvanix::platform::swf
