// The base of every form and control: a widget, a name, the VB properties
// every control has and the events every control raises.
//
// Geometry is kept as logical values in the container's scale units (twips
// unless the container's ScaleMode is pixels; a form's own geometry is
// always twips) and never read back from the widget's pixels, so a value set
// reads back exactly. Only a size the user or the window system gives the
// widget (resizing a form) is taken over from its pixels.
//
// Every event handler runs behind the barrier: a throw is logged once with
// the control's name and the event, and the program goes on.
// UI thread only.
#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/forms/units.h"
#include "platform/win/guard.h"
#include "platform/win/window_handle.h"

class QEvent;

namespace tolvanix::platform::forms {

class Control;
class Form;
struct BridgeLink;

// Mouse buttons of the mouse events.
inline constexpr std::int16_t vbLeftButton = 1;
inline constexpr std::int16_t vbRightButton = 2;
inline constexpr std::int16_t vbMiddleButton = 4;

// What holds controls: a form or a picture box. It decides the units of its
// children's geometry.
class Container {
  public:
    virtual ~Container();
    virtual QWidget* ClientWidget() const = 0;
    virtual Form* OwnerForm() = 0;

    forms::ScaleMode ScaleMode() const { return scaleMode_; }
    // Children keep their place in pixels; their logical values are
    // expressed in the new units.
    void SetScaleMode(forms::ScaleMode mode);
    float UnitsPerPixel() const { return scaleMode_ == forms::ScaleMode::kPixels ? 1.0f : kTwipsPerPixel; }
    // Client area in scale units.
    float ScaleWidth() const;
    float ScaleHeight() const;

    const std::vector<Control*>& Children() const { return children_; }
    // Expires when the container is destroyed.
    std::weak_ptr<bool> AliveToken() const { return alive_; }

  protected:
    Container();

  protected:
    // Expires when the container is destroyed.
    std::shared_ptr<bool> alive_;

  private:
    friend class Control;
    forms::ScaleMode scaleMode_ = forms::ScaleMode::kTwips;
    std::vector<Control*> children_;
};

class Control {
  public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    QWidget* widget() const { return widget_.data(); }
    Hwnd hWnd() const;
    const QString& Name() const { return name_; }
    // Index in its control array, -1 for a control that is not in one.
    std::int16_t Index() const { return index_; }
    Container* Parent() const;  // null for a form
    Form* ParentForm() const { return form_; }

    // --- geometry (container units; twips for a form) ---
    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    void SetLeft(float v);
    void SetTop(float v);
    void SetWidth(float v);
    void SetHeight(float v);
    void Move(float left);
    void Move(float left, float top);
    void Move(float left, float top, float width, float height);

    // --- state ---
    // The Visible property: a control of a hidden form keeps true.
    bool Visible() const;
    virtual void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    std::int32_t BackColor() const { return backColor_; }
    void SetBackColor(std::int32_t vb);
    std::int32_t ForeColor() const { return foreColor_; }
    void SetForeColor(std::int32_t vb);
    QString ToolTipText() const;
    void SetToolTipText(const QString& text);
    QString Tag() const { return tag_; }
    void SetTag(const QString& tag) { tag_ = tag; }

    // --- font: "宋体" and its relatives map to the installed CJK font ---
    QString FontName() const { return fontName_; }
    void SetFontName(const QString& name);
    float FontSize() const { return fontSize_; }
    void SetFontSize(float points);
    bool FontBold() const { return fontBold_; }
    void SetFontBold(bool bold);
    // The font actually used (after the mapping).
    QFont EffectiveFont() const;

    // Repaint at once.
    void Refresh();
    void SetFocus();
    // 0: to the front of its siblings, 1: to the back.
    void ZOrder(std::int16_t position = 0);

    // --- events ---
    std::function<void()> onClick;
    std::function<void()> onDblClick;
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> onMouseDown;
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> onMouseMove;
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> onMouseUp;
    // A mouse button pressed on this control will bring no MouseUp here: the
    // release went elsewhere (a move arrives with the button up), the window
    // lost the activation, or the control was hidden or disabled meanwhile.
    std::function<void()> onLostCapture;
    std::function<void(std::int16_t& keyCode, std::int16_t shift)> onKeyDown;
    std::function<void(std::int16_t& keyCode, std::int16_t shift)> onKeyUp;
    std::function<void(std::int16_t& keyAscii)> onKeyPress;
    std::function<void()> onGotFocus;
    std::function<void()> onLostFocus;

