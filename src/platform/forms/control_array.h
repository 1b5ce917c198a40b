// Control arrays: like controls sharing one name, told apart by an index.
// Elements made at design are added in the form's constructor; more are
// loaded at run time and copy the design properties of the lowest element
// (a loaded control starts hidden; a loaded menu item sits after the
// array's item just below its index). Errors are the forms' own:
// a missing index throws FormsError 340, loading an index twice 360,
// unloading a design element 362.
//
//   ControlArray<Label> LabCtlButton;
//   LabCtlButton.Design(0, this, "LabCtlButton");      // in the constructor
//   LabCtlButton.Wire([this](Label& b, std::int16_t i) {
//       b.onClick = [this, i] { LabCtlButton_Click(i); };
//   });
//   LabCtlButton.Load(10).SetVisible(true);             // at run time
//
// Unloaded elements are freed when the event loop comes back, so a handler
// may unload its own element. UI thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/controls.h"
#include "platform/forms/errors.h"
#include "platform/forms/menu.h"
#include "platform/forms/timer.h"

namespace tolvanix::platform::forms {

namespace detail {

// Copies what a run-time element takes over from the design element.
template <class T>
void CopyDesign(const T& from, T& to) {
    if constexpr (std::is_base_of_v<Control, T>) {
        to.Move(from.Left(), from.Top(), from.Width(), from.Height());
        to.SetBackColor(from.BackColor());
        to.SetForeColor(from.ForeColor());
        to.SetFontName(from.FontName());
        to.SetFontSize(from.FontSize());
        to.SetFontBold(from.FontBold());
        to.SetEnabled(from.Enabled());
        to.SetToolTipText(from.ToolTipText());
        to.SetTag(from.Tag());
        to.SetVisible(false);
    }
    if constexpr (requires { to.SetCaption(from.Caption()); }) to.SetCaption(from.Caption());
    if constexpr (requires { to.SetAlignment(from.Alignment()); }) to.SetAlignment(from.Alignment());
    if constexpr (requires { to.SetBackStyle(from.BackStyle()); }) to.SetBackStyle(from.BackStyle());
    if constexpr (requires { to.SetAutoSize(from.AutoSize()); }) to.SetAutoSize(from.AutoSize());
    if constexpr (requires { to.SetStretch(from.Stretch()); }) to.SetStretch(from.Stretch());
    if constexpr (requires { to.SetPicture(from.GetPicture()); }) to.SetPicture(from.GetPicture());
    if constexpr (requires { to.SetKind(from.Kind()); }) to.SetKind(from.Kind());
    if constexpr (requires { to.SetFillStyle(from.FillStyle()); }) to.SetFillStyle(from.FillStyle());
    if constexpr (requires { to.SetFillColor(from.FillColor()); }) to.SetFillColor(from.FillColor());
    if constexpr (requires { to.SetBorderColor(from.BorderColor()); }) to.SetBorderColor(from.BorderColor());
    if constexpr (requires { to.SetBorderWidth(from.BorderWidth()); }) to.SetBorderWidth(from.BorderWidth());
    if constexpr (requires { to.SetPoints(from.X1(), from.Y1(), from.X2(), from.Y2()); })
        to.SetPoints(from.X1(), from.Y1(), from.X2(), from.Y2());
    if constexpr (std::is_same_v<T, Menu>) {
        to.SetChecked(from.Checked());
        to.SetEnabled(from.Enabled());
        to.SetVisible(from.Visible());
    }
    if constexpr (std::is_same_v<T, Timer>) {
        to.SetInterval(from.Interval());
        to.SetEnabled(from.Enabled());
    }
}

template <class T>
std::unique_ptr<T> MakeSibling(const T& first, const T* after, std::int16_t index) {
    if constexpr (std::is_same_v<T, Menu>) {
        if (first.ParentMenu() != nullptr)
            return std::make_unique<Menu>(first.ParentMenu(), first.Name(), first.Caption(), index, after);
        return std::make_unique<Menu>(first.OwnerForm(), first.Name(), first.Caption(), index);
    } else {
        return std::make_unique<T>(first.Parent(), first.Name(), index);
    }
}

}  // namespace detail

template <class T>
class ControlArray {
  public:
    ControlArray() = default;
    ControlArray(const ControlArray&) = delete;
    ControlArray& operator=(const ControlArray&) = delete;
    ~ControlArray() {
        // Later elements first, as a form frees its controls.
        while (!elements_.empty()) elements_.erase(std::prev(elements_.end()));
    }

