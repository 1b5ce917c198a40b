/*
 * Menus are kept as `MenuData` item lists, and callers reach them only through handles from
 * `HandleOf`, which `DataOf` turns back into objects. Each window's system menu is made on first
 * request, stored as a widget property and parented to the window. Every editing and query call
 * finds its item through `FindItem`, by position or by command id. A submenu's lifetime follows Qt
 * parenting: inserting it as a popup reparents it to the holding menu, removing it hands it back,
 * and deleting it destroys it. `TrackSystemMenu` mirrors the data into a modal `QMenu` and sends
 * the chosen command as `WM_SYSCOMMAND`, which `DefaultSysCommand` turns into window actions.
 */
#include "platform/win/system_menu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/win/handle_table.h"
#include "platform/win/window_internal.h"
#include "platform/win/window_keeper.h"
#include "platform/win/window_services.h"

namespace tolvanix::platform {
namespace detail {

// The items of one menu. The object belongs to its window (system menus)
// or lives until DestroyMenu (pop-ups made at run time).
class MenuData : public QObject {
  public:
    // Flags hold the item's kind (`MF_POPUP`, `MF_SEPARATOR`) and its state bits. `InsertMenu` and
    // `ModifyMenu` strip `MF_BYPOSITION` before storing them.
    struct Item {
        Uint flags = 0;
        WParam id = 0;  // for pop-ups: the submenu's handle
        QString text;
    };
    // Vector order is display order, and every by-position argument indexes this vector directly.
    std::vector<Item> items;
};

}  // namespace detail

namespace {

using detail::MenuData;

// Name of the widget property under which a window keeps its system menu object.
constexpr const char* kSystemMenuProperty = "tolvanixSystemMenu";

// `dynamic_cast` yields null both when the handle has no object and when the object is not a menu,
// so callers test a single pointer.
MenuData* DataOf(Hmenu h) {
    return dynamic_cast<MenuData*>(ObjectOf(h));
}

void FillStandard(MenuData* m) {
    // Submenus belong to the menu that holds them and go with it.
    for (const MenuData::Item& it : m->items)
        if (it.flags & MF_POPUP) delete DataOf(static_cast<Hmenu>(it.id));
    // The whole list is replaced. Separators carry id 0 and no text, and the ids are the `SC_`
    // values that `DefaultSysCommand` dispatches.
    m->items = {
        {MF_STRING, SC_RESTORE, QStringLiteral("还原(&R)")},
        {MF_STRING, SC_MOVE, QStringLiteral("移动(&M)")},
        {MF_STRING, SC_SIZE, QStringLiteral("大小(&S)")},
        {MF_STRING, SC_MINIMIZE, QStringLiteral("最小化(&N)")},
        {MF_STRING, SC_MAXIMIZE, QStringLiteral("最大化(&X)")},
        {MF_SEPARATOR, 0, {}},
        {MF_STRING, SC_CLOSE, QStringLiteral("关闭(&C)\tAlt+F4")},
    };
}

// Finds an item by position or by command id (searching submenus too, as
// commands are unique in a menu tree).
MenuData::Item* FindItem(MenuData* m, Uint item, Uint flags, MenuData** owner = nullptr,
                         std::size_t* index = nullptr, int depth = 0) {
    // The depth cap stops a cycle of submenus holding each other from recursing without end.
    if (m == nullptr || depth > 16) return nullptr;
    // By position only this level is searched, never submenus; position 3 of a seven-item menu
    // gives its fourth item.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = m;
        if (index) *index = item;
        return &m->items[item];
    }
    // The search is depth-first, so a submenu is searched before the items that follow it and the
    // first match in display order wins. Popup items never match by id, because their id is a
    // handle.
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        MenuData::Item& it = m->items[i];
        if (it.flags & MF_POPUP) {
            if (MenuData::Item* sub =
                    FindItem(DataOf(static_cast<Hmenu>(it.id)), item, flags, owner, index, depth + 1))
                return sub;
        } else if (!(it.flags & MF_SEPARATOR) && static_cast<Uint>(it.id) == item) {
            if (owner) *owner = m;
            if (index) *index = i;
            return &it;
        }
    }
    return nullptr;
}

