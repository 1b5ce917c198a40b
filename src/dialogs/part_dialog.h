// The A-B part dialog lForm.
#pragma once

#include "platform/forms/form.h"

namespace tolvanix {

class LForm : public platform::forms::Form {
  public:
    LForm();
};

extern platform::forms::FormHolder<LForm> lForm;

}  // namespace tolvanix
