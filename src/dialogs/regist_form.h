// The decoder registration dialog, which also holds the pop-up menu rForm.
#pragma once

#include "platform/forms/form.h"

namespace tolvanix {

class RForm : public platform::forms::Form {
  public:
    RForm();
};

extern platform::forms::FormHolder<RForm> rForm;

}  // namespace tolvanix