// `GetMenuState` answers the union of these two masks and `GetMenuItemID` uses the first.
constexpr Uint kItemKindFlags = MF_POPUP | MF_SEPARATOR;
constexpr Uint kItemStateFlags = MF_CHECKED | MF_GRAYED | MF_DISABLED;

// `chosen` points at the caller's variable; each triggered action writes its id there, so the
// result of `exec` is not needed.
void BuildQMenu(QMenu* qm, MenuData* data, Hwnd owner, WParam* chosen, int depth) {
    if (depth > 16) return;
    for (std::size_t i = 0; i < data->items.size(); ++i) {
        const MenuData::Item& it = data->items[i];
        if (it.flags & MF_SEPARATOR) {
            qm->addSeparator();
            continue;
        }
        // Submenus fill when about to show: the owner first gets `WM_INITMENUPOPUP` with the
        // item's position in the low word. The submenu is then rebuilt from current data, so edits
        // made in answer appear. The data is looked up again because the answer may have destroyed
        // the submenu.
        if (it.flags & MF_POPUP) {
            const Hmenu subHandle = static_cast<Hmenu>(it.id);
            MenuData* sub = DataOf(subHandle);
            // A popup item whose submenu no longer exists is left out of the shown menu.
            if (sub == nullptr) continue;
            QMenu* sq = qm->addMenu(it.text);
            sq->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
            const auto position = static_cast<int>(i);
            QObject::connect(sq, &QMenu::aboutToShow, sq, [sq, subHandle, owner, chosen, position, depth] {
                SendMessage(owner, WM_INITMENUPOPUP, subHandle, MakeLParam(position, 0));
                sq->clear();
                if (MenuData* d = DataOf(subHandle)) BuildQMenu(sq, d, owner, chosen, depth + 1);
            });
            continue;
        }
        QAction* a = qm->addAction(it.text);
        // Only checked items get a checkbox, so unchecked items show none.
        a->setCheckable(it.flags & MF_CHECKED);
        a->setChecked(it.flags & MF_CHECKED);
        a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
        const WParam id = it.id;
        // `qm` is the connection's context, so the lambda cannot run after the menu is gone.
        QObject::connect(a, &QAction::triggered, qm, [chosen, id] { *chosen = id; });
    }
}

}  // namespace

// The menu is created on first call. With `revert` the items go back to the standard set and 0 is
// returned instead of a handle.
Hmenu GetSystemMenu(Hwnd h, bool revert) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr) return 0;
    auto* data = qvariant_cast<QObject*>(w->property(kSystemMenuProperty));
    auto* menu = dynamic_cast<MenuData*>(data);
    if (menu == nullptr) {
        menu = new MenuData;  // owned by the window
        menu->setParent(w);
        FillStandard(menu);
        w->setProperty(kSystemMenuProperty, QVariant::fromValue<QObject*>(menu));
    }
    if (revert) {
        FillStandard(menu);
        return 0;
    }
    return HandleOf(menu);
}

// The new menu has no parent; it lives until `DestroyMenu`, or until it is inserted as a popup,
// when it goes with its holder.
Hmenu CreatePopupMenu() {
    return HandleOf(new MenuData);
}

bool DestroyMenu(Hmenu menu) {
    MenuData* m = DataOf(menu);
    if (m == nullptr) return false;
    delete m;
    return true;
}

// The new item goes before `position`. By position, an index past the end appends: 99 in a
// three-item menu inserts at 3. A popup whose handle is not a menu, or is this menu itself, is
// refused.
bool InsertMenu(Hmenu menu, Uint position, Uint flags, WParam id, const QString& text) {
    MenuData* m = DataOf(menu);
    if (m == nullptr) return false;
    MenuData* sub = (flags & MF_POPUP) ? DataOf(static_cast<Hmenu>(id)) : nullptr;
    if ((flags & MF_POPUP) && (sub == nullptr || sub == m)) return false;
    if (sub != nullptr) sub->setParent(m);  // destroyed with the menu that holds it
    MenuData::Item item{flags & ~MF_BYPOSITION, id, text};
    if (flags & MF_BYPOSITION) {
        const std::size_t at = position >= m->items.size() ? m->items.size() : position;
        m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), item);
        return true;
    }
    MenuData* owner = nullptr;
    std::size_t index = 0;
    // By command, the item lands before the match inside whichever menu holds it, which may be a
    // submenu of `m`.
    if (FindItem(m, position, MF_BYCOMMAND, &owner, &index) == nullptr) {
        m->items.push_back(item);  // an unknown command id appends, as the platform does
        return true;
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), item);
    return true;
}

