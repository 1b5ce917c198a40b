// The controls of the forms, with the VB properties and events the player
// uses. Each is made on a container (a form or a picture box) with its name
// and, for elements of a control array, its index:
//
//   Label LabPlayInfo{this, "LabPlayInfo"};
//
// List texts, captions and values read back exactly what was set.
// UI thread only.
#pragma once

#include <QImage>
#include <QStringList>

#include "platform/forms/control.h"
#include "platform/forms/picture.h"

class QLabel;
class QListWidget;
class QLineEdit;
class QTextEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QComboBox;

namespace tolvanix::platform::forms {

// Alignment of labels and text boxes.
inline constexpr std::int16_t vbLeftJustify = 0;
inline constexpr std::int16_t vbRightJustify = 1;
inline constexpr std::int16_t vbCenter = 2;

class Label : public Control {
  public:
    Label(Container* parent, const QString& name, std::int16_t index = -1);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    std::int16_t Alignment() const { return alignment_; }
    void SetAlignment(std::int16_t a);
    // 0 transparent, 1 opaque (the default).
    std::int16_t BackStyle() const { return backStyle_; }
    void SetBackStyle(std::int16_t s);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);
    // "&" marks an access key (not shown) unless this is off; "&&" shows "&".
    bool UseMnemonic() const { return useMnemonic_; }
    void SetUseMnemonic(bool on);

    // The caption changed (set to another text).
    std::function<void()> onChange;

  protected:
    bool PaintsBackground() const override { return backStyle_ != 0; }

  private:
    QLabel* label() const;
    void Show();
    QString caption_;
    std::int16_t alignment_ = vbLeftJustify;
    std::int16_t backStyle_ = 1;
    bool autoSize_ = false;
    bool wordWrap_ = false;
    bool useMnemonic_ = true;
};

class PictureBox : public Control, public Container {
  public:
    PictureBox(Container* parent, const QString& name, std::int16_t index = -1);
    QWidget* ClientWidget() const override { return widget(); }
    Form* OwnerForm() override { return ParentForm(); }

    const Picture& GetPicture() const { return picture_; }
    void SetPicture(const Picture& p);
    // The persistent drawing surface (what AutoRedraw keeps): the size of the
    // client area, filled with BackColor by Cls. Draw into it, then Refresh.
    QImage& Canvas();
    // The picture as shown: background, picture and drawing (the Image
    // property: what SavePicture of the box writes).
    QImage Snapshot() const;
    void Cls();
    bool AutoRedraw() const { return autoRedraw_; }
    void SetAutoRedraw(bool on) { autoRedraw_ = on; }
    // 0 none, 1 fixed single.
    std::int16_t BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(std::int16_t s);

    std::function<void()> onPaint;
    std::function<void()> onResize;

    bool BeforeEvent(QEvent* e) override;
    void AfterEvent(QEvent* e) override;

  protected:
    float OwnUnitsPerPixel() const override { return UnitsPerPixel(); }

  private:
    friend class PictureSurface;
    void PaintSurface(QWidget* w);
    Picture picture_;
    QImage canvas_;
    bool autoRedraw_ = false;
    std::int16_t borderStyle_ = 1;
};

class Image : public Control {
  public:
    Image(Container* parent, const QString& name, std::int16_t index = -1);
    const Picture& GetPicture() const { return picture_; }
    void SetPicture(const Picture& p);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool on);

  protected:
    bool PaintsBackground() const override { return false; }

  private:
    friend class ImageSurface;
    Picture picture_;
    bool stretch_ = false;
};

class ListBox : public Control {
  public:
    ListBox(Container* parent, const QString& name, std::int16_t index = -1);
    // index -1: at the end. Answers the index it went to (NewIndex).
    int AddItem(const QString& text, int index = -1);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const;
    // Throws FormsError(381) for an index outside the list.
    QString List(int index) const;
    void SetList(int index, const QString& text);
    QStringList items() const;
    int ListIndex() const;
    // Raises Click when the index changes, as a click would.
    void SetListIndex(int index);
    std::int32_t ItemData(int index) const;
    void SetItemData(int index, std::int32_t data);
    int TopIndex() const;
    void SetTopIndex(int index);
    int NewIndex() const { return newIndex_; }
    // Owner-drawn rows of fixed height: the list's container gets
    // WM_MEASUREITEM now and WM_DRAWITEM for every row it paints.
    void SetOwnerDrawFixed(bool on);
    bool OwnerDrawFixed() const { return ownerDraw_; }
    int RowHeight() const { return rowHeight_; }

    QListWidget* list() const;

  private:
    void CheckIndex(int index) const;
    int newIndex_ = -1;
    bool ownerDraw_ = false;
    int rowHeight_ = 0;
    bool settingIndex_ = false;
};

