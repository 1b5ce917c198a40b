// Text fields (DefineEditText, read by swf_read.h): their definition, the
// text each placed field shows, and that text laid out into lines within the
// field.
//
// A field shows its text in its font's embedded glyphs when it asks for
// them (UseOutlines) and the font has them, else in the device face: the
// forms' own CJK face ("宋体" as the forms map it), bold or italic as the
// font says. Its lines wrap at its width when it asks for word wrap and
// break at line ends; they keep its margins, indent, leading and
// alignment; a password field shows stars; an auto-size field grows to its
// text (in width too without word wrap); everything stays within the
// field's bounds, and the border and white background are drawn when asked.
// An HTML field shows its text with the tags removed and the entities
// decoded. Fields are not editable.
//
// Units are twips of the field. UI thread only: the device face is a QFont.
#pragma once

#include <QByteArrayView>
#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/flash/swf_character.h"
#include "platform/flash/swf_types.h"

namespace tolvanix::platform::swf {

enum class TextAlign : std::uint8_t { Left, Right, Center, Justify };

struct EditTextCharacter : public Character {
    explicit EditTextCharacter(std::uint16_t id) : Character(CharacterKind::EditText, id) {}
    TwipsRect bounds;
    bool wordWrap = false, multiline = false, password = false, autoSize = false, border = false,
         html = false, useOutlines = false;
    std::uint16_t fontId = 0;  // 0: no font given
    double fontHeight = 240;   // twips of one em
    Rgba color{0, 0, 0, 255};
    TextAlign align = TextAlign::Left;
    double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
    // The timeline variable whose value the field shows, as the file names it.
    QString variableName;
    // The text the field starts with, as the file gives it (markup and all
    // for an HTML field).
    QString initialText;
};

// The text cut to maxChars characters, never inside a surrogate pair.
QString CutText(const QString& text, int maxChars);

// The text of an HTML field as it shows: tags removed, entities decoded; a
// <br> and the end of a paragraph break the line in a multiline field.
QString HtmlToPlain(const QString& html, bool multiline);

// The device face at a size of pixelSize (an em of that many units).
QFont DeviceFace(int pixelSize, bool bold, bool italic);

// One piece of laid-out text: a run of the device face, or one glyph of the
// embedded font, its baseline starting at (x, y).
struct FieldPiece {
    double x = 0, y = 0;
    QString text;    // device face
    int glyph = -1;  // embedded glyph
};

struct FieldLayout {
    TwipsRect bounds;  // the field's, grown by auto-size
    bool outlines = false;
    double glyphScale = 1;  // font units to twips, for embedded glyphs
    std::vector<FieldPiece> pieces;
    std::int64_t glyphs = 0;  // the drawing work it costs
};

// A placed text field and the text it shows: the definition's at first. A
// field bound to a variable shows that variable's value: whoever keeps the
// variables sets it here whenever it changes (SetText), and the field lays
// itself out again when next drawn.
class TextField {
  public:
    TextField(std::shared_ptr<const EditTextCharacter> definition, int maxChars);
    const EditTextCharacter& Definition() const { return *definition_; }
    const std::shared_ptr<const EditTextCharacter>& DefinitionPtr() const { return definition_; }
    // The text as the field was given it (markup for an HTML field).
    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    // The text laid out in the font (null: none, or not a font).
    const FieldLayout& Layout(const std::shared_ptr<const Character>& font);

  private:
    std::shared_ptr<const EditTextCharacter> definition_;
    int maxChars_;
    QString text_;
    bool stale_ = true;
    std::shared_ptr<const Character> laidFont_;
    FieldLayout layout_;
};

// The field of a placed character when it is a text field, else null.
std::shared_ptr<TextField> MakeTextField(const std::shared_ptr<const Character>& character, int maxChars);

// The field's text laid out (a pure function of its arguments).
FieldLayout LayoutField(const EditTextCharacter& field, const QString& shown, const FontCharacter* font);

}  // namespace tolvanix::platform::swf