// Equivalent to inserting by position at the current item count.
bool AppendMenu(Hmenu menu, Uint flags, WParam id, const QString& text) {
    MenuData* m = DataOf(menu);
    if (m == nullptr) return false;
    return InsertMenu(menu, static_cast<Uint>(m->items.size()), flags | MF_BYPOSITION, id, text);
}

// Kind, id and text are replaced wholesale, so `flags` without `MF_CHECKED` also clears the check
// mark.
bool ModifyMenu(Hmenu menu, Uint position, Uint flags, WParam newId, const QString& text) {
    MenuData::Item* it = FindItem(DataOf(menu), position, flags);
    if (it == nullptr) return false;
    MenuData* sub = (flags & MF_POPUP) ? DataOf(static_cast<Hmenu>(newId)) : nullptr;
    if ((flags & MF_POPUP) && sub == nullptr) return false;
    if (sub != nullptr) sub->setParent(DataOf(menu));
    it->flags = flags & ~MF_BYPOSITION;
    it->id = newId;
    it->text = (flags & MF_SEPARATOR) ? QString() : text;
    return true;
}

// Unlike `DeleteMenu`, the submenu of a removed popup survives and is unparented.
bool RemoveMenu(Hmenu menu, Uint position, Uint flags) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    MenuData::Item* it = FindItem(DataOf(menu), position, flags, &owner, &index);
    if (it == nullptr) return false;
    // A removed submenu is the caller's again.
    if (it->flags & MF_POPUP)
        if (MenuData* sub = DataOf(static_cast<Hmenu>(it->id))) sub->setParent(nullptr);
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool DeleteMenu(Hmenu menu, Uint position, Uint flags) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    MenuData::Item* it = FindItem(DataOf(menu), position, flags, &owner, &index);
    if (it == nullptr) return false;
    // Kind and handle are copied first because `erase` invalidates `it`.
    const bool popup = it->flags & MF_POPUP;
    const auto sub = static_cast<Hmenu>(it->id);
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (popup) DestroyMenu(sub);
    return true;
}

