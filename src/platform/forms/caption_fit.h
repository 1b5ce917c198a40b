// Captions that show whole in the places the forms give them.
//
// The forms were designed for a Song face whose 10.5- and 12-point lines are
// exactly as high as their labels (14 and 16 pixels). A caption keeps the
// size its form gives it wherever it shows whole there in the installed
// face; where it would be cut, it takes the largest smaller size at which it
// shows whole, a pixel at a time. Whole means: the control drawn larger on
// every side (a wrapped label only taller) shows no more of the caption,
// and a button's caption, on as many lines as it needs, lies inside the
// button's bevel.
// UI thread only.
#pragma once

#include <QFont>
#include <QString>

namespace tolvanix::platform::forms {

class Control;

// The font a control of the forms draws with: the name (mapped to its
// face), the size and the weight.
QFont FormsFont(const QString& name, float points, bool bold = false);

// Sets the control's font size to `points`, or to the largest smaller size
// at which its caption (or `sample`, for a control whose caption is only
// known later: a time, a status text) shows whole; answers the size taken.
// Labels, check boxes, option buttons and command buttons; any other
// control takes `points` as it is.
float FitCaptionFont(Control& control, float points, const QString& sample = QString());

// Whether the caption (or `sample`) shows whole at the control's font now.
bool CaptionShowsWhole(Control& control, const QString& sample = QString());

}  // namespace tolvanix::platform::forms
