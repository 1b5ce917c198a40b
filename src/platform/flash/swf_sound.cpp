/*
 * Holds one process-wide sound player factory; MakeSoundPlayer uses it when one is set and the
 * GStreamer player otherwise.
 */
#include "platform/flash/swf_sound.h"

#include "platform/flash/swf_sound_gst.h"

namespace tolvanix::platform::swf {

namespace {

SoundPlayerFactory& InstalledFactory() {
    // Made on the first call, so it exists whatever order statics are set up in.
    static SoundPlayerFactory factory;
    return factory;
}

}  // namespace

void SetSoundPlayerFactory(SoundPlayerFactory factory) {
    InstalledFactory() = std::move(factory);
}

std::unique_ptr<ISwfSoundPlayer> MakeSoundPlayer(std::shared_ptr<const SwfMovie> movie) {
    if (!InstalledFactory()) return MakeGstSoundPlayer(std::move(movie));
    return InstalledFactory()(std::move(movie));
}

}  // namespace tolvanix::platform::swf
