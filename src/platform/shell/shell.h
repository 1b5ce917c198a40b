// Processes and the registration of component files.
#pragma once

#include "platform/shell/component_registration.h"
#include "platform/shell/process.h"
#include "platform/shell/termination.h"
