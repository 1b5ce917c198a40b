/*
 * Draws the program's icons in code: DrawIcon paints a fruit with a leaf on a transparent square
 * scaled from a 32-unit grid, and adds a white play triangle for kIconVideo. AppIcon puts the 16,
 * 32 and 48 pixel drawings into one icon, and AppPicture wraps the 32 pixel drawing as a picture.
 * Both return an empty value for any number other than kIconMain or kIconVideo.
 */
#include "mainwindow/app_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tolvanix {

namespace {

// A pomelo: a round fruit with a leaf; the video icon adds a play mark.
QImage DrawIcon(int id, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // s maps the 32-unit design grid to pixels: at size 16, s is 0.5, so the fruit spans 1.5 to
    // 14.5 across.
    const qreal s = size / 32.0;
    p.setPen(QPen(QColor(120, 140, 20), 1.5 * s));
    p.setBrush(QColor(206, 224, 70));
    p.drawEllipse(QRectF(3 * s, 6 * s, 26 * s, 24 * s));
    QPainterPath leaf;
    leaf.moveTo(16 * s, 7 * s);
    leaf.cubicTo(18 * s, 1 * s, 25 * s, 1 * s, 27 * s, 3 * s);
    leaf.cubicTo(24 * s, 7 * s, 19 * s, 8 * s, 16 * s, 7 * s);
    p.setBrush(QColor(40, 150, 60));
    p.setPen(Qt::NoPen);
    p.drawPath(leaf);
    if (id == kIconVideo) {
        QPolygonF play;
        play << QPointF(13 * s, 12 * s) << QPointF(13 * s, 24 * s) << QPointF(22 * s, 18 * s);
        p.setBrush(QColor(255, 255, 255));
        p.drawPolygon(play);
    }
    return image;
}

}  // namespace

QIcon AppIcon(int id) {
    if (id != kIconMain && id != kIconVideo) return {};
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(DrawIcon(id, size)));
    return icon;
}

platform::forms::Picture AppPicture(int id) {
    if (id != kIconMain && id != kIconVideo) return {};
    return platform::forms::Picture(DrawIcon(id, 32), QStringLiteral("ico"));
}

}  // namespace tolvanix