    // Runs fn behind the barrier, named after this control and the event.
    template <class F>
    bool Raise(const char* event, F&& fn) {
        return RunGuarded(Place(event), std::forward<F>(fn));
    }
    QString Place(const char* event) const;

    // Called by the control's widget before and after Qt handles an event.
    // Answers true to stop the event there.
    virtual bool BeforeEvent(QEvent* e);
    virtual void AfterEvent(QEvent* e);

  protected:
    friend class Container;
    // widget: made by the subclass (a detail::Bridged widget, whose link is
    // `link`), owned here and by its Qt parent. parent null: a form.
    Control(Container* parent, QWidget* widget, struct BridgeLink* link, const QString& name,
            std::int16_t index);

    // Pixel geometry from the logical values.
    virtual void ApplyGeometry();
    virtual void ApplyColors();
    virtual void ApplyFont();
    // Units of this control's own coordinates (mouse positions).
    virtual float OwnUnitsPerPixel() const;
    float ParentUnitsPerPixel() const;
    // Whether the widget gets its background from BackColor.
    virtual bool PaintsBackground() const { return true; }

    void SetGeometryValues(float left, float top, float width, float height);
    // Forgets the buttons held here and raises LostCapture.
    void LoseCapture();
    // Takes a size the widget got from outside (the user resized a form).
    void AdoptWidgetSize();

    QPointer<QWidget> widget_;
    BridgeLink* link_ = nullptr;
    Container* container_ = nullptr;
    std::weak_ptr<bool> containerAlive_;
    Form* form_ = nullptr;
    QString name_;
    std::int16_t index_ = -1;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::int32_t backColor_ = kColorButtonFace;
    std::int32_t foreColor_ = kColorButtonText;
    QString fontName_ = QStringLiteral("宋体");
    float fontSize_ = 9.0f;
    bool fontBold_ = false;
    QString tag_;
    bool applyingGeometry_ = false;
    bool visible_ = true;
    // Mouse state for Click and DblClick.
    bool pressedLeft_ = false;
    bool afterDoubleClick_ = false;
    // Buttons pressed here and not yet released (vbLeftButton | ...).
    std::int16_t heldButtons_ = 0;
    // Raise Click on a left press and release inside (labels, pictures,
    // forms); buttons raise it from their own signal instead.
    bool clickFromMouse_ = true;
};

// The installed face that stands for a Windows font name: the Song names
// ("宋体", "新宋体", "SimSun", "NSimSun") take the Song face when it is
// installed, else the Hei face; the Hei names ("黑体", "SimHei") and
// "MS Sans Serif" take the Hei face. Empty for any other name.
QString FaceForFontName(const QString& name);
// Maps those font names to their faces for every QFont; done once.
void InstallFontSubstitutions();
// The toolkit's own texts (the file dialogs' labels and buttons, the text
// boxes' menus) in Chinese, whatever the system's language, from Qt's own
// translations; done once. False when they are not installed.
bool InstallToolkitTranslations();

// How a control's widget finds the control; cleared when the control goes.
struct BridgeLink {
    Control* owner = nullptr;
};

namespace detail {

// The widget of a control: hands its events to the control first.
template <class W>
class Bridged : public W, public BridgeLink {
  public:
    using W::W;

  protected:
    bool event(QEvent* e) override {
        Control* o = owner;
        if (o != nullptr && o->BeforeEvent(e)) return true;
        const bool r = W::event(e);
        if (owner != nullptr) owner->AfterEvent(e);
        return r;
    }
};

// Keeps an object alive until the event loop comes back: forms and
// controls unloaded from inside their own handlers are freed then.
void DeferDelete(std::unique_ptr<Control> doomed);
void DeferCall(std::function<void()> fn);  // runs fn then; drops it without an application

template <class T>
void DeferDeleteAny(std::unique_ptr<T> doomed) {
    if (!doomed) return;
    T* raw = doomed.release();
    DeferCall([raw] { delete raw; });
}

}  // namespace detail
}  // namespace tolvanix::platform::forms