// Sets or clears only the check bit and returns its previous value. Unchecking a checked item
// returns `MF_CHECKED`; a missing item returns `kMenuFailed`.
Uint CheckMenuItem(Hmenu menu, Uint item, Uint flags) {
    MenuData::Item* it = FindItem(DataOf(menu), item, flags);
    if (it == nullptr) return kMenuFailed;
    const Uint previous = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

// Works like `CheckMenuItem` for the grayed and disabled bits, returning their previous
// combination.
Uint EnableMenuItem(Hmenu menu, Uint item, Uint flags) {
    MenuData::Item* it = FindItem(DataOf(menu), item, flags);
    if (it == nullptr) return kMenuFailed;
    const Uint previous = it->flags & (MF_GRAYED | MF_DISABLED);
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

int GetMenuItemCount(Hmenu menu) {
    MenuData* m = DataOf(menu);
    return m == nullptr ? -1 : static_cast<int>(m->items.size());
}

// Answers -1 for separators, popups and positions out of range.
WParam GetMenuItemID(Hmenu menu, int position) {
    MenuData* m = DataOf(menu);
    if (m == nullptr || position < 0 || position >= static_cast<int>(m->items.size())) return -1;
    const MenuData::Item& it = m->items[static_cast<std::size_t>(position)];
    if (it.flags & kItemKindFlags) return -1;
    return it.id;
}

// Answers 0 unless the item at `position` is a popup.
Hmenu GetSubMenu(Hmenu menu, int position) {
    MenuData* m = DataOf(menu);
    if (m == nullptr || position < 0 || position >= static_cast<int>(m->items.size())) return 0;
    const MenuData::Item& it = m->items[static_cast<std::size_t>(position)];
    return (it.flags & MF_POPUP) ? static_cast<Hmenu>(it.id) : 0;
}

QString GetMenuString(Hmenu menu, Uint item, Uint flags) {
    MenuData::Item* it = FindItem(DataOf(menu), item, flags);
    return it == nullptr ? QString() : it->text;
}

Uint GetMenuState(Hmenu menu, Uint item, Uint flags) {
    MenuData::Item* it = FindItem(DataOf(menu), item, flags);
    if (it == nullptr) return kMenuFailed;
    return it->flags & (kItemStateFlags | kItemKindFlags);
}

// The high word 1 in `WM_INITMENUPOPUP` marks the system menu. The handler may destroy the window
// or the menu, so both are checked again before building.
bool TrackSystemMenu(Hwnd h, int x, int y) {
    const Hmenu sys = GetSystemMenu(h, false);
    if (sys == 0) return false;
    SendMessage(h, WM_INITMENUPOPUP, sys, MakeLParam(0, 1));
    MenuData* data = DataOf(sys);
    if (data == nullptr || !IsWindow(h)) return false;
    WParam chosen = 0;
    {
        QMenu qm(WidgetOf(h));
        qm.setObjectName(QStringLiteral("systemMenu"));
        BuildQMenu(&qm, data, h, &chosen, 0);
        qm.exec(QPoint(x, y));
    }
    // The screen point where the menu opened travels in `lParam`.
    if (chosen != 0 && IsWindow(h)) SendMessage(h, WM_SYSCOMMAND, chosen, MakeLParam(x, y));
    return true;
}

namespace detail {

bool ShowSystemMenuAt(Hwnd h, int x, int y) {
    return TrackSystemMenu(h, x, y);
}

// Acts on the top-level window of `h`. Masking maps 0xF012 to 0xF010, which is `SC_MOVE`.
LResult DefaultSysCommand(Hwnd h, WParam command, LParam l) {
    QWidget* w = WidgetOf(h);
    if (w == nullptr) return 0;
    QWidget* top = w->window();
    // The low four bits of the command are used by the system internally.
    switch (command & 0xFFF0) {
        case SC_CLOSE:
            // Routed through `WM_CLOSE` so the window's procedure can decline to close.
            SendMessage(HandleOf(top), WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE: {
            ToolkitAction action;
            top->showMinimized();
            return 0;
        }
        case SC_MAXIMIZE: {
            ToolkitAction action;
            // Without a title bar a maximized window covers the whole screen.
            const Qt::WindowStates rest = top->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
            ShowInState(top,
                        rest | (IsCaptionless(HandleOf(top)) ? Qt::WindowFullScreen : Qt::WindowMaximized));
            return 0;
        }
        case SC_RESTORE: {
            ToolkitAction action;
            if (top->isMinimized()) {
                ShowInState(top, Qt::WindowNoState);
            } else if (HeldWindowState(top) & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
                // Not every window system puts the place and size back.
                ShowInState(top, Qt::WindowNoState);
                RestoreNormalPlace(top);
            }
            return 0;
        }
        case SC_MOVE:
            // Answers whatever `BeginCaptionDrag` returns; keyboard move does not apply here.
            return BeginCaptionDrag(HandleOf(top), false);
        case SC_KEYMENU: {
            // Alt+Space: the menu opens under the window's top-left corner.
            const QPoint at = top->frameGeometry().topLeft();
            ShowSystemMenuAt(HandleOf(top), at.x(), at.y() + 20);
            return 0;
        }
        case SC_HOTKEY: {
            ToolkitAction action;
            // A minimized window is shown normally before it is activated.
            if (top->isMinimized()) top->showNormal();
            SetActiveWindow(HandleOf(top));
            return 0;
        }
        // Any other command, `SC_SIZE` included, answers 0 without acting.
        default:
            (void)l;
            return 0;
    }
}

}  // namespace detail
}  // namespace tolvanix::platform