class TextBox : public Control {
  public:
    TextBox(Container* parent, const QString& name, std::int16_t index = -1, bool multiLine = false);
    QString Text() const;
    void SetText(const QString& text);
    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);
    QString SelText() const;
    bool Locked() const;
    void SetLocked(bool on);
    // The text limit, in ANSI bytes (0: none). It holds for what the user
    // types, pastes or commits through an input method, which is cut to what
    // still fits; text set by code is never cut. Single-line boxes only.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);
    // A user's edit (typing, an input-method commit, a paste) that would
    // leave a text the rule refuses is refused whole; text set by code is
    // not tested. An empty rule takes every text. Single-line boxes only.
    void SetInputRule(std::function<bool(const QString& text)> rule);
    bool MultiLine() const { return multiLine_; }
    std::int16_t Alignment() const { return alignment_; }
    void SetAlignment(std::int16_t a);
    // 0 none, 1 fixed single (the default).
    std::int16_t BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(std::int16_t s);

    std::function<void()> onChange;

    QLineEdit* line() const;
    QTextEdit* text() const;

  private:
    friend class TextLimit;
    bool multiLine_;
    int maxLength_ = 0;
    std::int16_t alignment_ = vbLeftJustify;
    std::int16_t borderStyle_ = 1;
    std::function<bool(const QString&)> inputRule_;
    bool settingText_ = false;  // the text comes from code, not from the user
    QString lastText_;          // the text before the edit being judged
};

class CommandButton : public Control {
  public:
    CommandButton(Container* parent, const QString& name, std::int16_t index = -1);
    QString Caption() const;
    void SetCaption(const QString& caption);
    // Enter presses the default button, Esc the cancel button of the form
    // (also while the button is outside the visible area).
    bool Default() const { return default_; }
    void SetDefault(bool on);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool on);
    // What a click does: the Click event.
    void PerformClick();

  private:
    QPushButton* button() const;
    bool default_ = false;
    bool cancel_ = false;
};

inline constexpr std::int16_t vbUnchecked = 0;
inline constexpr std::int16_t vbChecked = 1;
inline constexpr std::int16_t vbGrayed = 2;

class CheckBox : public Control {
  public:
    CheckBox(Container* parent, const QString& name, std::int16_t index = -1);
    QString Caption() const;
    void SetCaption(const QString& caption);
    std::int16_t Value() const;
    // Raises Click when the value changes, as the user's click does.
    void SetValue(std::int16_t value);

  private:
    QCheckBox* box() const;
};

class OptionButton : public Control {
  public:
    OptionButton(Container* parent, const QString& name, std::int16_t index = -1);
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool Value() const;
    // Setting true clears the other option buttons of the container and
    // raises Click.
    void SetValue(bool value);

  private:
    QRadioButton* button() const;
};

class ComboBox : public Control {
  public:
    // style 0: a text box with a drop-down list; 2: a drop-down list only.
    ComboBox(Container* parent, const QString& name, std::int16_t index = -1, std::int16_t style = 0);
    int AddItem(const QString& text, int index = -1);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const;
    QString List(int index) const;
    QStringList items() const;
    int ListIndex() const;
    void SetListIndex(int index);
    std::int32_t ItemData(int index) const;
    void SetItemData(int index, std::int32_t data);
    QString Text() const;
    void SetText(const QString& text);
    std::int16_t Style() const { return style_; }

    std::function<void()> onChange;

    QComboBox* combo() const;

  private:
    std::int16_t style_;
};

// Shape kinds.
inline constexpr std::int16_t vbShapeRectangle = 0;
inline constexpr std::int16_t vbShapeSquare = 1;
inline constexpr std::int16_t vbShapeOval = 2;
inline constexpr std::int16_t vbShapeCircle = 3;
inline constexpr std::int16_t vbShapeRoundedRectangle = 4;
inline constexpr std::int16_t vbShapeRoundedSquare = 5;

// Shapes and lines draw only; the mouse goes through them.
class Shape : public Control {
  public:
    Shape(Container* parent, const QString& name, std::int16_t index = -1);
    std::int16_t Kind() const { return kind_; }
    void SetKind(std::int16_t k);
    // 0 transparent (the default), 1 opaque: BackColor inside.
    std::int16_t BackStyle() const { return backStyle_; }
    void SetBackStyle(std::int16_t s);
    // 0 solid, 1 transparent (the default).
    std::int16_t FillStyle() const { return fillStyle_; }
    void SetFillStyle(std::int16_t s);
    std::int32_t FillColor() const { return fillColor_; }
    void SetFillColor(std::int32_t c);
    std::int32_t BorderColor() const { return borderColor_; }
    void SetBorderColor(std::int32_t c);
    // 0 transparent, 1 solid (the default), 2 dashes, 3 dots.
    std::int16_t BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(std::int16_t s);
    std::int16_t BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(std::int16_t w);

  protected:
    bool PaintsBackground() const override { return false; }

  private:
    friend class ShapeSurface;
    std::int16_t kind_ = vbShapeRectangle;
    std::int16_t backStyle_ = 0;
    std::int16_t fillStyle_ = 1;
    std::int32_t fillColor_ = 0;
    std::int32_t borderColor_ = 0;
    std::int16_t borderStyle_ = 1;
    std::int16_t borderWidth_ = 1;
};

class Line : public Control {
  public:
    Line(Container* parent, const QString& name, std::int16_t index = -1);
    float X1() const { return x1_; }
    float Y1() const { return y1_; }
    float X2() const { return x2_; }
    float Y2() const { return y2_; }
    void SetX1(float v);
    void SetY1(float v);
    void SetX2(float v);
    void SetY2(float v);
    void SetPoints(float x1, float y1, float x2, float y2);
    std::int32_t BorderColor() const { return borderColor_; }
    void SetBorderColor(std::int32_t c);
    std::int16_t BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(std::int16_t w);

  protected:
    bool PaintsBackground() const override { return false; }
    void ApplyGeometry() override;

  private:
    friend class LineSurface;
    float x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    std::int32_t borderColor_ = 0;
    std::int16_t borderWidth_ = 1;
};

}  // namespace tolvanix::platform::forms
