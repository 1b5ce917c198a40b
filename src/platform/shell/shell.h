// Processes, the registration of component files, the system folder and
// the desktop's file associations.
#pragma once

#include "platform/shell/component_registration.h"
#include "platform/shell/desktop_associations.h"
#include "platform/shell/process.h"
#include "platform/shell/system_folder.h"
#include "platform/shell/termination.h"
