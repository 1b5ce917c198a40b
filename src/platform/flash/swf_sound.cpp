#include "platform/flash/swf_sound.h"

#include "platform/flash/swf_bits.h"
#include "platform/flash/swf_sound_gst.h"

namespace tolvanix::platform::swf {

namespace {

SoundPlayerFactory& InstalledFactory() {
    static SoundPlayerFactory factory;
    return factory;
}

SoundShape ReadShape(BitReader& r, bool withFormat) {
    SoundShape s;
    s.format = withFormat ? static_cast<std::uint8_t>(r.UB(4)) : 0;
    static constexpr int kRates[] = {5512, 11025, 22050, 44100};
    s.sampleRate = kRates[r.UB(2)];
    s.sixteenBit = r.Flag();
    s.stereo = r.Flag();
    return s;
}

}  // namespace

void SetSoundPlayerFactory(SoundPlayerFactory factory) {
    InstalledFactory() = std::move(factory);
}

std::unique_ptr<ISwfSoundPlayer> MakeSoundPlayer(std::shared_ptr<const SwfMovie> movie) {
    if (!InstalledFactory()) return MakeGstSoundPlayer(std::move(movie));
    return InstalledFactory()(std::move(movie));
}

SoundStreamHead ReadSoundStreamHead(QByteArrayView tag) {
    BitReader r(tag);
    SoundStreamHead h;
    r.UB(4);  // reserved
    h.playback = ReadShape(r, false);
    h.stream = ReadShape(r, true);
    h.samplesPerBlock = r.U16();
    if (h.stream.format == static_cast<std::uint8_t>(SoundFormat::Mp3)) h.latencySeek = r.S16();
    return h;
}

std::optional<EventSound> ReadEventSound(QByteArrayView tag) {
    BitReader r(tag);
    EventSound s;
    s.id = r.U16();
    s.shape = ReadShape(r, true);
    s.sampleCount = r.U32();
    if (r.Overrun()) return std::nullopt;
    s.data = r.Rest();
    return s;
}

std::optional<SoundInfo> ReadSoundInfo(BitReader& r) {
    SoundInfo info;
    r.UB(2);
    info.syncStop = r.Flag();
    info.syncNoMultiple = r.Flag();
    const bool hasEnvelope = r.Flag();
    const bool hasLoops = r.Flag();
    const bool hasOut = r.Flag();
    const bool hasIn = r.Flag();
    if (hasIn) info.inPoint = r.U32();
    if (hasOut) info.outPoint = r.U32();
    if (hasLoops) info.loops = r.U16();
    if (hasEnvelope) {
        const int points = r.U8();
        for (int i = 0; i < points && !r.Overrun(); ++i) {
            SoundEnvelopePoint p;
            p.position44 = r.U32();
            p.left = r.U16();
            p.right = r.U16();
            info.envelope.push_back(p);
        }
    }
    if (r.Overrun()) return std::nullopt;
    return info;
}

std::optional<std::pair<std::uint16_t, SoundInfo>> ReadStartSound(QByteArrayView tag) {
    BitReader r(tag);
    const std::uint16_t id = r.U16();
    std::optional<SoundInfo> info = ReadSoundInfo(r);
    if (!info) return std::nullopt;
    return std::make_pair(id, std::move(*info));
}

}  // namespace tolvanix::platform::swf
