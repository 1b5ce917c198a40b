// The about box bForm.
#pragma once

#include "platform/forms/form.h"

namespace tolvanix {

class BForm : public platform::forms::Form {
  public:
    BForm();
};

extern platform::forms::FormHolder<BForm> bForm;

}  // namespace tolvanix
