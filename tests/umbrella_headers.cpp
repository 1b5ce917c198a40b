// The umbrella headers of the player's folders build, and build together.
#include "core/core.h"
#include "dialogs/dialogs.h"
#include "mainwindow/mainwindow.h"
#include "videowindow/videowindow.h"
