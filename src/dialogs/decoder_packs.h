// Registration of the decoder packs installed beside the player.
#pragma once

namespace tolvanix {

// Each registers its pack from the install folder; False unless the pack
// is complete and registered.
bool RegistFFDShow();
bool RegistHaali();
bool RegistReal();

}  // namespace tolvanix
