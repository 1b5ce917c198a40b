// The custom file types dialog eForm.
#pragma once

#include "platform/forms/form.h"

namespace tolvanix {

class EForm : public platform::forms::Form {
  public:
    EForm();
};

extern platform::forms::FormHolder<EForm> eForm;

}  // namespace tolvanix
