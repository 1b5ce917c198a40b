#include "platform/forms/caption_fit.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

#include <cmath>
#include <memory>

#include "platform/forms/controls.h"

namespace tolvanix::platform::forms {

namespace {

// Pixels a widget draws on nothing, at a size.
QImage DrawnAt(QWidget& probe, const QSize& size) {
    probe.resize(size);
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    probe.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The pixels that the caption changes: all a label draws, what a check box
// draws beside its box (whose size follows the control's height).
int CaptionInkAt(QWidget& probe, const QSize& size, bool alone) {
    const QImage with = DrawnAt(probe, size);
    QImage without;
    if (!alone) {
        const QString text = probe.property("text").toString();
        probe.setProperty("text", QString());
        without = DrawnAt(probe, size);
        probe.setProperty("text", text);
    }
    int ink = 0;
    for (int y = 0; y < with.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(with.constScanLine(y));
        const auto* bare = alone ? nullptr : reinterpret_cast<const QRgb*>(without.constScanLine(y));
        for (int x = 0; x < with.width(); ++x)
            if (alone ? qAlpha(line[x]) != 0 : line[x] != bare[x]) ++ink;
    }
    return ink;
}

// Drawn 40 pixels larger each way (the same alignment, so the same glyphs)
// it shows no more: nothing of it was cut. A caption that draws nothing
// (a face without the glyph at that size) is not shown either.
bool WholeIn(QWidget& probe, const QSize& size, bool wraps, bool alone) {
    const int ink = CaptionInkAt(probe, size, alone);
    return ink > 0 && ink == CaptionInkAt(probe, size + QSize(wraps ? 0 : 40, 40), alone);
}

// A probe of the control's own kind with its caption and font, drawn the
// way the control draws it, apart from the control (which keeps its size).
bool LabelWhole(const QLabel& label, const QFont& font, const QString& text) {
    QLabel probe;
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.setTextFormat(Qt::PlainText);
    probe.setFont(font);
    probe.setText(text);
    probe.setAlignment(label.alignment());
    probe.setWordWrap(label.wordWrap());
    probe.setContentsMargins(label.contentsMargins());
    return WholeIn(probe, label.size(), label.wordWrap(), true);
}

template <class Box>
bool BoxWhole(const Box& box, const QFont& font, const QString& text) {
    Box probe;
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.setStyle(box.style());
    probe.setFont(font);
    probe.setText(text);
    return WholeIn(probe, box.size(), false, false);
}

bool ButtonWhole(const QPushButton& button, const QFont& font, const QString& text) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = QRect(QPoint(0, 0), button.size());
    option.fontMetrics = QFontMetrics(font);
    const QRect contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const QRect need = QFontMetrics(font).boundingRect(contents, Qt::AlignCenter | Qt::TextWordWrap, text);
    return need.width() <= contents.width() && need.height() <= contents.height();
}

// The caption as the control shows it: a label without its access keys.
QString ShownCaption(Control& control, const QString& sample) {
    if (!sample.isEmpty()) return sample;
    QWidget* w = control.widget();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    return {};
}

bool WholeWith(Control& control, const QFont& font, const QString& text) {
    QWidget* w = control.widget();
    if (w == nullptr || text.isEmpty()) return true;
    if (auto* l = qobject_cast<QLabel*>(w)) return LabelWhole(*l, font, text);
    if (auto* b = qobject_cast<QCheckBox*>(w)) return BoxWhole(*b, font, text);
    if (auto* b = qobject_cast<QRadioButton*>(w)) return BoxWhole(*b, font, text);
    if (auto* b = qobject_cast<QPushButton*>(w)) return ButtonWhole(*b, font, text);
    return true;
}

}  // namespace

bool CaptionShowsWhole(Control& control, const QString& sample) {
    if (control.widget() == nullptr) return true;
    return WholeWith(control, control.widget()->font(), ShownCaption(control, sample));
}

float FitCaptionFont(Control& control, float points, const QString& sample) {
    control.SetFontSize(points);
    const QString text = ShownCaption(control, sample);
    // A pixel smaller each step, down to a size that still reads.
    constexpr float kPixelPoints = 0.75f;
    constexpr float kSmallest = 5.25f;
    for (float size = points; size >= kSmallest; size -= kPixelPoints) {
        const QFont font = FormsFont(control.FontName(), size, control.FontBold());
        if (WholeWith(control, font, text)) {
            control.SetFontSize(size);
            return size;
        }
    }
    control.SetFontSize(kSmallest);
    return kSmallest;
}

}  // namespace tolvanix::platform::forms
