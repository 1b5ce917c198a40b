#include "platform/forms/control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QTranslator>
#include <algorithm>
#include <vector>

#include "platform/forms/caption_fit.h"
#include "platform/forms/form.h"
#include "platform/win/handle_table.h"
#include "platform/win/key_codes.h"
#include "platform/win/window_services.h"

namespace tolvanix::platform::forms {

// --- colours -------------------------------------------------------------------

namespace {

// The system colours by their index (the low byte of 0x800000nn) and the
// role of the palette that plays their part here.
struct SystemColour {
    std::uint32_t index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
constexpr SystemColour kSystemColours[] = {
    {0x00, QPalette::Active, QPalette::Button},           // scroll bar
    {0x01, QPalette::Active, QPalette::Dark},             // desktop
    {0x02, QPalette::Active, QPalette::Highlight},        // active caption
    {0x03, QPalette::Active, QPalette::Mid},              // inactive caption
    {0x04, QPalette::Active, QPalette::Window},           // menu
    {0x05, QPalette::Active, QPalette::Base},             // window background
    {0x06, QPalette::Active, QPalette::Shadow},           // window frame
    {0x07, QPalette::Active, QPalette::WindowText},       // menu text
    {0x08, QPalette::Active, QPalette::Text},             // window text
    {0x09, QPalette::Active, QPalette::HighlightedText},  // caption text
    {0x0A, QPalette::Active, QPalette::Window},           // active border
    {0x0B, QPalette::Active, QPalette::Window},           // inactive border
    {0x0C, QPalette::Active, QPalette::Dark},             // application workspace
    {0x0D, QPalette::Active, QPalette::Highlight},        // highlight
    {0x0E, QPalette::Active, QPalette::HighlightedText},  // highlighted text
    {0x0F, QPalette::Active, QPalette::Button},           // button face
    {0x10, QPalette::Active, QPalette::Dark},             // button shadow
    {0x11, QPalette::Disabled, QPalette::Text},           // grey text
    {0x12, QPalette::Active, QPalette::ButtonText},       // button text
    {0x13, QPalette::Disabled, QPalette::WindowText},     // inactive caption text
    {0x14, QPalette::Active, QPalette::Light},            // button highlight
    {0x15, QPalette::Active, QPalette::Shadow},           // 3D dark shadow
    {0x16, QPalette::Active, QPalette::Midlight},         // 3D light
    {0x17, QPalette::Active, QPalette::ToolTipText},      // tool-tip text
    {0x18, QPalette::Active, QPalette::ToolTipBase},      // tool-tip background
    {0x1A, QPalette::Active, QPalette::Link},             // hot-tracked item
    {0x1B, QPalette::Active, QPalette::Highlight},        // active caption gradient
    {0x1C, QPalette::Active, QPalette::Mid},              // inactive caption gradient
    {0x1D, QPalette::Active, QPalette::Highlight},        // menu highlight
    {0x1E, QPalette::Active, QPalette::Window},           // menu bar
};

}  // namespace

QColor ColorFromVb(std::int32_t vb) {
    if (vb < 0) {
        const QPalette p = QApplication::palette();
        const std::uint32_t index = static_cast<std::uint32_t>(vb) & 0xFFu;
        for (const SystemColour& c : kSystemColours)
            if (c.index == index) return p.color(c.group, c.role);
        return p.color(QPalette::Window);
    }
    return QColor(vb & 0xFF, (vb >> 8) & 0xFF, (vb >> 16) & 0xFF);
}

std::int32_t VbFromColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

namespace {
constexpr char kSongFace[] = "AR PL UMing CN";
}  // namespace

QString FaceForFontName(const QString& name) {
    // Measured against the forms' label heights: AR PL UMing's 10.5- and
    // 12-point lines fit the 14- and 16-pixel labels the Song face was
    // designed for, as no other Debian face does.
    static const QString hei = QStringLiteral("WenQuanYi Zen Hei");
    static const QString song =
        QFontDatabase::hasFamily(QLatin1String(kSongFace)) ? QString::fromLatin1(kSongFace) : hei;
    for (const char* s : {"宋体", "新宋体", "SimSun", "NSimSun"})
        if (name.compare(QString::fromUtf8(s), Qt::CaseInsensitive) == 0) return song;
    for (const char* h : {"黑体", "SimHei", "MS Sans Serif"})
        if (name.compare(QString::fromUtf8(h), Qt::CaseInsensitive) == 0) return hei;
    return {};
}

void InstallFontSubstitutions() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* name : {"宋体", "新宋体", "SimSun", "NSimSun", "黑体", "SimHei", "MS Sans Serif"}) {
        const QString n = QString::fromUtf8(name);
        QFont::insertSubstitution(n, FaceForFontName(n));
    }
}

