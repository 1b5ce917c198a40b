#include "mainwindow/play_list_menu.h"

#include "dialogs/about_box.h"

namespace tolvanix {

// The menu's handlers and the list changes come with the play list.
void BForm::DesignListMenu() {}
void BForm::List_Menu() {}
void AddFilesToPlayList(std::int16_t) {}
void RemovePlayListItem() {}
void ClearPlayList() {}

}  // namespace tolvanix
