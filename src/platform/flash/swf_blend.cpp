/*
 * Composites an object's separately drawn layer onto the painter's picture. Modes the painter has
 * map to a composition mode. Subtract, invert, alpha and erase are computed per pixel by
 * BlendPixel on a copy of the region below, which is then written back. Every path is bracketed by
 * save and restore, so the painter's transform and composition mode come back unchanged.
 */
#include "platform/flash/swf_blend.h"

#include <algorithm>

namespace tolvanix::platform::swf {

namespace {

std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) {
    // This is a * b / 255 rounded, without a division. Example: 128 and 255 give t 32768, then
    // (32768 + 128) >> 8 = 128. 255 and 255 give 255.
    const std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// The modes the painter has, with the same meaning.
bool PainterMode(BlendMode mode, QPainter::CompositionMode* out) {
    // Returning false sends a mode to the per-pixel path. Layer draws as plain source-over, like
    // Normal.
    switch (mode) {
        case BlendMode::Normal:
        case BlendMode::Layer:
            *out = QPainter::CompositionMode_SourceOver;
            return true;
        case BlendMode::Multiply:
            *out = QPainter::CompositionMode_Multiply;
            return true;
        case BlendMode::Screen:
            *out = QPainter::CompositionMode_Screen;
            return true;
        case BlendMode::Lighten:
            *out = QPainter::CompositionMode_Lighten;
            return true;
        case BlendMode::Darken:
            *out = QPainter::CompositionMode_Darken;
            return true;
        case BlendMode::Difference:
            *out = QPainter::CompositionMode_Difference;
            return true;
        case BlendMode::Add:
            *out = QPainter::CompositionMode_Plus;
            return true;
        case BlendMode::Overlay:
            *out = QPainter::CompositionMode_Overlay;
            return true;
        case BlendMode::HardLight:
            *out = QPainter::CompositionMode_HardLight;
            return true;
        default:
            return false;
    }
}

// One pixel of the modes the painter lacks; both premultiplied.
QRgb BlendPixel(QRgb s, QRgb d, BlendMode mode) {
    const std::uint32_t sa = qAlpha(s), da = qAlpha(d);
    const std::uint32_t sc[3] = {static_cast<std::uint32_t>(qRed(s)), static_cast<std::uint32_t>(qGreen(s)),
                                 static_cast<std::uint32_t>(qBlue(s))};
    const std::uint32_t dc[3] = {static_cast<std::uint32_t>(qRed(d)), static_cast<std::uint32_t>(qGreen(d)),
                                 static_cast<std::uint32_t>(qBlue(d))};
    std::uint32_t out[3];
    // The alpha below is the default result. Each computed mode sets its own alpha.
    std::uint32_t a = da;
    switch (mode) {
        case BlendMode::Subtract:
            // Example: below 200 and object 50 give 150; object 220 gives 0, never a wrapped
            // value.
            for (int i = 0; i < 3; ++i) out[i] = dc[i] > sc[i] ? dc[i] - sc[i] : 0;
            a = sa + Mul255(da, 255 - sa);
            break;
        case BlendMode::Invert:
            // Below turned to its opposite as far as the object covers it.
            for (int i = 0; i < 3; ++i)
                out[i] =
                    Mul255(sc[i], 255 - da) + Mul255(dc[i], 255 - sa) + Mul255(sa, da - std::min(dc[i], da));
            a = sa + Mul255(da, 255 - sa);
            break;
        case BlendMode::Alpha:
            // What lies below keeps the object's alpha where the object is.
            if (sa == 0) return d;
            for (int i = 0; i < 3; ++i) out[i] = Mul255(dc[i], sa);
            a = Mul255(da, sa);
            break;
        case BlendMode::Erase:
            // An opaque object (sa 255) clears below to 0; a half-clear one halves it.
            for (int i = 0; i < 3; ++i) out[i] = Mul255(dc[i], 255 - sa);
            a = Mul255(da, 255 - sa);
            break;
        default:
            return d;
    }
    // Channels are clamped to the alpha so the result stays valid premultiplied colour.
    a = std::min<std::uint32_t>(a, 255);
    return qRgba(static_cast<int>(std::min(out[0], a)), static_cast<int>(std::min(out[1], a)),
                 static_cast<int>(std::min(out[2], a)), static_cast<int>(a));
}

}  // namespace

BlendMode BlendModeOf(std::uint8_t code) {
    // Codes 2 to 14 map to code - 1 (2 is Layer, 14 is HardLight). Codes 0, 1 and above 14 are
    // Normal.
    if (code < 2 || code > 14) return BlendMode::Normal;
    return static_cast<BlendMode>(code - 1);
}

void BlendLayer(QPainter& p, const QImage& layer, QPoint at, BlendMode mode) {
    p.save();
    // The transform is dropped because `at` is in device pixels.
    p.resetTransform();
    QPainter::CompositionMode painterMode;
    if (PainterMode(mode, &painterMode)) {
        p.setCompositionMode(painterMode);
        p.drawImage(at, layer);
        p.restore();
        return;
    }
    QPaintDevice* device = p.device();
    // The per-pixel modes read pixels straight from the device, so on anything but a QImage they
    // draw nothing.
    if (device == nullptr || device->devType() != QInternal::Image) {
        p.restore();
        return;
    }
    // What lies below, blended here and put back in its place.
    const auto* target = static_cast<const QImage*>(device);
    // Example: at (-10, 5), a 30x20 layer and a 100x100 target give area x 0 to 19 and y 5 to 24,
    // so `from` is 10 and layer columns 10 to 29 are used.
    const QRect area = QRect(at, layer.size()).intersected(target->rect());
    if (area.isEmpty()) {
        p.restore();
        return;
    }
    // Below is copied and made premultiplied, the format BlendPixel expects for both of its
    // pixels.
    QImage below = target->copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < area.height(); ++y) {
        auto* d = reinterpret_cast<QRgb*>(below.scanLine(y));
        const auto* s = reinterpret_cast<const QRgb*>(layer.constScanLine(y + area.y() - at.y()));
        const int from = area.x() - at.x();
        for (int x = 0; x < area.width(); ++x) d[x] = BlendPixel(s[from + x], d[x], mode);
    }
    // Source writes the blended pixels as they are; another source-over would blend them a second
    // time.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(area.topLeft(), below);
    p.restore();
}

}  // namespace tolvanix::platform::swf
