// A window procedure for tests that clamps every move of its window to at
// least 10 pixels from the screen's left and top, as the main window's own
// procedure does; installed for one scope, the previous procedure given back.
#pragma once

#include "platform/win/win.h"

namespace tolvanix::test {

class MoveClamp {
  public:
    explicit MoveClamp(platform::Hwnd h) : h_(h) { previous_ = platform::SetWindowProc(h, Proc); }
    ~MoveClamp() { GiveBack(); }
    MoveClamp(const MoveClamp&) = delete;
    MoveClamp& operator=(const MoveClamp&) = delete;

    void GiveBack() {
        if (h_ == 0) return;
        platform::SetWindowProcId(h_, previous_);
        h_ = 0;
    }

  private:
    // One clamp at a time: the procedure has no slot of its own per window.
    static inline platform::WndProcId previous_ = 0;

    static platform::LResult Proc(platform::Hwnd h, platform::Uint m, platform::WParam w,
                                  platform::LParam l) {
        if (m == platform::WM_WINDOWPOSCHANGING) {
            auto* wp = reinterpret_cast<platform::WindowPos*>(l);
            if (wp->x < 10) wp->x = 10;
            if (wp->y < 10) wp->y = 10;
        }
        return platform::CallWindowProc(previous_, h, m, w, l);
    }

    platform::Hwnd h_;
};

}  // namespace tolvanix::test
