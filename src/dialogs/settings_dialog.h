// The settings dialog sForm.
#pragma once

#include "platform/forms/form.h"

namespace tolvanix {

class SForm : public platform::forms::Form {
  public:
    SForm();
};

extern platform::forms::FormHolder<SForm> sForm;

}  // namespace tolvanix
