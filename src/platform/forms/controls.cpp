/*
 * Implements the concrete VB-style controls (label, picture box, image, list box, text box,
 * command button, check box, option button, combo box, shape and line) over Qt widgets. Each
 * constructor hands the base Control a Bridged widget. It then points that widget's BridgeLink at
 * the new control, so the widget's events reach BeforeEvent and AfterEvent, and sets default
 * logical sizes and colors before calling ApplyColors and ApplyGeometry. Qt signals (row changes,
 * clicks, text edits, toggles) become VB events through Raise, so a throwing handler is logged and
 * the program goes on. Owner-drawn lists talk to their container through WM_DRAWITEM and
 * WM_MEASUREITEM, and single-line text boxes hold their limit in ANSI bytes through a validator.
 */
#include "platform/forms/controls.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QValidator>
#include <algorithm>

#include "platform/forms/errors.h"
#include "platform/forms/form.h"
#include "platform/text/ansi.h"
#include "platform/win/handle_table.h"
#include "platform/win/messages.h"
#include "platform/win/window_proc.h"

namespace tolvanix::platform::forms {
namespace {

// Lists and multi-line boxes get their mouse through a viewport widget:
// hand those events to the control as well.
class ViewportForwarder : public QObject {
  public:
    // The filter is made a child of the control's widget, so Qt deletes it together with that
    // widget.
    explicit ViewportForwarder(Control* owner, QObject* parent) : QObject(parent), owner_(owner) {}
    // The mouse of a list or multi-line box lands on its viewport, which the outer widget's
    // Bridged event override never sees; only press, release, double-click and move are handed to
    // BeforeEvent. Answering true swallows the event before the viewport handles it; every other
    // event, and any mouse event the control lets through, goes on to the viewport unchanged.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: {
                if (owner_->BeforeEvent(e)) return true;
                return false;
            }
            default:
                return false;
        }
    }

  private:
    // The control whose BeforeEvent gets the viewport's mouse events; set once at construction.
    Control* owner_;
};

// Drops the single ampersands that mark access keys and turns a doubled one into a literal
// ampersand: "&File" becomes "File", "A&&B" becomes "A&B", and a trailing "&" vanishes.
QString WithoutMnemonics(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            // Skipping the second ampersand here makes "&&&X" come out as "&X": the pair gives
            // "&", and the third is dropped.
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

// Maps a VB alignment to Qt's horizontal flag; only vbRightJustify and vbCenter are told apart,
// and every other value, out-of-range ones included, gives left.
Qt::Alignment AlignmentOf(std::int16_t a) {
    switch (a) {
        case vbRightJustify:
            return Qt::AlignRight;
        case vbCenter:
            return Qt::AlignHCenter;
        default:
            return Qt::AlignLeft;
    }
}

// Check boxes and option buttons lower than the style's indicator draw a
// smaller one, whole, rather than a cut one (the forms have boxes 12 pixels
// high).
class FittingIndicatorStyle : public QProxyStyle {
  public:
    // Only the four indicator metrics are capped. An indicator the style wants 13 pixels square in
    // a box 12 pixels high comes back as 12, while a metric asked without a widget, or for a
    // widget of zero height, keeps the style's value.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        switch (metric) {
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
            case PM_ExclusiveIndicatorWidth:
            case PM_ExclusiveIndicatorHeight:
                return widget != nullptr && widget->height() > 0 ? std::min(value, widget->height()) : value;
            default:
                return value;
        }
    }
};

// One style object, made on first use, is shared by every check box and option button.
QStyle* IndicatorStyle() {
    static QStyle* style = new FittingIndicatorStyle;  // lives as long as the program's widgets
    return style;
}

}  // namespace

// --- Label ----------------------------------------------------------------------------

Label::Label(Container* parent, const QString& name, std::int16_t index)
    : Control(parent, new detail::Bridged<QLabel>(), nullptr, name, index) {
    // The base constructor got a null link because the widget's BridgeLink side is reached only
    // through this cast; linking it now routes the label's events to this control.
    auto* w = static_cast<detail::Bridged<QLabel>*>(widget());
    link_ = w;
    link_->owner = this;
    // Plain text, so a caption holding "<" is shown literally and never taken as rich text.
    w->setTextFormat(Qt::PlainText);
    w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Default size in the logical values, set before the first ApplyGeometry places the widget.
    width_ = 1215;
    height_ = 255;
    ApplyColors();
    ApplyGeometry();
}

// widget() reads a QPointer, so this is null once Qt has deleted the label's widget; every label
// setter checks for that.
QLabel* Label::label() const {
    return static_cast<QLabel*>(widget());
}

// Shows the caption and, with AutoSize, takes the widget's size hint as the new size. A hint of 60
// by 14 pixels in a container scaled in pixels gives Width 60 and Height 14; other units multiply
// by the container's units per pixel. With WordWrap only the width follows the hint, and the
// height keeps its set value.
void Label::Show() {
    QLabel* l = label();
    if (l == nullptr) return;
    l->setText(useMnemonic_ ? WithoutMnemonics(caption_) : caption_);
    if (autoSize_) {
        const QSize s = l->sizeHint();
        const float u = ParentUnitsPerPixel();
        width_ = static_cast<float>(s.width()) * u;
        if (!wordWrap_) height_ = static_cast<float>(s.height()) * u;
        ApplyGeometry();
    }
}

// changed is taken before the assignment, so Change is raised only when the text really differs,
// and only after the new text is shown and sized; setting the same caption twice raises it once.
void Label::SetCaption(const QString& caption) {
    const bool changed = caption != caption_;
    caption_ = caption;
    Show();
    if (changed && onChange) Raise("Change", [&] { onChange(); });
}

// The vertical part stays top, as the constructor set it; only the horizontal part follows the
// property.
void Label::SetAlignment(std::int16_t a) {
    alignment_ = a;
    if (QLabel* l = label()) l->setAlignment(AlignmentOf(a) | Qt::AlignTop);
}

void Label::SetBackStyle(std::int16_t s) {
    backStyle_ = s;
    ApplyColors();
}

// Turning AutoSize on resizes at once through Show; turning it off keeps the current size.
void Label::SetAutoSize(bool on) {
    autoSize_ = on;
    Show();
}

// The widget's wrap is set before Show, so an AutoSize label measures its hint with wrapping
// already on.
void Label::SetWordWrap(bool on) {
    wordWrap_ = on;
    if (QLabel* l = label()) l->setWordWrap(on);
    Show();
}

