// The go-to dialog gForm.
#pragma once

#include "platform/forms/form.h"

namespace tolvanix {

class GForm : public platform::forms::Form {
  public:
    GForm();
};

extern platform::forms::FormHolder<GForm> gForm;

}  // namespace tolvanix
