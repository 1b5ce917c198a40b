// Window handles: opaque positive 32-bit ids over live widgets and menus.
// 0 means no window. Never an X11 id.
#pragma once

#include <cstdint>

namespace tolvanix::platform {

using Hwnd = std::int32_t;

}  // namespace tolvanix::platform