// Only the displayed text changes; caption_ keeps its ampersands.
void Label::SetUseMnemonic(bool on) {
    useMnemonic_ = on;
    Show();
}

// --- PictureBox ------------------------------------------------------------------------

class PictureSurface : public detail::Bridged<QWidget> {
  public:
    // Back-pointer set by the PictureBox constructor; while it is null the surface paints nothing.
    PictureBox* box = nullptr;

  protected:
    // All painting is left to the box, which layers the picture, the drawing canvas and the
    // border.
    void paintEvent(QPaintEvent*) override {
        if (box != nullptr) box->PaintSurface(this);
    }
};

PictureBox::PictureBox(Container* parent, const QString& name, std::int16_t index)
    : Control(parent, new PictureSurface(), nullptr, name, index) {
    // The surface needs both links: box for painting, and the BridgeLink owner for events.
    auto* w = static_cast<PictureSurface*>(widget());
    w->box = this;
    link_ = w;
    link_->owner = this;
    width_ = 1215;
    height_ = 1215;
    ApplyGeometry();
}

// The picture is drawn at its own pixel size from the top-left, and the box is not resized to it;
// update only schedules the repaint.
void PictureBox::SetPicture(const Picture& p) {
    picture_ = p;
    if (widget() != nullptr) widget()->update();
}

// The drawing canvas follows the widget's pixel size lazily. When the sizes differ, a new
// transparent image is made and the old drawing copied to its top-left, so growing keeps the
// drawing and shrinking crops it. A 0 by 0 widget, or none at all, gives a 1 by 1 image, so the
// canvas is never null once asked for.
QImage& PictureBox::Canvas() {
    const QSize size = widget() != nullptr ? widget()->size() : QSize(1, 1);
    if (canvas_.size() != size) {
        QImage next(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        next.fill(Qt::transparent);
        if (!canvas_.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, canvas_);
        }
        canvas_ = next;
    }
    return canvas_;
}

// Clears only the drawn canvas; the Picture and BackColor stay.
void PictureBox::Cls() {
    Canvas().fill(Qt::transparent);
    if (widget() != nullptr) widget()->update();
}

// Only style 1 draws a border, in PaintSurface; any other value draws none.
void PictureBox::SetBorderStyle(std::int16_t s) {
    borderStyle_ = s;
    if (widget() != nullptr) widget()->update();
}

// Renders what the box shows onto an opaque image: BackColor first, then the picture, then the
// canvas, all from the top-left. The canvas is used as it stands, unscaled, even if it was sized
// for an earlier widget size.
QImage PictureBox::Snapshot() const {
    const QSize size = widget() != nullptr ? widget()->size() : QSize(1, 1);
    QImage out(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    out.fill(ColorFromVb(backColor_));
    QPainter p(&out);
    if (!picture_.IsNull()) p.drawImage(0, 0, picture_.Image());
    if (!canvas_.isNull()) p.drawImage(0, 0, canvas_);
    return out;
}

// The picture is drawn first and the canvas over it, so drawing stays on top; no background is
// painted here.
void PictureBox::PaintSurface(QWidget* w) {
    QPainter p(w);
    if (!picture_.IsNull()) p.drawImage(0, 0, picture_.Image());
    if (!canvas_.isNull()) p.drawImage(0, 0, canvas_);
    if (borderStyle_ == 1) {
        p.setPen(w->palette().color(QPalette::Dark));
        // Shrinking by one pixel on the right and bottom keeps the 1-pixel frame inside the
        // widget: on a 100 by 50 widget it runs from (0, 0) to (99, 49).
        p.drawRect(w->rect().adjusted(0, 0, -1, -1));
    }
}

// Resize is raised before the widget itself handles the event; Qt sends that event after resizing,
// so the handler already sees the new size. The base BeforeEvent still gets the event, and its
// answer decides whether it stops there.
bool PictureBox::BeforeEvent(QEvent* e) {
    if (e->type() == QEvent::Resize && onResize) Raise("Resize", [&] { onResize(); });
    return Control::BeforeEvent(e);
}

// Paint is raised after the surface has painted itself; the base class sees the event after that.
void PictureBox::AfterEvent(QEvent* e) {
    if (e->type() == QEvent::Paint && onPaint) Raise("Paint", [&] { onPaint(); });
    Control::AfterEvent(e);
}

// --- Image -------------------------------------------------------------------------------

class ImageSurface : public detail::Bridged<QWidget> {
  public:
    // Set by the Image constructor; while it is null the surface paints nothing.
    forms::Image* image = nullptr;

  protected:
    // With Stretch the picture is scaled to fill the whole widget, aspect ratio ignored; without
    // it the picture is drawn at its pixel size from the top-left and cropped if larger. A null
    // picture paints nothing.
    void paintEvent(QPaintEvent*) override {
        if (image == nullptr || image->picture_.IsNull()) return;
        QPainter p(this);
        if (image->stretch_)
            p.drawImage(rect(), image->picture_.Image());
        else
            p.drawImage(0, 0, image->picture_.Image());
    }
};

Image::Image(Container* parent, const QString& name, std::int16_t index)
    : Control(parent, new ImageSurface(), nullptr, name, index) {
    auto* w = static_cast<ImageSurface*>(widget());
    w->image = this;
    link_ = w;
    link_->owner = this;
    // Default size, kept until a picture arrives with Stretch off.
    width_ = 495;
    height_ = 495;
    ApplyColors();
    ApplyGeometry();
}

// A 32 by 32 pixel picture in a container scaled in pixels makes the image 32 by 32; other units
// multiply each side by the container's units per pixel. A null picture, or Stretch on, leaves the
// size as it was.
void Image::SetPicture(const Picture& p) {
    picture_ = p;
    // Without Stretch an image takes the size of its picture.
    if (!stretch_ && !p.IsNull()) {
        const float u = ParentUnitsPerPixel();
        width_ = static_cast<float>(p.PixelWidth()) * u;
        height_ = static_cast<float>(p.PixelHeight()) * u;
        ApplyGeometry();
    }
    if (widget() != nullptr) widget()->update();
}

// Switching Stretch does not resize: an image taken off Stretch keeps its size until the next
// SetPicture.
void Image::SetStretch(bool on) {
    stretch_ = on;
    if (widget() != nullptr) widget()->update();
}

// --- ListBox -------------------------------------------------------------------------------

namespace {

// Rows as high as the list's font, as the forms' lists were laid out: a list
// of 16 rows shows them all in 16 lines' height.
class PlainRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height is replaced, and the width stays the style's. With a font 12 pixels high
    // each row is 12 pixels, so 16 rows fill 192 pixels.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(option.fontMetrics.height());
        return s;
    }
};