bool InstallToolkitTranslations() {
    static bool installed = false;
    if (installed || QCoreApplication::instance() == nullptr) return installed;
    static QTranslator* translator = new QTranslator;  // kept for the program's life
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    installed = QCoreApplication::installTranslator(translator);
    return installed;
}

// --- deferred deletion ------------------------------------------------------------

namespace detail {

namespace {

std::vector<std::function<void()>>& Pending() {
    static std::vector<std::function<void()>> pending;
    return pending;
}

void RunPending() {
    // A deletion may unload more: run until nothing is left.
    while (!Pending().empty()) {
        std::vector<std::function<void()>> now;
        now.swap(Pending());
        for (auto& fn : now) fn();
    }
}

}  // namespace

void DeferCall(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;  // without an application nothing can be freed safely
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // What was unloaded as the program ended is still freed, before the
        // application goes.
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { RunPending(); });
    }
    const bool first = Pending().empty();
    Pending().push_back(std::move(fn));
    if (first)
        QMetaObject::invokeMethod(
            app, [] { RunPending(); }, Qt::QueuedConnection);
}

void DeferDelete(std::unique_ptr<Control> doomed) {
    if (!doomed) return;
    if (QCoreApplication::instance() == nullptr) {
        (void)doomed.release();
        return;
    }
    DeferDeleteAny(std::move(doomed));
}

}  // namespace detail

// --- Container ----------------------------------------------------------------------

Container::Container() : alive_(std::make_shared<bool>(true)) {}

Container::~Container() = default;

void Container::SetScaleMode(forms::ScaleMode mode) {
    if (mode == scaleMode_) return;
    const float before = UnitsPerPixel();
    scaleMode_ = mode;
    const float factor = UnitsPerPixel() / before;
    for (Control* c : children_) {
        c->left_ *= factor;
        c->top_ *= factor;
        c->width_ *= factor;
        c->height_ *= factor;
    }
}

float Container::ScaleWidth() const {
    QWidget* w = ClientWidget();
    return w == nullptr ? 0.0f : static_cast<float>(w->width()) * UnitsPerPixel();
}

float Container::ScaleHeight() const {
    QWidget* w = ClientWidget();
    return w == nullptr ? 0.0f : static_cast<float>(w->height()) * UnitsPerPixel();
}

// --- Control ------------------------------------------------------------------------

Control::Control(Container* parent, QWidget* widget, BridgeLink* link, const QString& name,
                 std::int16_t index)
    : widget_(widget), link_(link), container_(parent), name_(name), index_(index) {
    InstallFontSubstitutions();
    InstallToolkitTranslations();
    if (link_ != nullptr) link_->owner = this;
    if (parent != nullptr) {
        containerAlive_ = parent->alive_;
        parent->children_.push_back(this);
        form_ = parent->OwnerForm();
        widget->setParent(parent->ClientWidget());
        // Controls take the font of their form, as at design.
        if (form_ != nullptr && form_ != this) {
            fontName_ = form_->FontName();
            fontSize_ = form_->FontSize();
            fontBold_ = form_->FontBold();
        }
    }
    // Moves without a button held raise MouseMove too, as the forms expect.
    widget->setMouseTracking(true);
    widget->setObjectName(index >= 0 ? QStringLiteral("%1(%2)").arg(name).arg(index) : name);
    // A control made on a form that is up already shows at once, as one made
    // before the form showed does with it.
    if (parent != nullptr && parent->ClientWidget() != nullptr && parent->ClientWidget()->isVisible())
        widget->show();
    HandleOf(widget);
    ApplyFont();
    ApplyColors();
}

