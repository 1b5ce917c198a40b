// The custom file types dialog eForm "扩展类型": the sixteen built-in types
// beside the user's own list of up to 26 extensions, which the dialog edits
// in List2 and stores with Apply (the MyType key in one write, and the
// playable patterns at once).
#pragma once

#include <QString>
#include <QStringList>

#include "dialogs/dialog_frame.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace tolvanix {

// The custom types the patterns name ("*.TS;*.OGG" gives TS, OGG).
QStringList CustomTypesOf(const QString& patterns);
// The patterns of the types ("*." + each, joined by ";").
QString PatternsOf(const QStringList& types);

class EForm : public DialogFrame {
  public:
    EForm();

    // Back to front: frames and headings first; the rest in the tab order.
    platform::forms::Shape Shape1{this, "Shape1"};
    platform::forms::Shape Shape2{this, "Shape2"};
    platform::forms::Label Lab1{this, "Lab1"};
    platform::forms::Label Lab2{this, "Lab2"};
    platform::forms::TextBox Text1{this, "Text1"};
    platform::forms::CommandButton Comm3{this, "Comm3"};  // "添加"
    platform::forms::CommandButton Comm4{this, "Comm4"};  // "删除"
    platform::forms::CommandButton Comm1{this, "Comm1"};  // "应用"
    platform::forms::ListBox List2{this, "List2"};        // the custom types being edited
    platform::forms::CommandButton Comm2{this, "Comm2"};  // "取消"
    platform::forms::ListBox List1{this, "List1"};        // the built-in types

    // Fills List2 from the applied patterns, dropping what was not applied.
    void ShowMyTypeList();
    void Lab2_DblClick() { ShowMyTypeList(); }
    void Add();
    void Delete();
    void Apply();

  private:
    void Design();
    void Form_Load();
};

extern platform::forms::FormHolder<EForm> eForm;

}  // namespace tolvanix
