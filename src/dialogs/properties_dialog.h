// The properties dialog aForm.
#pragma once

#include "platform/forms/form.h"

namespace tolvanix {

class AForm : public platform::forms::Form {
  public:
    AForm();
};

extern platform::forms::FormHolder<AForm> aForm;

}  // namespace tolvanix
