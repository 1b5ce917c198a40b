// The main window's position bar: the thumb that shows and seeks the
// position, the part range edited with the mouse, the time under the
// pointer, and the A-B flag beside the time label. The video window's bar
// follows every change.
#pragma once

#include <QString>

#include <cstdint>

namespace tolvanix {

// The time label's text: the position, "/", and the total time, or the
// remaining time in whole seconds when the settings ask for it.
QString PlayTimeText();

// The video window's bar takes the main thumb's place, the range shape's
// start, or its width.
void MirrorThumbOnVideoBar();
void MirrorPartStartOnVideoBar();
void MirrorPartWidthOnVideoBar();

// Range editing by mouse on (the flag flashes) or off (steady pink).
void SetPartEditable(bool editable);

}  // namespace tolvanix
