// The file associations dialog cForm.
#pragma once

#include "platform/forms/form.h"

namespace tolvanix {

class CForm : public platform::forms::Form {
  public:
    CForm();
};

extern platform::forms::FormHolder<CForm> cForm;

}  // namespace tolvanix