// Rows of an owner-drawn list: the list's container draws them through
// WM_DRAWITEM; a row nobody draws is drawn plainly.
class OwnerDrawDelegate : public QStyledItemDelegate {
  public:
    OwnerDrawDelegate(ListBox* box, QObject* parent) : QStyledItemDelegate(parent), box_(box) {}

    // Each row is offered to the list's container as WM_DRAWITEM with a DrawItemStruct. When the
    // container's client widget has no handle yet, or no procedure takes the message, the row is
    // painted by the default delegate.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        Container* parent = box_->Parent();
        QWidget* target = parent != nullptr ? parent->ClientWidget() : nullptr;
        const Hwnd targetHandle = ExistingHandleOf(target);
        // A handle of 0 means nothing can be sent, so the row is painted plainly at once.
        if (targetHandle == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        DrawItemStruct dis;
        dis.ctlType = ODT_LISTBOX;
        dis.itemId = static_cast<Uint>(index.row());
        dis.itemAction = ODA_DRAWENTIRE;
        if (option.state & QStyle::State_Selected) dis.itemState |= ODS_SELECTED;
        if (option.state & QStyle::State_HasFocus) dis.itemState |= ODS_FOCUS;
        dis.hwndItem = box_->hWnd();
        dis.dc = painter;
        const QRect r = option.rect;
        // The right and bottom are one past the last pixel, in the Windows manner: a row at (0,
        // 16) sized 100 by 16 gives {0, 16, 100, 32}.
        dis.rcItem = Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        // itemData is the value AddItem stored (0) or a later SetItemData set.
        dis.itemData = index.data(Qt::UserRole).toInt();
        // save and restore keep the pens, brushes and fonts the procedure sets from reaching the
        // next row; the list's font is set first, so drawn text matches the list.
        painter->save();
        painter->setFont(option.font);
        const bool drawn = DispatchDraw(targetHandle, &dis);
        painter->restore();
        if (!drawn) QStyledItemDelegate::paint(painter, option, index);
    }

    // Once owner draw is on, every row takes the measured height; a row height of 0 leaves the
    // style's height.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (box_->RowHeight() > 0) s.setHeight(box_->RowHeight());
        return s;
    }

  private:
    // Sends WM_DRAWITEM; true when a procedure answered it (did not leave it
    // to the default procedure).
    static bool DispatchDraw(Hwnd target, DrawItemStruct* dis) {
        // The default procedure of the container answers 0 and draws
        // nothing; a procedure that draws answers anything and the row is
        // taken as drawn. Tell the two apart by a marker procedure id.
        return DispatchFromEvent(target, WM_DRAWITEM, 0, reinterpret_cast<LParam>(dis));
    }

    // The list this delegate draws for; its RowHeight and handle are read on every call.
    ListBox* box_;
};

}  // namespace

ListBox::ListBox(Container* parent, const QString& name, std::int16_t index)
    : Control(parent, new detail::Bridged<QListWidget>(), nullptr, name, index) {
    auto* w = static_cast<detail::Bridged<QListWidget>*>(widget());
    link_ = w;
    link_->owner = this;
    // Click comes from currentRowChanged below rather than from the mouse, so clicking the row
    // that is already current raises nothing.
    clickFromMouse_ = false;
    backColor_ = kColorWindow;
    foreColor_ = kColorWindowText;
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    // Uniform sizes let the view measure one row for all of them, which holds because both
    // delegates give every row the same height.
    w->setUniformItemSizes(true);
    w->setItemDelegate(new PlainRowDelegate(w));
    // The viewport gets the mouse, so the forwarder passes its mouse events on to the control.
    w->viewport()->installEventFilter(new ViewportForwarder(this, w));
    RaiseMessagesFirst(w);
    // Fires whenever the current row changes, whether from the user, SetListIndex or RemoveItem;
    // AddItem and Clear block it.
    QObject::connect(w, &QListWidget::currentRowChanged, w, [this](int) {
        if (onClick) Raise("Click", [&] { onClick(); });
    });
    width_ = 1215;
    height_ = 1035;
    ApplyColors();
    ApplyGeometry();
}

QListWidget* ListBox::list() const {
    return static_cast<QListWidget*>(widget());
}

void ListBox::CheckIndex(int index) const {
    if (index < 0 || index >= ListCount())
        throw FormsError(kErrListIndex, QStringLiteral("%1: invalid list index %2").arg(Name()).arg(index));
}

// Inserts at index, or appends when index is -1 or equals ListCount; anything below -1 or above
// ListCount throws kErrInvalidValue. In a list of 3, AddItem("x", 1) puts the item second and
// returns 1.
int ListBox::AddItem(const QString& text, int index) {
    QListWidget* l = list();
    // Without a widget nothing is added, and -1 comes back.
    if (l == nullptr) return -1;
    if (index < -1 || index > l->count())
        throw FormsError(kErrInvalidValue, QStringLiteral("%1: AddItem index %2").arg(Name()).arg(index));
    const int at = index < 0 ? l->count() : index;
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, 0);
    const QSignalBlocker quiet(l);  // adding does not change the selection's meaning
    l->insertItem(at, item);
    // newIndex_ holds the row of the last added item; Clear sets it back to -1.
    newIndex_ = at;
    return at;
}

// A bad index throws kErrListIndex before the widget is touched; removing the current row can
// change it and raise Click.
void ListBox::RemoveItem(int index) {
    CheckIndex(index);
    delete list()->takeItem(index);
}

void ListBox::Clear() {
    if (QListWidget* l = list()) {
        const QSignalBlocker quiet(l);
        l->clear();
    }
    newIndex_ = -1;
}

// Zero once the widget is gone, so CheckIndex rejects every index then, and List, SetList and the
// item data calls throw rather than reach the widget.
int ListBox::ListCount() const {
    return list() != nullptr ? list()->count() : 0;
}

QString ListBox::List(int index) const {
    CheckIndex(index);
    return list()->item(index)->text();
}