Control::~Control() {
    if (link_ != nullptr && !widget_.isNull()) link_->owner = nullptr;
    if (container_ != nullptr && !containerAlive_.expired()) {
        auto& kids = container_->children_;
        kids.erase(std::remove(kids.begin(), kids.end(), this), kids.end());
    }
    delete widget_.data();
}

Hwnd Control::hWnd() const {
    return ExistingHandleOf(widget_.data());
}

Container* Control::Parent() const {
    return containerAlive_.expired() ? nullptr : container_;
}

QString Control::Place(const char* event) const {
    QString n = name_;
    if (index_ >= 0) n += QStringLiteral("(%1)").arg(index_);
    return n + QLatin1Char('_') + QLatin1String(event);
}

float Control::ParentUnitsPerPixel() const {
    Container* c = Parent();
    return c != nullptr ? c->UnitsPerPixel() : kTwipsPerPixel;
}

float Control::OwnUnitsPerPixel() const {
    return ParentUnitsPerPixel();
}

void Control::SetGeometryValues(float left, float top, float width, float height) {
    left_ = left;
    top_ = top;
    width_ = std::max(0.0f, width);
    height_ = std::max(0.0f, height);
    ApplyGeometry();
}

void Control::ApplyGeometry() {
    if (widget_.isNull()) return;
    const float u = ParentUnitsPerPixel();
    applyingGeometry_ = true;
    widget_->setGeometry(UnitsToPixels(left_, u), UnitsToPixels(top_, u), UnitsToPixels(width_, u),
                         UnitsToPixels(height_, u));
    applyingGeometry_ = false;
}

void Control::AdoptWidgetSize() {
    if (widget_.isNull() || applyingGeometry_) return;
    const float u = ParentUnitsPerPixel();
    if (widget_->width() != UnitsToPixels(width_, u)) width_ = static_cast<float>(widget_->width()) * u;
    if (widget_->height() != UnitsToPixels(height_, u)) height_ = static_cast<float>(widget_->height()) * u;
}

void Control::SetLeft(float v) {
    SetGeometryValues(v, top_, width_, height_);
}
void Control::SetTop(float v) {
    SetGeometryValues(left_, v, width_, height_);
}
void Control::SetWidth(float v) {
    SetGeometryValues(left_, top_, v, height_);
}
void Control::SetHeight(float v) {
    SetGeometryValues(left_, top_, width_, v);
}
void Control::Move(float left) {
    SetGeometryValues(left, top_, width_, height_);
}
void Control::Move(float left, float top) {
    SetGeometryValues(left, top, width_, height_);
}
void Control::Move(float left, float top, float width, float height) {
    SetGeometryValues(left, top, width, height);
}

bool Control::Visible() const {
    return visible_;
}

void Control::SetVisible(bool visible) {
    visible_ = visible;
    if (!widget_.isNull()) widget_->setVisible(visible);
}

bool Control::Enabled() const {
    return !widget_.isNull() && widget_->isEnabledTo(widget_->parentWidget());
}

void Control::SetEnabled(bool enabled) {
    if (!widget_.isNull()) widget_->setEnabled(enabled);
}

void Control::SetBackColor(std::int32_t vb) {
    backColor_ = vb;
    ApplyColors();
}

void Control::SetForeColor(std::int32_t vb) {
    foreColor_ = vb;
    ApplyColors();
}

void Control::ApplyColors() {
    if (widget_.isNull()) return;
    QPalette p = widget_->palette();
    const QColor back = ColorFromVb(backColor_);
    const QColor fore = ColorFromVb(foreColor_);
    for (QPalette::ColorRole r : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(r, back);
    // A disabled control shows its text in the system's grey, whatever its
    // ForeColor, as the user expects of a control that takes no input.
    const QPalette system = QApplication::palette();
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Active, r, fore);
        p.setColor(QPalette::Inactive, r, fore);
        p.setColor(QPalette::Disabled, r, system.color(QPalette::Disabled, r));
    }
    widget_->setPalette(p);
    widget_->setAutoFillBackground(PaintsBackground());
    widget_->update();
}

