// The sound family: the stream heads, DefineSound, StartSound and the sound
// info records that StartSound and DefineButtonSound carry.
#include "platform/flash/swf_read.h"

namespace tolvanix::platform::swf {

namespace {

// Reads one sound format: a 4-bit codec only when withFormat is set (otherwise 0), a 2-bit rate
// index, then the 16-bit and stereo flags. For example, rate bits of 3 give 44100.
SoundShape ReadSoundShape(BitReader& r, bool withFormat) {
    SoundShape s;
    s.format = withFormat ? static_cast<std::uint8_t>(r.UB(4)) : 0;
    static constexpr int kRates[] = {5512, 11025, 22050, 44100};
    // UB(2) is at most 3, so the index always stays inside the four rates.
    s.sampleRate = kRates[r.UB(2)];
    s.sixteenBit = r.Flag();
    s.stereo = r.Flag();
    return s;
}

}  // namespace

// Reads four reserved bits, the playback format (which has no codec bits), the stream format, and
// then the samples per block. The latency seek follows only for an MP3 stream.
SoundStreamHead ReadSoundStreamHead(QByteArrayView tag) {
    BitReader r(tag);
    SoundStreamHead h;
    r.UB(4);  // reserved
    h.playback = ReadSoundShape(r, false);
    h.stream = ReadSoundShape(r, true);
    h.samplesPerBlock = r.U16();
    if (h.stream.format == static_cast<std::uint8_t>(SoundFormat::Mp3)) h.latencySeek = r.S16();
    return h;
}

std::optional<EventSound> ReadEventSound(QByteArrayView tag) {
    BitReader r(tag);
    EventSound s;
    s.id = r.U16();
    s.shape = ReadSoundShape(r, true);
    s.sampleCount = r.U32();
    // Checked before Rest, so a truncated header yields nothing rather than a sound with a partial
    // id or shape.
    if (r.Overrun()) return std::nullopt;
    s.data = r.Rest();
    return s;
}

// The flag byte names the optional fields from last to first: the in point is read first, though
// its flag comes last.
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
    // Any overrun, including one inside the envelope, discards the whole record.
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

// Scans only main-timeline tags, in tag order, keeping duplicates. A DefineSound that fails to
// parse, or a sprite without a stream head, adds nothing.
std::vector<std::uint8_t> SpriteAndEventSoundFormats(const SwfMovie& movie) {
    std::vector<std::uint8_t> formats;
    const Timeline& main = movie.Main();
    for (std::uint32_t i = 0; i < main.tags.size(); ++i) {
        const TagRef& tag = main.tags[i];
        if (tag.code == kTagDefineSound) {
            if (const auto sound = ReadEventSound(movie.Payload(tag))) formats.push_back(sound->shape.format);
        } else if (tag.code == kTagDefineSprite) {
            const auto sprite = movie.SpriteTimeline(i);
            if (sprite && sprite->streamSound) formats.push_back(sprite->streamSound->head.stream.format);
        }
    }
    return formats;
}

}  // namespace tolvanix::platform::swf