void ListBox::SetList(int index, const QString& text) {
    CheckIndex(index);
    list()->item(index)->setText(text);
}

QStringList ListBox::items() const {
    QStringList out;
    for (int i = 0; i < ListCount(); ++i) out << list()->item(i)->text();
    return out;
}

int ListBox::ListIndex() const {
    return list() != nullptr ? list()->currentRow() : -1;
}

// -1 clears both the current row and the selection; other values must lie below ListCount, or
// kErrInvalidValue is thrown.
void ListBox::SetListIndex(int index) {
    if (index < -1 || index >= ListCount())
        throw FormsError(kErrInvalidValue, QStringLiteral("%1: ListIndex %2").arg(Name()).arg(index));
    QListWidget* l = list();
    if (index < 0) {
        l->setCurrentRow(-1);
        l->clearSelection();
        return;
    }
    l->setCurrentRow(index);
}

// Reads the same role the owner-draw delegate passes as itemData.
std::int32_t ListBox::ItemData(int index) const {
    CheckIndex(index);
    return list()->item(index)->data(Qt::UserRole).toInt();
}

void ListBox::SetItemData(int index, std::int32_t data) {
    CheckIndex(index);
    list()->item(index)->setData(Qt::UserRole, data);
}

// The row under point (1, 1) of the viewport is taken as the top one; an empty list, or no row at
// that point, gives 0.
int ListBox::TopIndex() const {
    QListWidget* l = list();
    if (l == nullptr || l->count() == 0) return 0;
    const QModelIndex top = l->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

// Scrolls the row to the top as far as the list can scroll; near the end of the list the row may
// stay lower.
void ListBox::SetTopIndex(int index) {
    CheckIndex(index);
    list()->scrollToItem(list()->item(index), QAbstractItemView::PositionAtTop);
}

// Asking for the state the list already has does nothing, so WM_MEASUREITEM is sent only on the
// change to owner draw. Turning owner draw off restores the plain delegate and forgets the row
// height.
void ListBox::SetOwnerDrawFixed(bool on) {
    QListWidget* l = list();
    if (l == nullptr || on == ownerDraw_) return;
    ownerDraw_ = on;
    if (!on) {
        l->setItemDelegate(new PlainRowDelegate(l));
        rowHeight_ = 0;
        return;
    }
    // The container answers the row height once, for every row.
    MeasureItemStruct mis;
    mis.ctlType = ODT_LISTBOX;
    mis.itemWidth = static_cast<Uint>(l->viewport()->width());
    // Default height when no container changes it: the font's height plus 2, so 14 for a 12-pixel
    // font.
    mis.itemHeight = static_cast<Uint>(l->fontMetrics().height() + 2);
    Container* parent = Parent();
    // Without a parent or a client widget the default height stands.
    if (parent != nullptr && parent->ClientWidget() != nullptr)
        SendMessage(HandleOf(parent->ClientWidget()), WM_MEASUREITEM, 0, reinterpret_cast<LParam>(&mis));
    // A container answering 0 still gets rows 1 pixel high.
    rowHeight_ = std::max(1, static_cast<int>(mis.itemHeight));
    l->setItemDelegate(new OwnerDrawDelegate(this, l));
    // Lays the list out again, so rows already in it take the new height.
    l->doItemsLayout();
}

// --- TextBox ---------------------------------------------------------------------------------

// The box's limit and input rule. Qt's own maximum length also cuts text set
// by code, and a key filter never sees what an input method commits: a
// validator sees every edit of the user, and is told apart from code by the
// box's own flag.
class TextLimit : public QValidator {
  public:
    // The validator is a child of the line edit, so it goes with the box's widget.
    TextLimit(TextBox* box, QObject* parent) : QValidator(parent), box_(box) {}

    // Accepts any text set by code (settingText_) or equal to the last text, then rejects any edit
    // the input rule refuses. Over the limit, counted in ANSI bytes, an edit is still accepted
    // when it does not grow past the byte count the text had before, so deleting from an over-long
    // text works. Otherwise only the inserted part is cut to the room that is left.
    State validate(QString& input, int& pos) const override {
        const QString& before = box_->lastText_;
        if (box_->settingText_ || input == before) return Acceptable;
        if (box_->inputRule_ && !box_->inputRule_(input)) return Invalid;
        const int limit = box_->maxLength_;
        const int bytes = AnsiByteCount(input);
        // A maxLength_ of 0 means no limit.
        if (limit <= 0 || bytes <= limit || bytes <= AnsiByteCount(before)) return Acceptable;
        // What the edit put in is what lies between the parts it kept.
        qsizetype head = 0;
        while (head < input.size() && head < before.size() && input[head] == before[head]) ++head;
        // The tail may not overlap the head in either string: before "aa" and input "aaa" give
        // head 2 and tail 0, so the inserted part is "a".
        qsizetype tail = 0;
        while (tail < input.size() - head && tail < before.size() - head &&
               input[input.size() - 1 - tail] == before[before.size() - 1 - tail])
            ++tail;
        // With a limit of 8 and one byte per ASCII letter, pasting "XYZ" after "c" in "abcdef"
        // gives "abcXYZdef": head 3, tail 3, kept "abcdef" of 6 bytes, and a room of 2 bytes for
        // the inserted part.
        const QString kept = input.left(head) + input.right(tail);
        const int room = limit - AnsiByteCount(kept);
        const QString inserted = CutToAnsiBytes(input.mid(head, input.size() - head - tail), room);
        // No room left, or a cut that keeps nothing, rejects the whole edit, and the text stays as
        // it was.
        if (room <= 0 || inserted.isEmpty()) return Invalid;
        // The input is rebuilt around the cut part, with the cursor after it: a cut to "XY" gives
        // "abcXYdef" with the cursor at 5.
        input = input.left(head) + inserted + input.right(tail);
        pos = static_cast<int>(head + inserted.size());
        return Acceptable;
    }

  private:
    // The box whose lastText_, settingText_, inputRule_ and maxLength_ are read on every
    // validation.
    TextBox* box_;
};

TextBox::TextBox(Container* parent, const QString& name, std::int16_t index, bool multiLine)
    : Control(parent,
              multiLine ? static_cast<QWidget*>(new detail::Bridged<QTextEdit>())
                        : static_cast<QWidget*>(new detail::Bridged<QLineEdit>()),
              nullptr, name, index),
      multiLine_(multiLine) {
    // Unlike lists and buttons, text boxes take Click from a mouse press and release.
    clickFromMouse_ = true;
    backColor_ = kColorWindow;
    foreColor_ = kColorWindowText;
    if (multiLine) {
        // Only the single-line branch installs TextLimit; the multi-line box takes any text.
        auto* w = static_cast<detail::Bridged<QTextEdit>*>(widget());
        link_ = w;
        // Rich text is off, so pasted formatting is dropped and the text stays plain.
        w->setAcceptRichText(false);
        w->viewport()->installEventFilter(new ViewportForwarder(this, w));
        RaiseMessagesFirst(w);
        // In both branches textChanged fires for code and user alike, so SetText raises Change
        // too.
        QObject::connect(w, &QTextEdit::textChanged, w, [this] {
            if (onChange) Raise("Change", [&] { onChange(); });
        });
    } else {
        auto* w = static_cast<detail::Bridged<QLineEdit>*>(widget());
        link_ = w;
        // Qt's own cap is kept at its largest, so it never cuts text set by code; the validator
        // applies maxLength_ in bytes.
        w->setMaxLength(32767);
        w->setValidator(new TextLimit(this, w));
        // lastText_ follows every accepted change; it is the base the validator compares the next
        // edit with.
        QObject::connect(w, &QLineEdit::textChanged, w, [this](const QString& now) {
            lastText_ = now;
            if (onChange) Raise("Change", [&] { onChange(); });
        });
    }
    // Set after either branch, once link_ points at whichever widget was made.
    link_->owner = this;
    width_ = 1215;
    height_ = 375;
    ApplyColors();
    ApplyGeometry();
}

// Exactly one of line() and text() is non-null while the widget lives, as multiLine_ decides; each
// TextBox method tries both.
QLineEdit* TextBox::line() const {
    return multiLine_ ? nullptr : static_cast<QLineEdit*>(widget());
}
QTextEdit* TextBox::text() const {
    return multiLine_ ? static_cast<QTextEdit*>(widget()) : nullptr;
}

// A single-line box returns its text unchanged.
QString TextBox::Text() const {
    if (QLineEdit* l = line()) return l->text();
    // A multi-line box holds its line breaks as CR LF, as the player's
    // texts are written; the widget keeps a bare LF.
    if (QTextEdit* t = text()) return t->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    return {};
}

void TextBox::SetText(const QString& value) {
    // Code is not held to the limit or the rule.
    settingText_ = true;
    if (QLineEdit* l = line()) l->setText(value);
    // CR LF becomes a bare LF for the widget, so "a\r\nb" set here reads back the same from Text.
    if (QTextEdit* t = text())
        t->setPlainText(QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The flag drops before lastText_ is refreshed, so the next user edit is compared with the
    // text code set.
    settingText_ = false;
    if (line() != nullptr) lastText_ = line()->text();
}

// With a selection the start is its left end; without one, it is the cursor position.
int TextBox::SelStart() const {
    if (QLineEdit* l = line()) return l->hasSelectedText() ? l->selectionStart() : l->cursorPosition();
    if (QTextEdit* t = text()) return t->textCursor().selectionStart();
    return 0;
}

// Clamps to the range from 0 to the length of Text and drops any selection: 9 in a 5-character
// text puts the cursor at 5.
void TextBox::SetSelStart(int start) {
    const int len = static_cast<int>(Text().size());
    start = std::clamp(start, 0, len);
    if (QLineEdit* l = line()) {
        l->deselect();
        l->setCursorPosition(start);
    }
    if (QTextEdit* t = text()) {
        QTextCursor c = t->textCursor();
        c.setPosition(start);
        t->setTextCursor(c);
    }
}

int TextBox::SelLength() const {
    if (QLineEdit* l = line()) return static_cast<int>(l->selectedText().size());
    if (QTextEdit* t = text()) return t->textCursor().selectionEnd() - t->textCursor().selectionStart();
    return 0;
}

// Selects from the current SelStart. A negative length selects nothing, and the end is clamped to
// the text: start 2 with length 10 in a 5-character text selects 3 characters.
void TextBox::SetSelLength(int length) {
    const int start = SelStart();
    const int len = static_cast<int>(Text().size());
    const int end = std::clamp(start + std::max(0, length), start, len);
    if (QLineEdit* l = line()) l->setSelection(start, end - start);
    if (QTextEdit* t = text()) {
        QTextCursor c = t->textCursor();
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        t->setTextCursor(c);
    }
}

QString TextBox::SelText() const {
    if (QLineEdit* l = line()) return l->selectedText();
    // QTextCursor gives paragraph breaks as U+2029 here, not as CR LF.
    if (QTextEdit* t = text()) return t->textCursor().selectedText();
    return {};
}

// Locked maps to read-only; code can still set the text.
bool TextBox::Locked() const {
    if (QLineEdit* l = line()) return l->isReadOnly();
    if (QTextEdit* t = text()) return t->isReadOnly();
    return false;
}

void TextBox::SetLocked(bool on) {
    if (QLineEdit* l = line()) l->setReadOnly(on);
    if (QTextEdit* t = text()) t->setReadOnly(on);
}

// Negative limits become 0, which means no limit; the limit binds only later user edits, not text
// already in the box.
void TextBox::SetMaxLength(int n) {
    maxLength_ = std::max(0, n);
}

// The rule sees the whole text the edit would give and refuses the edit by answering false; an
// empty function lets every edit through.
void TextBox::SetInputRule(std::function<bool(const QString& text)> rule) {
    inputRule_ = std::move(rule);
}

// 0 means no frame; any other value draws the platform frame.
void TextBox::SetBorderStyle(std::int16_t s) {
    borderStyle_ = s;
    if (QLineEdit* l = line()) l->setFrame(s != 0);
    if (QTextEdit* t = text()) t->setFrameShape(s != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
}

// Single-line boxes are also centred vertically; on a multi-line box, QTextEdit's setAlignment
// applies to the current paragraph.
void TextBox::SetAlignment(std::int16_t a) {
    alignment_ = a;
    if (QLineEdit* l = line()) l->setAlignment(AlignmentOf(a) | Qt::AlignVCenter);
    if (QTextEdit* t = text()) t->setAlignment(AlignmentOf(a));
}

// --- CommandButton ----------------------------------------------------------------------------

// A caption wider than its button goes on over more lines, as the forms'
// narrow buttons ("删除" in 26 pixels) expect; one that fits is drawn as the
// style draws it.
class ButtonSurface : public detail::Bridged<QPushButton> {
  protected:
    // Measures the caption against the style's contents rectangle; a caption that fits is painted
    // by QPushButton itself, so the focus and pressed looks are unchanged.
    void paintEvent(QPaintEvent* e) override {
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        if (fontMetrics().horizontalAdvance(text()) <= contents.width()) {
            QPushButton::paintEvent(e);
            return;
        }
        QStylePainter p(this);
        // The bevel is drawn with an empty text, then the caption is drawn wrapped and centred in
        // the contents rectangle, greyed when disabled.
        option.text.clear();
        p.drawControl(QStyle::CE_PushButton, option);
        p.drawItemText(contents, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), text(),
                       QPalette::ButtonText);
    }
};

CommandButton::CommandButton(Container* parent, const QString& name, std::int16_t index)
    : Control(parent, new ButtonSurface(), nullptr, name, index) {
    auto* w = static_cast<ButtonSurface*>(widget());
    link_ = w;
    link_->owner = this;
    clickFromMouse_ = false;
    // With autoDefault off, a button that gets the focus does not become the Enter button; only
    // SetDefault chooses it.
    w->setAutoDefault(false);
    // clicked fires for the mouse, the keyboard and PerformClick alike.
    QObject::connect(w, &QPushButton::clicked, w, [this] {
        if (onClick) Raise("Click", [&] { onClick(); });
    });
    width_ = 1215;
    height_ = 495;
    ApplyGeometry();
}

QPushButton* CommandButton::button() const {
    return static_cast<QPushButton*>(widget());
}

// The caption lives only in the widget, so it reads empty once the widget is gone.
QString CommandButton::Caption() const {
    return button() != nullptr ? button()->text() : QString();
}

void CommandButton::SetCaption(const QString& caption) {
    if (QPushButton* b = button()) b->setText(caption);
}

// The form is told as well; turning Default off passes null, which clears the form's default
// button.
void CommandButton::SetDefault(bool on) {
    default_ = on;
    if (QPushButton* b = button()) b->setDefault(on);
    if (Form* f = ParentForm()) f->SetDefaultButton(on ? this : nullptr);
}

// Cancel is recorded here and on the form; the button widget itself is not changed.
void CommandButton::SetCancel(bool on) {
    cancel_ = on;
    if (Form* f = ParentForm()) f->SetCancelButton(on ? this : nullptr);
}

// click() does nothing on a disabled button and otherwise emits clicked, so Click is raised as it
// is for the mouse.
void CommandButton::PerformClick() {
    if (QPushButton* b = button()) b->click();
}

// --- CheckBox ----------------------------------------------------------------------------------

CheckBox::CheckBox(Container* parent, const QString& name, std::int16_t index)
    : Control(parent, new detail::Bridged<QCheckBox>(), nullptr, name, index) {
    auto* w = static_cast<detail::Bridged<QCheckBox>*>(widget());
    link_ = w;
    link_->owner = this;
    // The shared style keeps the indicator within the box's height.
    w->setStyle(IndicatorStyle());
    clickFromMouse_ = false;
    // stateChanged fires on every change of state, from the user or from SetValue, so setting
    // Value by code raises Click too; setting the same value emits nothing.
    QObject::connect(w, &QCheckBox::stateChanged, w, [this](int) {
        if (onClick) Raise("Click", [&] { onClick(); });
    });
    width_ = 1215;
    height_ = 255;
    ApplyGeometry();
}

QCheckBox* CheckBox::box() const {
    return static_cast<QCheckBox*>(widget());
}

QString CheckBox::Caption() const {
    return box() != nullptr ? box()->text() : QString();
}

void CheckBox::SetCaption(const QString& caption) {
    if (QCheckBox* b = box()) b->setText(caption);
}

// A missing widget reads as unchecked.
std::int16_t CheckBox::Value() const {
    QCheckBox* b = box();
    if (b == nullptr) return vbUnchecked;
    switch (b->checkState()) {
        case Qt::Checked:
            return vbChecked;
        case Qt::PartiallyChecked:
            return vbGrayed;
        default:
            return vbUnchecked;
    }
}

// A missing widget returns before the range check; out-of-range values throw kErrInvalidValue.
// Tristate is switched on only when Grayed is asked for, and then stays on, so the user's clicks
// also pass through the grayed state.
void CheckBox::SetValue(std::int16_t value) {
    QCheckBox* b = box();
    if (b == nullptr) return;
    if (value < vbUnchecked || value > vbGrayed)
        throw FormsError(kErrInvalidValue, QStringLiteral("%1: Value %2").arg(Name()).arg(value));
    if (value == vbGrayed) b->setTristate(true);
    b->setCheckState(value == vbChecked  ? Qt::Checked
                     : value == vbGrayed ? Qt::PartiallyChecked
                                         : Qt::Unchecked);
}

// --- OptionButton --------------------------------------------------------------------------------

OptionButton::OptionButton(Container* parent, const QString& name, std::int16_t index)
    : Control(parent, new detail::Bridged<QRadioButton>(), nullptr, name, index) {
    auto* w = static_cast<detail::Bridged<QRadioButton>*>(widget());
    link_ = w;
    link_->owner = this;
    w->setStyle(IndicatorStyle());
    clickFromMouse_ = false;
    // toggled fires both for the button turned off and for the one turned on; only the latter
    // raises Click, so a switch within a group gives one Click.
    QObject::connect(w, &QRadioButton::toggled, w, [this](bool on) {
        if (on && onClick) Raise("Click", [&] { onClick(); });
    });
    width_ = 1215;
    height_ = 255;
    ApplyGeometry();
}

QRadioButton* OptionButton::button() const {
    return static_cast<QRadioButton*>(widget());
}

QString OptionButton::Caption() const {
    return button() != nullptr ? button()->text() : QString();
}

void OptionButton::SetCaption(const QString& caption) {
    if (QRadioButton* b = button()) b->setText(caption);
}

// False once the widget is gone.
bool OptionButton::Value() const {
    return button() != nullptr && button()->isChecked();
}

void OptionButton::SetValue(bool value) {
    QRadioButton* b = button();
    if (b == nullptr) return;
    if (!value) {
        // Auto-exclusive buttons refuse to be cleared one by one.
        b->setAutoExclusive(false);
        b->setChecked(false);
        // Exclusivity comes back at once, so the group keeps behaving as a group.
        b->setAutoExclusive(true);
        return;
    }
    // Checking one button unchecks the others of its group through auto-exclusivity; those raise
    // no Click.
    b->setChecked(true);
}

// --- ComboBox ------------------------------------------------------------------------------------

ComboBox::ComboBox(Container* parent, const QString& name, std::int16_t index, std::int16_t style)
    : Control(parent, new detail::Bridged<QComboBox>(), nullptr, name, index), style_(style) {
    auto* w = static_cast<detail::Bridged<QComboBox>*>(widget());
    link_ = w;
    link_->owner = this;
    clickFromMouse_ = false;
    backColor_ = kColorWindow;
    foreColor_ = kColorWindowText;
    // Style 2 gives a box that takes only its list texts; any other style can be typed in.
    w->setEditable(style != 2);
    // NoInsert keeps Enter from adding the typed text to the list.
    w->setInsertPolicy(QComboBox::NoInsert);
    // Index -1, meaning nothing is chosen, raises no Click.
    QObject::connect(w, &QComboBox::currentIndexChanged, w, [this](int i) {
        if (i >= 0 && onClick) Raise("Click", [&] { onClick(); });
    });
    if (w->lineEdit() != nullptr) {
        // textEdited comes only from typing, so SetText raises no Change.
        QObject::connect(w->lineEdit(), &QLineEdit::textEdited, w, [this](const QString&) {
            if (onChange) Raise("Change", [&] { onChange(); });
        });
    }
    width_ = 1215;
    height_ = 300;
    ApplyColors();
    ApplyGeometry();
}

QComboBox* ComboBox::combo() const {
    return static_cast<QComboBox*>(widget());
}

// Same index rules as ListBox::AddItem; signals are blocked, so adding raises no Click.
int ComboBox::AddItem(const QString& text, int index) {
    QComboBox* c = combo();
    if (c == nullptr) return -1;
    if (index < -1 || index > c->count())
        throw FormsError(kErrInvalidValue, QStringLiteral("%1: AddItem index %2").arg(Name()).arg(index));
    const int at = index < 0 ? c->count() : index;
    const QSignalBlocker quiet(c);
    // The typed text is kept because inserting into an empty box makes Qt choose the new item and
    // show its text: an editable box showing "abc" that gets its first item "x" still shows "abc",
    // with no item current.
    const QString keep = c->isEditable() ? c->currentText() : QString();
    c->insertItem(at, text, 0);
    // Adding items does not select one, as in a fresh list.
    if (c->count() == 1) c->setCurrentIndex(-1);
    if (c->isEditable()) c->setEditText(keep);
    return at;
}

// Signals are not blocked here, so removing the current item can change the index and raise Click.
void ComboBox::RemoveItem(int index) {
    if (index < 0 || index >= ListCount())
        throw FormsError(kErrListIndex, QStringLiteral("%1: invalid list index %2").arg(Name()).arg(index));
    combo()->removeItem(index);
}

// Blocked, so clearing raises no Click.
void ComboBox::Clear() {
    if (QComboBox* c = combo()) {
        const QSignalBlocker quiet(c);
        c->clear();
    }
}

int ComboBox::ListCount() const {
    return combo() != nullptr ? combo()->count() : 0;
}

QString ComboBox::List(int index) const {
    if (index < 0 || index >= ListCount())
        throw FormsError(kErrListIndex, QStringLiteral("%1: invalid list index %2").arg(Name()).arg(index));
    return combo()->itemText(index);
}

QStringList ComboBox::items() const {
    QStringList out;
    for (int i = 0; i < ListCount(); ++i) out << combo()->itemText(i);
    return out;
}

int ComboBox::ListIndex() const {
    return combo() != nullptr ? combo()->currentIndex() : -1;
}

// -1 clears the choice; other values must lie below ListCount.
void ComboBox::SetListIndex(int index) {
    if (index < -1 || index >= ListCount())
        throw FormsError(kErrInvalidValue, QStringLiteral("%1: ListIndex %2").arg(Name()).arg(index));
    combo()->setCurrentIndex(index);
}

std::int32_t ComboBox::ItemData(int index) const {
    if (index < 0 || index >= ListCount())
        throw FormsError(kErrListIndex, QStringLiteral("%1: invalid list index %2").arg(Name()).arg(index));
    return combo()->itemData(index).toInt();
}

void ComboBox::SetItemData(int index, std::int32_t data) {
    if (index < 0 || index >= ListCount())
        throw FormsError(kErrListIndex, QStringLiteral("%1: invalid list index %2").arg(Name()).arg(index));
    combo()->setItemData(index, data);
}

// For an editable box this is the typed text, which need not be any item.
QString ComboBox::Text() const {
    return combo() != nullptr ? combo()->currentText() : QString();
}

void ComboBox::SetText(const QString& text) {
    QComboBox* c = combo();
    if (c == nullptr) return;
    if (c->isEditable()) {
        c->setEditText(text);
        return;
    }
    // A list-only box takes only one of its texts.
    const int i = c->findText(text, Qt::MatchFixedString);
    if (i < 0) throw FormsError(kErrInvalidValue, QStringLiteral("%1: Text not in the list").arg(Name()));
    c->setCurrentIndex(i);
}

// --- Shape ---------------------------------------------------------------------------------------

class ShapeSurface : public detail::Bridged<QWidget> {
  public:
    Shape* shape = nullptr;

  protected:
    // Paints the shape inside the widget with antialiasing off, so the edges land on whole pixels.
    void paintEvent(QPaintEvent*) override {
        if (shape == nullptr) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        // The pen is at least 1 pixel wide whatever the field holds.
        const int bw = std::max<int>(1, shape->borderWidth_);
        // The rectangle is inset by half the pen, so the stroke stays inside, and by half a pixel
        // more on the right and bottom: a 100 by 60 widget with width 1 gives a rectangle at (0.5,
        // 0.5) sized 98.5 by 58.5.
        QRectF r = QRectF(rect()).adjusted(bw / 2.0, bw / 2.0, -bw / 2.0 - 0.5, -bw / 2.0 - 0.5);
        const std::int16_t k = shape->kind_;
        if (k == vbShapeSquare || k == vbShapeCircle || k == vbShapeRoundedSquare) {
            // Square kinds take the shorter side and centre it: that 98.5 by 58.5 rectangle
            // becomes a 58.5 square centred on (49.75, 29.75).
            const double side = std::min(r.width(), r.height());
            r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        }
        QBrush brush = Qt::NoBrush;
        // FillStyle 0 fills with FillColor; any other fill style falls back to BackColor when
        // BackStyle is 1, and otherwise leaves the inside empty.
        if (shape->fillStyle_ == 0)
            brush = QBrush(ColorFromVb(shape->fillColor_));
        else if (shape->backStyle_ == 1)
            brush = QBrush(ColorFromVb(shape->backColor_));
        // BorderStyle 0 hides the outline, 2 dashes it, 3 dots it, and any other value draws it
        // solid.
        QPen pen = shape->borderStyle_ == 0 ? QPen(Qt::NoPen) : QPen(ColorFromVb(shape->borderColor_), bw);
        if (shape->borderStyle_ == 2) pen.setStyle(Qt::DashLine);
        if (shape->borderStyle_ == 3) pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(brush);
        // Rounded kinds use a corner radius of a sixth of the shorter side.
        if (k == vbShapeOval || k == vbShapeCircle)
            p.drawEllipse(r);
        else if (k == vbShapeRoundedRectangle || k == vbShapeRoundedSquare)
            p.drawRoundedRect(r, std::min(r.width(), r.height()) / 6, std::min(r.width(), r.height()) / 6);
        else
            p.drawRect(r);
    }
};

Shape::Shape(Container* parent, const QString& name, std::int16_t index)
    : Control(parent, new ShapeSurface(), nullptr, name, index) {
    auto* w = static_cast<ShapeSurface*>(widget());
    w->shape = this;
    link_ = w;
    link_->owner = this;
    // Mouse events pass through the shape to whatever lies under it.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    backColor_ = kColorWindow;
    width_ = 1215;
    height_ = 1215;
    ApplyColors();
    ApplyGeometry();
}

// Each of these setters stores the value and schedules a repaint; nothing is resized.
void Shape::SetKind(std::int16_t k) {
    kind_ = k;
    if (widget()) widget()->update();
}
void Shape::SetBackStyle(std::int16_t s) {
    backStyle_ = s;
    if (widget()) widget()->update();
}
void Shape::SetFillStyle(std::int16_t s) {
    fillStyle_ = s;
    if (widget()) widget()->update();
}
void Shape::SetFillColor(std::int32_t c) {
    fillColor_ = c;
    if (widget()) widget()->update();
}
void Shape::SetBorderColor(std::int32_t c) {
    borderColor_ = c;
    if (widget()) widget()->update();
}
void Shape::SetBorderStyle(std::int16_t s) {
    borderStyle_ = s;
    if (widget()) widget()->update();
}
// Widths of 0 or less become 1.
void Shape::SetBorderWidth(std::int16_t w) {
    borderWidth_ = std::max<std::int16_t>(1, w);
    if (widget()) widget()->update();
}

// --- Line ----------------------------------------------------------------------------------------

class LineSurface : public detail::Bridged<QWidget> {
  public:
    forms::Line* line = nullptr;

  protected:
    // The ends are kept in container units; they are turned into container pixels and then shifted
    // by the widget's own position into widget coordinates.
    void paintEvent(QPaintEvent*) override {
        if (line == nullptr) return;
        QPainter p(this);
        const float u = line->ParentUnitsPerPixel();
        const QPoint origin = pos();
        // In a container scaled in pixels with width 1, ends (0, 0) and (10, 0) put the widget at
        // (-1, -1), so the line is drawn from (1, 1) to (11, 1).
        const QPointF a(UnitsToPixels(line->x1_, u) - origin.x(), UnitsToPixels(line->y1_, u) - origin.y());
        const QPointF b(UnitsToPixels(line->x2_, u) - origin.x(), UnitsToPixels(line->y2_, u) - origin.y());
        p.setPen(QPen(ColorFromVb(line->borderColor_), std::max<int>(1, line->borderWidth_)));
        p.drawLine(a, b);
    }
};

Line::Line(Container* parent, const QString& name, std::int16_t index)
    : Control(parent, new LineSurface(), nullptr, name, index) {
    auto* w = static_cast<LineSurface*>(widget());
    w->line = this;
    link_ = w;
    link_->owner = this;
    // Mouse events pass through the line to whatever lies under it.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    ApplyColors();
    ApplyGeometry();
}

// Replaces the base geometry: the widget's place comes from the two ends, never from Left, Top,
// Width or Height.
void Line::ApplyGeometry() {
    // The widget covers the line's bounding box, widened by the pen.
    QWidget* w = widget();
    if (w == nullptr) return;
    const float u = ParentUnitsPerPixel();
    const int pad = std::max<int>(1, borderWidth_);
    const int x1 = UnitsToPixels(x1_, u), y1 = UnitsToPixels(y1_, u);
    const int x2 = UnitsToPixels(x2_, u), y2 = UnitsToPixels(y2_, u);
    // A QRect built from two corners includes both, so ends (0, 0) and (10, 0) with a pad of 1
    // give a widget at (-1, -1) sized 13 by 3.
    const QRect box =
        QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)))
            .adjusted(-pad, -pad, pad, pad);
    w->setGeometry(box);
    // A repaint is asked for because the ends may have moved within an unchanged box.
    w->update();
}

// Each single coordinate goes through SetPoints, so the widget is placed anew.
void Line::SetX1(float v) {
    SetPoints(v, y1_, x2_, y2_);
}
void Line::SetY1(float v) {
    SetPoints(x1_, v, x2_, y2_);
}
void Line::SetX2(float v) {
    SetPoints(x1_, y1_, v, y2_);
}
void Line::SetY2(float v) {
    SetPoints(x1_, y1_, x2_, v);
}

void Line::SetPoints(float x1, float y1, float x2, float y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    ApplyGeometry();
}

void Line::SetBorderColor(std::int32_t c) {
    borderColor_ = c;
    if (widget()) widget()->update();
}

// The pad depends on the width, so the widget is placed again, whereas a colour change only
// repaints.
void Line::SetBorderWidth(std::int16_t w) {
    borderWidth_ = std::max<std::int16_t>(1, w);
    ApplyGeometry();
}

}  // namespace tolvanix::platform::forms
