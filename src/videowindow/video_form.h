// The video window vForm.
#pragma once

#include "platform/forms/form.h"

namespace tolvanix {

class VForm : public platform::forms::Form {
  public:
    VForm();
};

extern platform::forms::FormHolder<VForm> vForm;

}  // namespace tolvanix
