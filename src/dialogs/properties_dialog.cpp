/*
 * Fills the properties dialog aForm. It shows the media path's name, folder, extension and length,
 * and for an opened file or disc it browses a filter graph. Form_Load picks the graph into
 * inspected_ and lists its filters. Picking a filter looks its name up in hidden registry lists,
 * lists its pins and keeps it in gSelectedFilter; picking a pin shows its direction, media type
 * and connected filter. Comm3 folds and unfolds the dialog, and the first unfold after each load
 * builds the registry lists. Unloading releases both the filter and the graph.
 */
#include "dialogs/properties_dialog.h"

#include "core/graph_build.h"
#include "core/playback_state.h"
#include "core/step_guard.h"
#include "core/utilities.h"
#include "dialogs/filter_inventory.h"
#include "platform/forms/units.h"
#include "platform/text/val.h"
#include "platform/win/window_proc.h"
#include "videowindow/segment_preview.h"

namespace tolvanix {

platform::forms::FormHolder<AForm> aForm;
// On the heap: a filter of a graph is not let go by a static destructor.
platform::FilterInfoPtr& gSelectedFilter = *new platform::FilterInfoPtr;

namespace {

using platform::FilgraphPtr;
using platform::FilterInfoPtr;
using platform::PinInfoPtr;
using platform::forms::RGB;

constexpr std::int32_t kLabelColour = RGB(255, 128, 255);
constexpr std::int32_t kValueColour = RGB(0, 0, 255);
// The tooltip shown when the mouse is not over a row.
constexpr char16_t kFilterListTip[] = u"当前滤镜";
// Line breaks within the multi-line info boxes.
const QString kCrLf = QStringLiteral("\r\n");

// Captions sit in one column at left 150, with their value boxes at 990 beside them.
void CaptionLabel(platform::forms::Label& label, const QString& text, float top) {
    label.SetCaption(text);
    label.Move(150, top, 840, 210);
    label.SetBackStyle(0);
    label.SetForeColor(kLabelColour);
    UseDialogFont(label);
}

void ValueBox(platform::forms::TextBox& box, float top, float width) {
    box.Move(990, top, width, 210);
    box.SetBorderStyle(0);
    box.SetAlignment(platform::forms::vbRightJustify);
    box.SetForeColor(kValueColour);
    // Value boxes are always locked: the dialog only displays.
    box.SetLocked(true);
}

void InfoBox(platform::forms::TextBox& box, float left, float top, float height, const QString& tip) {
    box.Move(left, top, 5970, height);
    box.SetLocked(true);
    box.SetToolTipText(tip);
}

QString NameOf(const FilterInfoPtr& filter) {
    // A null filter, or one whose name cannot be read, gives an empty string.
    return filter ? filter->Name().value_or(QString()) : QString();
}

// The graph the dialog looks into: the selected screen's during the
// segment preview of a file, else the main one.
FilgraphPtr ChooseInspectedGraph() {
    // A file opened seekable and shown as segments uses the preview graph of segment 1 to 4; every
    // other case uses the main graph.
    if (gMediaKind == MediaFile && gOpenMode == OpenSeekable && gViewMode == ViewSegments &&
        gCurSegment >= 1 && gCurSegment <= 4)
        return gPreviewGraphs.at(static_cast<size_t>(gCurSegment));
    return gMediaControl;
}

}  // namespace

QString LengthText(const QString& playTime) {
    // The text before the colon gives the minutes and the text after it the seconds, each read as
    // a whole number: "3:07" gives "3分7秒".
    const qsizetype colon = playTime.indexOf(u':');
    const QString minutes = colon < 0 ? playTime : playTime.left(colon);
    const QString seconds = colon < 0 ? QString() : playTime.mid(colon + 1);
    const auto plain = [](const QString& part) {
        return QString::number(static_cast<qint64>(platform::Val(part.trimmed())));
    };
    return plain(minutes) + QStringLiteral("分") + plain(seconds) + QStringLiteral("秒");
}

// Pin names are matched ignoring case. The loop goes on after a match, so the last matching pin
// decides the text. A null filter, unreadable pins or no match give an empty text.
QString PinInfoText(const FilterInfoPtr& filter, const QString& pinName) {
    QString text;
    if (!filter) return text;
    auto pins = filter->Pins();
    if (!pins) return text;
    const QString wanted = pinName.toLower();
    for (const PinInfoPtr& pin : *pins) {
        if (!pin || pin->Name().value_or(QString()).toLower() != wanted) continue;
        auto peer = pin->ConnectedTo();
        // An empty peer result from a matching pin returns the text built so far.
        if (!peer) return text;  // the connected pin cannot be asked for: what stood stays
        QString media = QStringLiteral("二、媒体类型");
        QString place = QStringLiteral("三、连接位置");
        // A pin with no connected peer keeps the two headings without details.
        if (const PinInfoPtr& q = *peer) {
            auto peerFilter = q->FilterInfo();
            if (peerFilter && *peerFilter) {
                // A type that cannot be asked for ends the routine: the box
                // keeps what it held rather than half a text.
                auto type = pin->ConnectionMediaType();
                if (!type || !*type) return text;
                media += kCrLf + QStringLiteral("MajorType： ") + (*type)->Type() + kCrLf +
                         QStringLiteral(" SubType ： ") + (*type)->Subtype();
                place += kCrLf + QStringLiteral("Connected： ") + NameOf(*peerFilter) + QStringLiteral("（") +
                         q->Name().value_or(QString()) + QStringLiteral("）");
            }
        }
        const auto direction = pin->Direction();
        // A direction that cannot be read is shown as Output.
        const bool input = direction && *direction == platform::PinDirection::Input;
        const QString role =
            QStringLiteral("一、引脚功能") + kCrLf +
            (input ? QStringLiteral("Direction： Input") : QStringLiteral("Direction： Output"));
        text = role + kCrLf + kCrLf + media + kCrLf + kCrLf + place;
    }
    return text;
}

AForm::AForm() : DialogFrame("aForm", u"属性", 6210, 2010) {
    Design();
    onLoad = [this] { Form_Load(); };
    onDialogUnload = [this] {
        // Releasing both on unload lets go of the filter and the graph the dialog held.
        gSelectedFilter.reset();
        inspected_.reset();
    };
    Comm1.onClick = [this] { Unload(); };
    // OK and Esc both just close the dialog.
    Comm2.onClick = [this] { Unload(); };
    Comm3.onClick = [this] { Comm3_Click(); };
    ListUseFilter.onClick = [this] { ListUseFilter_Click(); };
    ListUseFilter.onMouseMove = [this](std::int16_t, std::int16_t, float x, float y) {
        ListUseFilter_MouseMove(x, y);
    };
    ListUsePin.onClick = [this] { ListUsePin_Click(); };
}

void AForm::Design() {
    CaptionLabel(Lab1, QStringLiteral("文件名："), 135);
    ValueBox(Text1, 135, 5100);
    CaptionLabel(Label1, QStringLiteral("位  置："), 450);
    ValueBox(Text2, 450, 5100);
    CaptionLabel(Label3, QStringLiteral("格  式："), 780);
    ValueBox(Text3, 780, 2040);
    CaptionLabel(Label2, QStringLiteral("长  度："), 1110);
    ValueBox(Text4, 1110, 2040);
    ListUseFilter.Move(3120, 780, 2970, 1110);
    Comm1.SetCaption(QStringLiteral("确定"));
    Comm1.Move(225, 1455, 1335, 375);
    UseDialogFont(Comm1);
    // The dialog opens folded; the caption shows which state it is in.
    Comm3.SetCaption(QString::fromUtf16(kFoldedCaption));
    Comm3.Move(1680, 1440, 1335, 375);
    UseDialogFont(Comm3);
    Comm3.SetDefault(true);
    // Outside the visible area: only Esc reaches it.
    Comm2.SetCaption(QStringLiteral("取消"));
    Comm2.Move(-870, 0, 780, 360);
    Comm2.SetCancel(true);
    InfoBox(TextFilterInfo, 120, 2040, 600, QStringLiteral("滤镜信息"));
    ListUsePin.Move(113, 2730, 5970, 570);
    ListUsePin.SetToolTipText(QStringLiteral("滤镜引脚"));
    InfoBox(TextUsePinInfo, 128, 3390, 1740, QStringLiteral("引脚信息"));
    // The inventory lists sit left of the form, out of sight; they serve only as lookup tables for
    // the filter information.
    for (platform::forms::ListBox* list : {&ListDeviceClassName, &ListDeviceClassID, &ListRegistFilterName,
                                           &ListRegistFilterID, &ListRegistFilterFile})
        list->Move(-2700, 0, 2400, 1470);
}

void AForm::Form_Load() {
    // Reset on each load, so the first unfold after loading builds the inventory.
    inventoryBuilt_ = 0;
    Guarded([&] {
        if ((gMediaKind == MediaFile || gMediaKind == MediaDisc) && gOpenMode > OpenNone) {
            inspected_ = ChooseInspectedGraph();
            ListGraphFilters(inspected_);
            // Selecting the first row fills its pins and the first pin's
            // information; the inventory is still empty.
            ListUseFilter.SetListIndex(ListUseFilter.ListCount() > 0 ? 0 : -1);
        } else {
            // A Flash movie or a failed open: there is no graph to look into.
            Comm3.SetEnabled(false);
            ListUseFilter.SetEnabled(false);
        }
        // The file fields are filled whether or not a graph could be inspected.
        Text1.SetText(GetFileName(gMediaPath));
        Text2.SetText(GetFileFolder(gMediaPath));
        Text3.SetText(GetFileExt(gMediaPath));
        Text4.SetText(LengthText(FormatPlayTime(gDuration)));
        SubclassTextBoxes({&Text1, &Text2, &Text3, &Text4, &TextFilterInfo, &TextUsePinInfo},
                          OldProcFrom::EachReplacement);
    });
}

void AForm::ListGraphFilters(const FilgraphPtr& graph) {
    // The list is cleared before the graph is checked, so a null graph leaves it empty.
    ListUseFilter.Clear();
    if (!graph) return;
    Guarded([&] {
        auto filters = graph->ElementCollection();
        if (!filters) return;
        for (const FilterInfoPtr& filter : *filters) {
            auto name = filter ? filter->Name() : platform::Result<QString>(platform::HResult::Pointer);
            // A filter whose name cannot be read ends the listing; the names before it stay.
            if (!name) return;
            ListUseFilter.AddItem(*name);
        }
    });
}

void AForm::Comm3_Click() {
    Guarded([this] {
        // The caption decides the action: any caption but the folded one folds the dialog back.
        if (Comm3.Caption() != QString::fromUtf16(kFoldedCaption)) {
            Comm3.SetCaption(QString::fromUtf16(kFoldedCaption));
            SetHeight(kFoldedHeight);
            return;
        }
        if (inventoryBuilt_ == 0) {
            // The flag is set before the registry opens, so a registry that fails to open is not
            // tried again until the next load.
            inventoryBuilt_ = 1;
            if (auto reg = OpenFilterRegistry())
                BuildFilterInventory(*reg, ListDeviceClassName, ListDeviceClassID, ListRegistFilterName,
                                     ListRegistFilterID, ListRegistFilterFile);
        }
        Comm3.SetCaption(QString::fromUtf16(kUnfoldedCaption));
        SetHeight(kUnfoldedHeight);
        // The selected filter's click handler runs again so that its information box uses the
        // registry lists now available.
        ListUseFilter_Click();
    });
}

void AForm::ListUseFilter_Click() {
    Guarded([&] {
        const int row = ListUseFilter.ListIndex();
        const QString name = row >= 0 ? ListUseFilter.List(row) : QString();
        const int i = ListFindExactCase(ListRegistFilterName.items(), name);
        // -1 means no registry entry. This is always the case while the inventory has not been
        // built, and then the information box is emptied.
        if (i == -1) {
            TextFilterInfo.SetText(QString());
        } else {
            // The three registry lists share row order, so one index selects the same filter in
            // each.
            ListRegistFilterName.SetListIndex(i);
            ListRegistFilterID.SetListIndex(i);
            ListRegistFilterFile.SetListIndex(i);
            TextFilterInfo.SetText(QStringLiteral("ClassID ： ") + ListRegistFilterID.List(i) + kCrLf +
                                   kCrLf + QStringLiteral("FromFile： ") + ListRegistFilterFile.List(i));
        }
        ListUsePin.Clear();
        // The pins are listed again from inspected_, and the first pin is selected when there is
        // one.
        ListFilterPins(inspected_);
        if (ListUsePin.ListCount() > 0) ListUsePin.SetListIndex(0);
    });
}

void AForm::ListFilterPins(const FilgraphPtr& graph) {
    if (!graph) return;
    Guarded([&] {
        const int row = ListUseFilter.ListIndex();
        if (row < 0) return;
        const QString name = ListUseFilter.List(row);
        auto filters = graph->ElementCollection();
        if (!filters) return;
        for (const FilterInfoPtr& filter : *filters) {
            // Each filter with the selected name adds its pins, and gSelectedFilter ends as the
            // last such filter.
            if (!filter || filter->Name().value_or(QString()) != name) continue;
            gSelectedFilter = filter;
            auto pins = filter->Pins();
            if (!pins) return;
            for (const PinInfoPtr& pin : *pins) {
                auto pinName = pin ? pin->Name() : platform::Result<QString>(platform::HResult::Pointer);
                if (!pinName) return;
                ListUsePin.AddItem(*pinName);
            }
        }
    });
}

void AForm::ListUsePin_Click() {
    // The box is cleared first because ShowPinInfo leaves it unchanged when it gets an empty text.
    TextUsePinInfo.SetText(QString());
    ShowPinInfo();
}

void AForm::ShowPinInfo() {
    Guarded([this] {
        const int row = ListUsePin.ListIndex();
        if (!gSelectedFilter || row < 0) return;
        const QString text = PinInfoText(gSelectedFilter, ListUsePin.List(row));
        if (!text.isEmpty()) TextUsePinInfo.SetText(text);
    });
}

void AForm::ListUseFilter_MouseMove(float x, float y) {
    Guarded([&] {
        // The list reports the mouse in twips; LB_ITEMFROMPOINT needs client pixels.
        const int px = RoundToLong(x / platform::forms::kTwipsPerPixel);
        const int py = RoundToLong(y / platform::forms::kTwipsPerPixel);
        const platform::LResult row = platform::SendMessage(ListUseFilter.hWnd(), platform::LB_ITEMFROMPOINT,
                                                            0, platform::MakeLParam(px, py));
        const int count = ListUseFilter.ListCount();
        // The reply's high word is set when the point lies outside the client area. That pushes
        // the value past count - 1, so the general tooltip comes back.
        ListUseFilter.SetToolTipText(row >= 0 && row <= count - 1 ? ListUseFilter.List(static_cast<int>(row))
                                                                  : QString::fromUtf16(kFilterListTip));
    });
}

}  // namespace tolvanix
