// Single instance and the hand-over of a file from a second player.
#pragma once

#include "platform/ipc/dde_link.h"
#include "platform/ipc/instance_lock.h"