QString Control::ToolTipText() const {
    return widget_.isNull() ? QString() : widget_->toolTip();
}

void Control::SetToolTipText(const QString& text) {
    if (!widget_.isNull()) widget_->setToolTip(text);
}

void Control::SetFontName(const QString& name) {
    fontName_ = name;
    ApplyFont();
}

void Control::SetFontSize(float points) {
    if (points <= 0) return;
    fontSize_ = points;
    ApplyFont();
}

void Control::SetFontBold(bool bold) {
    fontBold_ = bold;
    ApplyFont();
}

QFont FormsFont(const QString& name, float points, bool bold) {
    QFont f(name);
    f.setPointSizeF(points);
    f.setBold(bold);
    // Below 17 pixels the Song face draws from its bitmap strikes, crisp
    // and within the cells the forms were laid out for, as the design's
    // own face did; larger sizes are smoothed.
    constexpr float kLargestBitmapPoints = 12.0f;
    if (points <= kLargestBitmapPoints && FaceForFontName(name) == QLatin1String(kSongFace))
        f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

QFont Control::EffectiveFont() const {
    return FormsFont(fontName_, fontSize_, fontBold_);
}

void Control::ApplyFont() {
    if (!widget_.isNull()) widget_->setFont(EffectiveFont());
}

void Control::Refresh() {
    if (!widget_.isNull()) widget_->repaint();
}

void Control::SetFocus() {
    if (!widget_.isNull()) widget_->setFocus(Qt::OtherFocusReason);
}

void Control::ZOrder(std::int16_t position) {
    if (widget_.isNull()) return;
    if (position == 0)
        widget_->raise();
    else
        widget_->lower();
}

namespace {

struct MouseArgs {
    std::int16_t button;
    std::int16_t shift;
    float x;
    float y;
};

}  // namespace

bool Control::BeforeEvent(QEvent* e) {
    // The event's button, keys and position in this control's own units.
    const auto mouseArgs = [this](const QMouseEvent* me) {
        const float u = OwnUnitsPerPixel();
        return MouseArgs{MouseButtonFromQt(me->button()), ShiftStateFromQt(me->modifiers()),
                         static_cast<float>(me->position().x()) * u,
                         static_cast<float>(me->position().y()) * u};
    };
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto [button, shift, x, y] = mouseArgs(static_cast<QMouseEvent*>(e));
            heldButtons_ = static_cast<std::int16_t>(heldButtons_ | button);
            if (e->type() == QEvent::MouseButtonDblClick && button == vbLeftButton) {
                afterDoubleClick_ = true;
                pressedLeft_ = true;
                if (onDblClick) Raise("DblClick", [&] { onDblClick(); });
                return false;
            }
            if (button == vbLeftButton) {
                pressedLeft_ = true;
                afterDoubleClick_ = false;
            }
            if (onMouseDown && button != 0)
                Raise("MouseDown", [&, button = button, shift = shift, x = x, y = y] {
                    onMouseDown(button, shift, x, y);
                });
            return false;
        }
        case QEvent::MouseButtonRelease: {
            const auto [button, shift, x, y] = mouseArgs(static_cast<QMouseEvent*>(e));
            const bool wasPressed = pressedLeft_;
            const bool wasDouble = afterDoubleClick_;
            heldButtons_ = static_cast<std::int16_t>(heldButtons_ & ~button);
            if (button == vbLeftButton) {
                pressedLeft_ = false;
                afterDoubleClick_ = false;
            }
            // The handlers may unload this control: take what is needed first.
            const bool inside = !widget_.isNull() &&
                                widget_->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint());
            const bool click =
                button == vbLeftButton && wasPressed && !wasDouble && inside && clickFromMouse_;
            if (onMouseUp && button != 0)
                Raise("MouseUp",
                      [&, button = button, shift = shift, x = x, y = y] { onMouseUp(button, shift, x, y); });
            if (click && onClick) Raise("Click", [&] { onClick(); });
            return false;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            // A button held here that is up now was released somewhere else.
            if ((heldButtons_ & ~MouseButtonsFromQt(me->buttons())) != 0) LoseCapture();
            if (widget_.isNull()) return true;
            const float u = OwnUnitsPerPixel();
            if (onMouseMove)
                Raise("MouseMove", [&] {
                    onMouseMove(MouseButtonsFromQt(me->buttons()), ShiftStateFromQt(me->modifiers()),
                                static_cast<float>(me->position().x()) * u,
                                static_cast<float>(me->position().y()) * u);
                });
            return false;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(e);
            // A key the focused control left alone comes on to its parents;
            // it was raised for that control already. The next key may be
            // made at the same address: only the same event reaching a
            // parent of the control that had it is the one passed on.
            static QEvent* lastKey = nullptr;
            static QEvent::Type lastType = QEvent::None;
            static quint64 lastTime = 0;
            static int lastCode = 0;
            static QPointer<QWidget> lastReceiver;
            if (e == lastKey && e->type() == lastType && ke->timestamp() == lastTime &&
                ke->key() == lastCode && !lastReceiver.isNull() && !widget_.isNull() &&
                widget_ != lastReceiver && widget_->isAncestorOf(lastReceiver))
                return false;
            lastKey = e;
            lastType = e->type();
            lastTime = ke->timestamp();
            lastCode = ke->key();
            lastReceiver = widget_;
            const bool down = e->type() == QEvent::KeyPress;
            std::int16_t code = static_cast<std::int16_t>(VirtualKeyFromQt(ke->key(), ke->modifiers()));
            const std::int16_t shift = ShiftStateFromQt(ke->modifiers());
            Form* form = form_;
            // The form sees keys before its controls when it previews them.
            if (code != 0 && form != nullptr && form != this && form->KeyPreview()) {
                if (down)
                    form->RaiseKeyDown(code, shift);
                else
                    form->RaiseKeyUp(code, shift);
            }
            if (code != 0) {
                if (down && onKeyDown) Raise("KeyDown", [&] { onKeyDown(code, shift); });
                if (!down && onKeyUp) Raise("KeyUp", [&] { onKeyUp(code, shift); });
            }
            // Enter and Esc press the default and cancel buttons before the
            // control sees them as characters (a key filter would drop them).
            if (down && form != nullptr &&
                (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Escape)) {
                if (form->PressDefaultOrCancel(ke->key() == Qt::Key_Escape, this)) return true;
            }
            // Delete types no character (its text is DEL on some systems),
            // and Tab moves the focus: neither reaches a key filter.
            const bool noCharacter =
                ke->key() == Qt::Key_Delete || ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab;
            if (down && !ke->text().isEmpty() && !noCharacter) {
                std::int16_t ascii = static_cast<std::int16_t>(ke->text().at(0).unicode());
                if (form != nullptr && form != this && form->KeyPreview()) form->RaiseKeyPress(ascii);
                if (ascii != 0 && onKeyPress) Raise("KeyPress", [&] { onKeyPress(ascii); });
                if (ascii == 0) return true;  // the handler took the character away
            }
            return false;
        }
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            if (heldButtons_ != 0) LoseCapture();
            return false;
        case QEvent::EnabledChange:
            if (heldButtons_ != 0 && !widget_.isNull() && !widget_->isEnabled()) LoseCapture();
            return false;
        case QEvent::FocusIn:
            if (onGotFocus) Raise("GotFocus", [&] { onGotFocus(); });
            return false;
        case QEvent::FocusOut:
            if (onLostFocus) Raise("LostFocus", [&] { onLostFocus(); });
            return false;
        default:
            return false;
    }
}

void Control::LoseCapture() {
    heldButtons_ = 0;
    pressedLeft_ = false;
    afterDoubleClick_ = false;
    if (onLostCapture) Raise("LostCapture", [&] { onLostCapture(); });
}

void Control::AfterEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // A control answers its own mouse: nothing goes on to the
            // control under it, as with separate windows.
            e->accept();
            break;
        default:
            break;
    }
}

}  // namespace tolvanix::platform::forms
