#include "dialogs/decoder_packs.h"

namespace tolvanix {

// Will register the packs found in the install folder; until the decoder
// registration work brings them, no pack is registered.
bool RegistFFDShow() {
    return false;
}
bool RegistHaali() {
    return false;
}
bool RegistReal() {
    return false;
}

}  // namespace tolvanix
