#include "mainwindow/main_form.h"

namespace tolvanix {

// The panel's design and handlers come with the play list.
void KForm::DesignPlayList() {}

}  // namespace tolvanix
