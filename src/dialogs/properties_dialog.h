// The properties dialog aForm "属性": the open file's name, folder, format
// and length, and a look into the graph that plays it. The lower half,
// unfolded with " 滤镜信息↓", shows for the selected filter the class and
// file it is registered under (from the inventory of registered filters,
// built on the first unfolding of each opening), its pins, and for the
// selected pin its direction, the media type of its connection and the pin
// it is connected to. The dialog only shows; it changes nothing.
#pragma once

#include <QString>

#include <cstdint>

#include "dialogs/dialog_frame.h"
#include "platform/forms/controls.h"
#include "platform/media/filgraph.h"

namespace tolvanix {

// The filter whose pins the pin list shows; dropped when the dialog closes,
// so that it does not keep a released graph's element alive.
extern platform::FilterInfoPtr& gSelectedFilter;

// The captions of the unfold button in its two states.
inline constexpr char16_t kFoldedCaption[] = u" 滤镜信息↓";
inline constexpr char16_t kUnfoldedCaption[] = u" 滤镜信息↑";
// The dialog's outer height folded and unfolded, twips.
inline constexpr float kFoldedHeight = 2490;
inline constexpr float kUnfoldedHeight = 5730;

// A length as the dialog shows it: "3:05" gives "3分5秒".
QString LengthText(const QString& playTime);
// The lines of the pin information for the pin of that name (the last of
// several); empty when the connected pin cannot be asked for.
QString PinInfoText(const platform::FilterInfoPtr& filter, const QString& pinName);

class AForm : public DialogFrame {
  public:
    AForm();

    platform::forms::Label Lab1{this, "Lab1"};
    platform::forms::TextBox Text1{this, "Text1"};
    platform::forms::Label Label1{this, "Label1"};
    platform::forms::TextBox Text2{this, "Text2"};
    platform::forms::Label Label3{this, "Label3"};
    platform::forms::TextBox Text3{this, "Text3"};
    platform::forms::Label Label2{this, "Label2"};
    platform::forms::TextBox Text4{this, "Text4"};
    platform::forms::ListBox ListUseFilter{this, "ListUseFilter"};
    platform::forms::CommandButton Comm1{this, "Comm1"};  // "确定"
    platform::forms::CommandButton Comm3{this, "Comm3"};  // unfold and fold, Enter
    platform::forms::CommandButton Comm2{this, "Comm2"};  // "取消", Esc only
    platform::forms::TextBox TextFilterInfo{this, "TextFilterInfo", -1, true};
    platform::forms::ListBox ListUsePin{this, "ListUsePin"};
    platform::forms::TextBox TextUsePinInfo{this, "TextUsePinInfo", -1, true};
    // The inventory of registered filters, out of sight.
    platform::forms::ListBox ListDeviceClassName{this, "ListDeviceClassName"};
    platform::forms::ListBox ListDeviceClassID{this, "ListDeviceClassID"};
    platform::forms::ListBox ListRegistFilterName{this, "ListRegistFilterName"};
    platform::forms::ListBox ListRegistFilterID{this, "ListRegistFilterID"};
    platform::forms::ListBox ListRegistFilterFile{this, "ListRegistFilterFile"};

    void Comm3_Click();
    void ListUseFilter_Click();
    void ListUseFilter_MouseMove(float x, float y);
    void ListUsePin_Click();
    // Fills ListUseFilter with the graph's filters; nothing for no graph.
    void ListGraphFilters(const platform::FilgraphPtr& graph);
    // The pins of the filters named as the selected filter row.
    void ListFilterPins(const platform::FilgraphPtr& graph);
    void ShowPinInfo();

    // 1 once this opening has built the inventory.
    std::int16_t InventoryBuilt() const { return inventoryBuilt_; }
    const platform::FilgraphPtr& InspectedGraph() const { return inspected_; }

  private:
    void Design();
    void Form_Load();

    std::int16_t inventoryBuilt_ = 0;
    platform::FilgraphPtr inspected_;
};

extern platform::forms::FormHolder<AForm> aForm;

}  // namespace tolvanix