    // A design element: the arguments of T's constructor before the index.
    template <class... Args>
    T& Design(std::int16_t index, Args&&... args) {
        if (elements_.count(index) != 0)
            throw FormsError(kErrAlreadyLoaded, QStringLiteral("element %1 already loaded").arg(index));
        auto made = std::make_unique<T>(std::forward<Args>(args)..., index);
        T& ref = *made;
        elements_.emplace(index, std::move(made));
        design_.insert(index);
        if (wire_) wire_(ref, index);
        return ref;
    }

    // Installs the event handlers of every element, now and when loaded.
    void Wire(std::function<void(T&, std::int16_t)> wire) {
        wire_ = std::move(wire);
        for (auto& [i, e] : elements_) wire_(*e, i);
    }

    bool Exists(std::int16_t index) const { return elements_.count(index) != 0; }
    int Count() const { return static_cast<int>(elements_.size()); }
    std::int16_t LBound() const { return Checked().begin()->first; }
    std::int16_t UBound() const { return std::prev(Checked().end())->first; }
    std::vector<std::int16_t> Indices() const {
        std::vector<std::int16_t> out;
        for (const auto& [i, e] : elements_) out.push_back(i);
        return out;
    }

    T& operator()(std::int16_t index) { return At(index); }
    T& operator[](std::int16_t index) { return At(index); }
    T& At(std::int16_t index) {
        auto it = elements_.find(index);
        if (it == elements_.end())
            throw FormsError(kErrBadIndex,
                             QStringLiteral("control array element %1 does not exist").arg(index));
        return *it->second;
    }

    T& Load(std::int16_t index) {
        if (elements_.empty())
            throw FormsError(kErrBadIndex, QStringLiteral("no element to load element %1 from").arg(index));
        if (elements_.count(index) != 0)
            throw FormsError(kErrAlreadyLoaded, QStringLiteral("element %1 already loaded").arg(index));
        const T& first = *elements_.begin()->second;
        // The element just below the new index (the lowest when none is);
        // found in the map's order, so that loading a long array stays
        // linear.
        const auto above = elements_.lower_bound(index);
        const T* after =
            above == elements_.begin() ? elements_.begin()->second.get() : std::prev(above)->second.get();
        auto made = detail::MakeSibling(first, after, index);
        detail::CopyDesign(first, *made);
        T& ref = *made;
        elements_.emplace(index, std::move(made));
        if (wire_) wire_(ref, index);
        return ref;
    }

    void Unload(std::int16_t index) {
        auto it = elements_.find(index);
        if (it == elements_.end())
            throw FormsError(kErrBadIndex,
                             QStringLiteral("control array element %1 does not exist").arg(index));
        if (design_.count(index) != 0)
            throw FormsError(kErrDesignElement, QStringLiteral("element %1 was made at design").arg(index));
        std::unique_ptr<T> doomed = std::move(it->second);
        elements_.erase(it);
        if constexpr (std::is_base_of_v<Control, T>) {
            doomed->SetVisible(false);
        } else if constexpr (std::is_same_v<T, Menu>) {
            doomed->SetVisible(false);
        } else if constexpr (std::is_same_v<T, Timer>) {
            doomed->SetEnabled(false);
        }
        detail::DeferDeleteAny(std::move(doomed));
    }

    // Unloads every element loaded at run time.
    void UnloadRunTime() {
        for (std::int16_t i : Indices())
            if (design_.count(i) == 0) Unload(i);
    }

  private:
    const std::map<std::int16_t, std::unique_ptr<T>>& Checked() const {
        if (elements_.empty()) throw FormsError(kErrBadIndex, QStringLiteral("control array is empty"));
        return elements_;
    }

    std::map<std::int16_t, std::unique_ptr<T>> elements_;
    std::set<std::int16_t> design_;
    std::function<void(T&, std::int16_t)> wire_;
};

}  // namespace tolvanix::platform::forms
