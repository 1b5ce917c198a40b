// The element graph of the GStreamer engine as the player walks it: filters
// and pins with their connections, preferred filters, the frame grabber,
// filter removal, and the inputs it must refuse.
#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "media_test_util.h"
#include "platform/media/cap_still.h"
#include "platform/media/filgraph_factory.h"
#include "platform/media/gst_graph.h"
#include "platform/sound/wave_out.h"
#include "support/failure_reports.h"
#include "support/sound_probe.h"
#include "support/test_env.h"

namespace tolvanix::test {
namespace {

using platform::FilterInfoPtr;
using platform::HResult;
using platform::PinDirection;
using platform::PinInfoPtr;

constexpr char kMp3Decoder[] = "mpg123 mp3 decoder";
constexpr char kLibavMp3Decoder[] = "libav MP3 (MPEG audio layer 3) decoder";
constexpr char kVorbisDecoder[] = "Vorbis audio decoder";

// Falls back to "?" when the name can't be read, so a comparison against a real name fails instead
// of the test stopping.
QString NameOf(const FilterInfoPtr& filter) {
    return filter->Name().value_or("?");
}

std::vector<FilterInfoPtr> FiltersOf(platform::FilgraphManager& graph) {
    // A failed query gives an empty list, so callers see "no filters" rather than an error.
    return graph.FilterCollection().value_or({});
}

// Collects every filter with exactly this name, so a size of 1 proves the graph holds one such
// filter and not two.
std::vector<FilterInfoPtr> FiltersNamed(platform::FilgraphManager& graph, const QString& name) {
    std::vector<FilterInfoPtr> found;
    for (const auto& f : FiltersOf(graph))
        if (NameOf(f) == name) found.push_back(f);
    return found;
}

// Adds a registered filter by its exact name, as preferred filters are.
FilterInfoPtr AddRegistered(platform::FilgraphManager& graph, const QString& name) {
    // Looks through the registered filters by display name and stops at the first exact match; the
    // match's Filter() is what puts it into the graph.
    for (const auto& entry : graph.RegFilterCollection().value_or({})) {
        if (entry->Name() == name) return entry->Filter().value_or(nullptr);
    }
    // Both "no entry of that name" and "entry whose filter could not be made" end as nullptr,
    // which callers check with ASSERT_NE.
    return nullptr;
}

bool AllPinsConnected(const FilterInfoPtr& filter) {
    auto pins = filter->Pins();
    // A filter without pins, or whose pins can't be listed, counts as not connected, so an empty
    // or failing filter never passes.
    if (!pins || pins->empty()) return false;
    for (const auto& pin : *pins)
        if (!pin->ConnectedTo().ok()) return false;
    return true;
}

// Builds the graph of an MP4 with one video and one audio stream, then walks each source pin
// downstream to whichever filter has no output pin.
TEST(MediaGraph, FiltersAndPinsShowTheirConnectionsBothWays) {
    auto graph = platform::CreateGstFilgraph();
    const QString path = FixturePath("clip.mp4");
    ASSERT_EQ(BuildFileGraph(*graph, path), HResult::Ok);
    const auto filters = FiltersOf(*graph);
    ASSERT_FALSE(filters.empty());
    // The source filter comes first in the collection and is named by the file's full path.
    EXPECT_EQ(NameOf(filters.front()), path);
    EXPECT_EQ(filters.front()->IsFileSource().value_or(0), platform::kOaTrue);
    EXPECT_EQ(FiltersNamed(*graph, "Video Renderer").size(), 1u);
    EXPECT_EQ(FiltersNamed(*graph, "Audio Renderer").size(), 1u);

    // Follow each stream from the source down to its renderer.
    QStringList reached;
    QStringList types;
    // Each source pin must be an output; a failed Direction() reads as Input so that it fails this
    // check.
    for (const PinInfoPtr& sourcePin : *filters.front()->Pins()) {
        ASSERT_EQ(sourcePin->Direction().value_or(PinDirection::Input), PinDirection::Output);
        auto type = sourcePin->ConnectionMediaType();
        ASSERT_TRUE(type.ok());
        // Records "type/subtype" per stream; the list is sorted later, so the order of the
        // source's pins does not matter.
        types << (*type)->Type() + "/" + (*type)->Subtype();
        PinInfoPtr out = sourcePin;
        // At most 8 hops, so a chain that never ends in a pinless-output filter can't loop
        // forever; such a stream then adds nothing to reached and the final comparison fails.
        for (int hop = 0; hop < 8; ++hop) {
            auto in = out->ConnectedTo();
            ASSERT_TRUE(in.ok()) << NameOf(*out->FilterInfo()).toStdString();
            EXPECT_EQ((*in)->Direction().value_or(PinDirection::Output), PinDirection::Input);
            // The other end points back at this pin.
            auto back = (*in)->ConnectedTo();
            ASSERT_TRUE(back.ok());
            // The pin at the other end must name this very pin and filter, proving ConnectedTo
            // answers the same link from both sides.
            EXPECT_EQ((*back)->Name().value_or(""), out->Name().value_or("?"));
            EXPECT_EQ(NameOf(*(*back)->FilterInfo()), NameOf(*out->FilterInfo()));
            const FilterInfoPtr next = *(*in)->FilterInfo();
            PinInfoPtr nextOut;
            // If a filter has several output pins the walk follows the last one listed; a filter
            // with none is the renderer that ends the stream.
            for (const auto& pin : *next->Pins())
                if (pin->Direction().value_or(PinDirection::Input) == PinDirection::Output) nextOut = pin;
            if (!nextOut) {
                reached << NameOf(next);
                break;
            }
            out = nextOut;
        }
    }
    types.sort();
    reached.sort();
    EXPECT_EQ(types, QStringList({"audio/mpeg", "video/x-h264"}));
    EXPECT_EQ(reached, QStringList({"Audio Renderer", "Video Renderer"}));
}

// The look inside: every element through the bins, by its factory's long
// name, each pin's connected pin the real element's across bin borders.
TEST(MediaGraph, ElementsAreListedThroughTheBinsWithTheirRealPeers) {
    auto graph = platform::CreateGstFilgraph();
    ASSERT_EQ(BuildFileGraph(*graph, FixturePath("clip.mp4")), HResult::Ok);
    ASSERT_EQ(graph->Pause(), HResult::Ok);
    ASSERT_TRUE(graph->GetState(10000).ok());
    // Pausing and waiting up to 10000 ms for the state lets the elements inside the renderers'
    // bins be created before they are listed.
    const auto elements = graph->ElementCollection().value_or({});
    QStringList names;
    for (const auto& e : elements) names << NameOf(e);
    // Names are the element factories' long names, as the registered filter list uses.
    for (const char* name : {"File Source", "QuickTime demuxer", "AppSink", "Fake Sink",
                             "Video colorspace converter and scaler"})
        EXPECT_TRUE(names.contains(name)) << name << " in " << names.join(", ").toStdString();
    EXPECT_FALSE(names.contains("Video Renderer")) << "bins are looked into, not listed";
    EXPECT_EQ(names.indexOf("File Source"), 0) << "in the order they joined";

    // Each element's pins lead to elements of the list and back again.
    QStringList links;
    QStringList untyped;
    for (const auto& element : elements) {
        // Only output pins are followed, so each link is counted once, from its upstream side.
        for (const PinInfoPtr& pin : element->Pins().value_or({})) {
            if (pin->Direction().value_or(PinDirection::Input) != PinDirection::Output) continue;
            auto peer = pin->ConnectedTo();
            // Unlinked output pins are skipped rather than failed.
            if (!peer) continue;
            auto peerElement = (*peer)->FilterInfo();
            ASSERT_TRUE(peerElement.ok());
            EXPECT_TRUE(names.contains(NameOf(*peerElement)));
            auto back = (*peer)->ConnectedTo();
            ASSERT_TRUE(back.ok());
            // Each peer must point back at the same pin and element, including across bin borders,
            // where the peer is the inner element, not the bin.
            EXPECT_EQ((*back)->Name().value_or(""), pin->Name().value_or("?"));
            EXPECT_EQ(NameOf(*(*back)->FilterInfo()), NameOf(element));
            auto type = pin->ConnectionMediaType();
            if (!type) {
                untyped << NameOf(element) + " -> " + NameOf(*peerElement);
                continue;
            }
            // A link reads "from -> to : type | subtype", for example "QuickTime demuxer -> ... :
            // video | x-h264".
            links << NameOf(element) + " -> " + NameOf(*peerElement) + " : " + (*type)->Type() + " | " +
                         (*type)->Subtype();
        }
    }
    // The decoders' pictures reach the renderer's converter inside its bin,
    // the raw frames' format beside their subtype.
    const auto into = [&](const QString& to) { return links.filter(" -> " + to + " : ").join("\n"); };
    EXPECT_TRUE(into("Video colorspace converter and scaler").contains(" : video | x-raw (I420)"))
        << links.join("\n").toStdString();
    EXPECT_TRUE(links.join("\n").contains("QuickTime demuxer -> ")) << links.join("\n").toStdString();
    EXPECT_TRUE(links.join("\n").contains(" : video | x-h264")) << links.join("\n").toStdString();
    // Every link has a media type; the file's bytes, pulled without one,
    // carry the type the type finder found in them.
    EXPECT_EQ(untyped, QStringList());
    EXPECT_TRUE(links.contains("File Source -> TypeFind : video | quicktime"))
        << links.join("\n").toStdString();
    // The look inside builds nothing.
    for (const PinInfoPtr& pin : elements.front()->Pins().value_or({}))
        EXPECT_EQ(pin->Render(), HResult::NotImpl);
}

// Registered filters are listed by the factories' long names, including the sample grabber the
// player adds itself.
TEST(MediaGraph, RegisteredFiltersAreTheElementFactoriesByLongName) {
    auto graph = platform::CreateGstFilgraph();
    QStringList names;
    for (const auto& entry : graph->RegFilterCollection().value_or({})) names << entry->Name();
    EXPECT_TRUE(names.contains(platform::kSampleGrabberName));
    for (const char* name : {kMp3Decoder, kVorbisDecoder, "File Source"})
        EXPECT_TRUE(names.contains(name)) << name;
    EXPECT_FALSE(names.contains("filesrc"));  // factory names are not display names
}

// Each parameter names the decoder placed in the graph first and the other MP3 decoder that must
// then stay out.
class PreferredDecoder : public testing::TestWithParam<std::pair<const char*, const char*>> {};

// The decoder is added before the file is built, and the build must connect it and add no second
// decoder of either kind.
TEST_P(PreferredDecoder, RenderingUsesTheOneAlreadyInTheGraph) {
    const auto [preferred, other] = GetParam();
    auto graph = platform::CreateGstFilgraph();
    auto added = AddRegistered(*graph, preferred);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(BuildFileGraph(*graph, FixturePath("clip.mp3")), HResult::Ok);
    EXPECT_TRUE(AllPinsConnected(added));
    EXPECT_EQ(FiltersNamed(*graph, preferred).size(), 1u);
    EXPECT_TRUE(FiltersNamed(*graph, other).empty());
}

// Runs both ways round, so neither decoder passes only because it is the one the engine would pick
// anyway.
INSTANTIATE_TEST_SUITE_P(EitherMp3Decoder, PreferredDecoder,
                         testing::Values(std::make_pair(kMp3Decoder, kLibavMp3Decoder),
                                         std::make_pair(kLibavMp3Decoder, kMp3Decoder)));

// A Vorbis decoder can't take the MP4's streams, so after the build its pins report NotConnected
// for both the peer and the media type.
TEST(MediaGraph, PreferredFilterThatDoesNotFitStaysUnconnectedAndCanBeRemoved) {
    auto graph = platform::CreateGstFilgraph();
    auto vorbis = AddRegistered(*graph, kVorbisDecoder);
    ASSERT_NE(vorbis, nullptr);
    ASSERT_EQ(BuildFileGraph(*graph, FixturePath("clip.mp4")), HResult::Ok);
    auto pins = vorbis->Pins();
    ASSERT_TRUE(pins.ok());
    ASSERT_FALSE(pins->empty());
    EXPECT_EQ(pins->front()->ConnectedTo().status(), HResult::NotConnected);
    EXPECT_EQ(pins->front()->ConnectionMediaType().status(), HResult::NotConnected);

    // Removal goes through FSFWrap bound to the graph; binding nullptr afterwards releases it
    // before the graph is checked and run.
    platform::FSFWrap wrap;
    ASSERT_EQ(wrap.BindGraph(graph), HResult::Ok);
    ASSERT_EQ(wrap.RemoveFilter(vorbis), HResult::Ok);
    ASSERT_EQ(wrap.BindGraph(nullptr), HResult::Ok);
    EXPECT_TRUE(FiltersNamed(*graph, kVorbisDecoder).empty());
    // The graph still plays after the loose filter is removed: the position passes 0.1 s within
    // the wait.
    ASSERT_EQ(graph->Run(), HResult::Ok);
    EXPECT_TRUE(WaitFor([&] { return PositionOf(*graph) > 0.1; }, test::kWaitMs));
}

// Each parameter pairs a time in seconds with the colour the test file shows then.
class GrabbedFrame : public testing::TestWithParam<std::pair<double, QRgb>> {};

TEST_P(GrabbedFrame, HasTheColourOfTheFileAtThatTime) {
    const auto [at, rgb] = GetParam();
    const QColor expected(rgb);
    auto graph = platform::CreateGstFilgraph();
    auto grabber = AddRegistered(*graph, platform::kSampleGrabberName);
    ASSERT_NE(grabber, nullptr);
    platform::CapStill still;
    // The grabber is bound before the graph is built so the build connects it into the video
    // stream.
    ASSERT_EQ(still.BindGrabber(grabber), HResult::Ok);
    ASSERT_EQ(BuildFileGraph(*graph, FixturePath("colors.mp4")), HResult::Ok);
    EXPECT_TRUE(AllPinsConnected(grabber));
    ASSERT_EQ(graph->Pause(), HResult::Ok);
    // Seeking while paused is what gives the grabber a frame at that time.
    ASSERT_EQ(graph->SetCurrentPosition(at), HResult::Ok);

    auto frame = still.GetStillImage();
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(frame->width, 160);
    EXPECT_EQ(frame->height, 120);
    // Samples the centre of the 160 x 120 frame; each channel may be off by up to 24 from the
    // solid colour.
    const QColor grabbed = frame->bitmap.pixelColor(80, 60);
    EXPECT_NEAR(grabbed.red(), expected.red(), 24);
    EXPECT_NEAR(grabbed.green(), expected.green(), 24);
    EXPECT_NEAR(grabbed.blue(), expected.blue(), 24);

    // The renderer's own image shows the same frame.
    const int w = graph->VideoWidth().value_or(0), h = graph->VideoHeight().value_or(0);
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 120);
    // The buffer holds the 40-byte bitmap header (10 words) plus one 32-bit word per pixel: 160 *
    // 120 * 4 + 40 = 76840 bytes, the size passed in.
    std::vector<std::int32_t> dib(w * h + 10);
    std::int32_t size = static_cast<std::int32_t>(dib.size() * 4);
    ASSERT_EQ(graph->GetCurrentImage(size, dib.data()), HResult::Ok);
    // Word 10 is the first pixel after the header; row 60, column 80 is near the middle, where the
    // frame is one colour whichever way the rows run.
    const std::uint32_t pixel = static_cast<std::uint32_t>(dib[10 + 60 * w + 80]);
    // Red is in bits 16 to 23, green in 8 to 15 and blue in the low byte of each word.
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), expected.red(), 24);
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), expected.green(), 24);
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), expected.blue(), 24);
}

// 0.5, 1.5 and 2.5 s fall in the middle of the red, green and blue seconds.
INSTANTIATE_TEST_SUITE_P(RedGreenBlue, GrabbedFrame,
                         testing::Values(std::make_pair(0.5, qRgb(255, 0, 0)),
                                         std::make_pair(1.5, qRgb(0, 255, 0)),
                                         std::make_pair(2.5, qRgb(0, 0, 255))));

// An MP3 has no picture, so the grabber is left with unlinked pins and no frame to give.
TEST(MediaGraph, GrabberOfASoundFileStaysUnconnectedAndHasNoFrame) {
    auto graph = platform::CreateGstFilgraph();
    auto grabber = AddRegistered(*graph, platform::kSampleGrabberName);
    ASSERT_NE(grabber, nullptr);
    platform::CapStill still;
    ASSERT_EQ(still.BindGrabber(grabber), HResult::Ok);
    ASSERT_EQ(BuildFileGraph(*graph, FixturePath("clip.mp3")), HResult::Ok);
    EXPECT_FALSE(AllPinsConnected(grabber));
    // With nothing grabbed, GetStillImage answers Unexpected rather than an empty image.
    EXPECT_EQ(still.GetStillImage().status(), HResult::Unexpected);
    EXPECT_EQ(graph->RemoveFilter(grabber), HResult::Ok);
    EXPECT_TRUE(FiltersNamed(*graph, platform::kSampleGrabberName).empty());
}

// Binding null is refused with Pointer, an unbound CapStill gives Unexpected, and a filter that is
// not a grabber gives NoInterface.
TEST(MediaGraph, CapStillRefusesWhatIsNotAGrabber) {
    platform::CapStill still;
    EXPECT_EQ(still.BindGrabber(nullptr), HResult::Pointer);
    EXPECT_EQ(still.GetStillImage().status(), HResult::Unexpected);
    auto graph = platform::CreateGstFilgraph();
    auto decoder = AddRegistered(*graph, kVorbisDecoder);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(still.BindGrabber(decoder), HResult::NoInterface);
}

// RenderFile adds the source and renders every stream in one call; the AVI lasts about 2 s, give
// or take 0.15.
TEST(MediaGraph, RenderFileBuildsTheWholeGraphInOneCall) {
    auto graph = platform::CreateGstFilgraph();
    ASSERT_EQ(graph->RenderFile(FixturePath("clip.avi")), HResult::Ok);
    EXPECT_EQ(FiltersNamed(*graph, "Video Renderer").size(), 1u);
    EXPECT_EQ(FiltersNamed(*graph, "Audio Renderer").size(), 1u);
    EXPECT_NEAR(graph->Duration().value_or(0), 2.0, 0.15);
}

TEST(MediaGraph, RenderFileAfterAPartlyRenderedSourceRendersThatSource) {
    // The fall-back after a pin failed: a second source of the file would
    // play the file twice.
    auto graph = platform::CreateGstFilgraph();
    const QString path = FixturePath("clip.mp4");
    // The source is added alone and only its first of two pins is rendered by hand, leaving the
    // graph half built.
    auto source = graph->AddSourceFilter(path);
    ASSERT_TRUE(source.ok());
    auto pins = (*source)->Pins();
    ASSERT_TRUE(pins.ok());
    ASSERT_EQ(pins->size(), 2u);
    ASSERT_EQ(pins->front()->Render(), HResult::Ok);
    ASSERT_EQ(graph->RenderFile(path), HResult::Ok);
    int sources = 0;
    // Each filter reporting itself as a file source adds 1 to the count; 2 would mean RenderFile
    // added the file again.
    for (const auto& f : FiltersOf(*graph)) sources += f->IsFileSource().value_or(0) == platform::kOaTrue;
    EXPECT_EQ(sources, 1);
    EXPECT_EQ(FiltersNamed(*graph, "Video Renderer").size(), 1u);
    EXPECT_EQ(FiltersNamed(*graph, "Audio Renderer").size(), 1u);
    // The source's second pin, left unrendered by hand, must now be linked too.
    EXPECT_TRUE(AllPinsConnected(*source));
}

TEST(MediaGraph, SubtitleStreamRendersToTheNullRenderer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("words.srt");
    QFile srt(path);
    ASSERT_TRUE(srt.open(QIODevice::WriteOnly));
    // Writes ten one-line cues; .arg(i + 1) fills %1 and .arg(i) fills both %2, so cue 1 runs
    // 00:00:00,000 to 00:00:00,900; i stays below 10 so "0%2" is always a two-digit second.
    for (int i = 0; i < 10; ++i) {
        srt.write(QStringLiteral("%1\r\n00:00:0%2,000 --> 00:00:0%2,900\r\nLine %2\r\n\r\n")
                      .arg(i + 1)
                      .arg(i)
                      .toUtf8());
    }
    srt.close();
    auto graph = platform::CreateGstFilgraph();
    ASSERT_EQ(BuildFileGraph(*graph, path), HResult::Ok);
    // A subtitle-only file gets exactly one Null Renderer and no video renderer.
    const auto nulls = FiltersNamed(*graph, "Null Renderer");
    ASSERT_EQ(nulls.size(), 1u);
    EXPECT_TRUE(AllPinsConnected(nulls.front()));
    EXPECT_TRUE(FiltersNamed(*graph, "Video Renderer").empty());
}

TEST(MediaGraph, DeviceIndependentBitmapListsRowsBottomUp) {
    platform::gst::EnsureInitialized();
    // A 2 x 3 frame whose every pixel is its own number.
    constexpr int w = 2, h = 3;
    // 2 * 3 pixels at 4 bytes each: a 24-byte buffer.
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, w * h * 4, nullptr);
    GstMapInfo map;
    ASSERT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_WRITE));
    for (int i = 0; i < w * h; ++i) {
        // The first byte of each BGRx pixel, its blue channel, holds the pixel's index, so each
        // pixel can be traced to where it lands.
        const std::uint8_t px[4] = {static_cast<std::uint8_t>(i), 0x10, 0x20, 0};
        std::memcpy(map.data + i * 4, px, 4);
    }
    gst_buffer_unmap(buffer, &map);
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx,width=2,height=3,framerate=25/1");
    GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
    gst_buffer_unref(buffer);
    gst_caps_unref(caps);

    std::int32_t size = 0;
    // A null buffer asks only for the size: 40 header bytes plus 2 * 3 * 4 = 24 pixel bytes, 64 in
    // all.
    ASSERT_EQ(platform::gst::WriteDib(sample, size, nullptr), HResult::Ok);
    EXPECT_EQ(size, 40 + w * h * 4);
    std::vector<std::int32_t> dib(size / 4);
    std::int32_t tooSmall = size - 1;
    // One byte short (63) is refused with OutOfMemory.
    EXPECT_EQ(platform::gst::WriteDib(sample, tooSmall, dib.data()), HResult::OutOfMemory);
    ASSERT_EQ(platform::gst::WriteDib(sample, size, dib.data()), HResult::Ok);
    gst_sample_unref(sample);
    EXPECT_EQ(dib[0], 40);
    EXPECT_EQ(dib[1], w);
    EXPECT_EQ(dib[2], h);
    // Word 3 packs the plane count 1 in the low half and 32 bits per pixel in the high half.
    EXPECT_EQ(dib[3], 1 | (32 << 16));
    EXPECT_EQ(dib[4], 0);  // uncompressed
    // Row 0 of the bitmap is the frame's last row.
    const int expectedOrder[] = {4, 5, 2, 3, 0, 1};
    for (int i = 0; i < w * h; ++i) EXPECT_EQ(dib[10 + i] & 0xFF, expectedOrder[i]) << i;
}

TEST(MediaSound, WaveOutWordAndMuteGiveTheChannelGains) {
    struct Case {
        std::uint32_t word;
        bool muted;
        float left, right;
    };
    // The low 16 bits set the left channel and the high 16 the right; 6 * 6553 = 39318, about 0.6
    // of 65535, and * 0x10001 puts it in both halves.
    const Case cases[] = {{0xFFFFFFFFu, false, 1.0f, 1.0f}, {0x0000FFFFu, false, 1.0f, 0.0f},
                          {0xFFFF0000u, false, 0.0f, 1.0f}, {6u * 6553u * 0x10001u, false, 0.6f, 0.6f},
                          {0xFFFFFFFFu, true, 0.0f, 0.0f},  {0u, false, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        platform::SetWaveOutVolume(c.word);
        platform::SetSpeakerMute(c.muted);
        const auto gains = platform::CurrentChannelGains();
        EXPECT_NEAR(gains.left, c.left, 0.001) << std::hex << c.word;
        EXPECT_NEAR(gains.right, c.right, 0.001) << std::hex << c.word;
        // The word and the mute flag read back unchanged, so muting does not alter the stored
        // level.
        EXPECT_EQ(platform::WaveOutVolume(), c.word);
        EXPECT_EQ(platform::SpeakerMuted(), c.muted);
    }
    // Restores full volume and no mute so later tests are not left silent.
    platform::SetWaveOutVolume(platform::kWaveOutFull);
    platform::SetSpeakerMute(false);
}

TEST(MediaSound, ThePlayersLevelAndMuteReachTheGraphsSound) {
    test::SoundProbe heard;
    auto graph = platform::CreateGstFilgraph();
    ASSERT_EQ(BuildFileGraph(*graph, FixturePath("clip.wav")), HResult::Ok);
    ASSERT_EQ(graph->Run(), HResult::Ok);
    struct Case {
        std::uint32_t word;
        bool muted;
        bool left, right;
    };
    // One case per channel alone, one muted at full level and one with both channels on.
    const Case cases[] = {{0x0000FFFFu, false, true, false},
                          {0xFFFF0000u, false, false, true},
                          {0xFFFFFFFFu, true, false, false},
                          {0xFFFFFFFFu, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        platform::SetWaveOutVolume(c.word);
        platform::SetSpeakerMute(c.muted);
        heard.Reset();
        // Waits for at least six chunks after the reset, up to 3000 ms, before the levels are
        // read.
        ASSERT_TRUE(WaitFor([&] { return heard.ChunkCount() >= 6; }, 3000));
        // The first chunks after a change may have passed the level before it.
        const double left = heard.Level(0, 2), right = heard.Level(1, 2);
        // A channel counts as heard when its level is above 1.0.
        EXPECT_EQ(left > 1.0, c.left) << left;
        EXPECT_EQ(right > 1.0, c.right) << right;
    }
    platform::SetWaveOutVolume(platform::kWaveOutFull);
    platform::SetSpeakerMute(false);
}

TEST(MediaGraph, AGraphThatDoesNotGetReadyInTenSecondsFailsAndStaysFailed) {
    // A sound card that takes no sample: the graph never prerolls.
    platform::gst::SetAudioSinkMaker(MakeStuckSink);
    auto graph = platform::CreateGstFilgraph();
    const HResult built = BuildFileGraph(*graph, FixturePath("clip.wav"));
    // The maker is cleared before the assertion, so a failed build can't leave the stuck sink set
    // for the tests that follow.
    platform::gst::SetAudioSinkMaker({});
    ASSERT_EQ(built, HResult::Ok);
    // Its length is in the file's header: reading it needs no data.
    EXPECT_NEAR(graph->Duration().value_or(0), 2.0, 0.15);
    QElapsedTimer wall;
    wall.start();
    // With a sink that never takes a sample, Run gives Timeout only after the engine's wait; at
    // least 9500 ms must pass.
    EXPECT_EQ(graph->Run(), HResult::Timeout);
    // It waited out the bound (the return is the proof that it ends).
    EXPECT_GE(wall.elapsed(), 9500);
    // And keeps failing the same way, without a second wait for data.
    EXPECT_EQ(graph->Pause(), HResult::Timeout);
    // Once timed out, the graph answers Timeout at once, even for Duration, which read fine
    // before.
    EXPECT_EQ(graph->Duration().status(), HResult::Timeout);
    EXPECT_EQ(graph->CurrentPosition().status(), HResult::Timeout);
    EXPECT_EQ(graph->GetState(0).status(), HResult::Timeout);
}

// Files cut short or not media at all, opened as the player opens a file,
// with the desktop's own sound output (no sound server and no sound card
// here: it settles on a silent sink after trying the others). Whatever the
// engine decides about a file, it decides on what it finds in it: no step of
// the open waits out the engine's bound. Several rounds each, as the wait
// came only in the opens where the demuxer found the file unplayable while
// it was still being brought up.
TEST(MediaGraph, BrokenFilesEndOnTheEnginesErrorNotOnTheTimeOut) {
    struct Case {
        const char* name;
        // plays says whether the file gets a length when opened as the player opens it.
        bool plays;  // what is there plays, up to the cut
    };
    const Case cases[] = {{"cut_index_end.mp4", false},
                          {"noise.mp4", false},
                          {"cut_index_front.mp4", true},
                          {"cut.mkv", true},
                          {"cut.avi", true},
                          {"truncated.mp4", true}};
    // Every graph in this test gets the desktop's own sound output through this maker; it is
    // cleared at the end.
    platform::gst::SetAudioSinkMaker([] { return gst_element_factory_make("autoaudiosink", nullptr); });
    // Each file is opened 12 times, each time in a new graph.
    constexpr int kRounds = 12;
    for (const Case& c : cases) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(testing::Message() << c.name << " round " << round);
            const QString path = FixturePath(c.name);
            auto graph = platform::CreateGstFilgraph();
            const PlayerOpen open = OpenAsThePlayer(*graph, path);
            EXPECT_EQ(open.hasLength, c.plays);
            // No step of the open may end in Timeout, whatever the file's outcome.
            for (std::size_t i = 0; i < open.steps.size(); ++i)
                EXPECT_NE(open.steps[i], HResult::Timeout) << "step " << i;
        }
    }
    platform::gst::SetAudioSinkMaker({});
}

// --- inputs that must be refused or survived --------------------------------

struct BadInput {
    const char* what;
    // Builds the path inside the test's scratch directory, so a case can make its own file, pipe
    // or missing path there.
    std::function<QString(const QDir& scratch)> path;
    bool plays;
};

// Lets gtest print a case by its short label instead of the struct's bytes.
void PrintTo(const BadInput& input, std::ostream* os) {
    *os << input.what;
}

class RefusedOrSurvived : public testing::TestWithParam<BadInput> {};

TEST_P(RefusedOrSurvived, PlaysOrFailsWithinTheTimeOutAndRunsNothing) {
    QTemporaryDir scratchDir;
    ASSERT_TRUE(scratchDir.isValid());
    const QDir scratch(scratchDir.path());
    const QString path = GetParam().path(scratch);
    auto graph = platform::CreateGstFilgraph();
    HResult hr = BuildFileGraph(*graph, path);
    // As the player does: if building the graph fails, RenderFile is tried on the same path.
    if (platform::Failed(hr)) hr = graph->RenderFile(path);
    const auto duration = graph->Duration();
    // A case plays only if a build succeeded and the duration is known and above zero.
    const bool plays = platform::Succeeded(hr) && duration.ok() && *duration > 0;
    EXPECT_EQ(plays, GetParam().plays) << GetParam().what;
    if (plays) {
        ASSERT_EQ(graph->Run(), HResult::Ok);
        EXPECT_TRUE(WaitFor([&] { return PositionOf(*graph) > 0.1; }, test::kWaitMs));
    }
    // The graph is released before the directories are searched, so nothing of it is still at work
    // then.
    graph.reset();
    // A file named PWNED in any of these directories would mean part of a file name was run as a
    // command.
    for (const QString& dir : {QDir::currentPath(), FixtureDir(), scratch.path()})
        EXPECT_FALSE(QFile::exists(dir + "/PWNED")) << dir.toStdString();
}

QString Fixture(const char* name) {
    return FixturePath(QString::fromUtf8(name));
}

TEST(MediaGraph, AStreamErrorKeepsGStreamersTextAndDetailsInTheLog) {
    test::LogCapture log("tolvanix.media");
    auto graph = platform::CreateGstFilgraph();
    EXPECT_TRUE(platform::Failed(BuildFileGraph(*graph, Fixture("text.mp4"))));
    graph.reset();
    // "element: what GStreamer says (its debug string)".
    const QRegularExpression form(QStringLiteral("^[^ :]+: .+ \\(.*\\.c\\(\\d+\\).*\\)$"));
    const QStringList lines = log.Lines();
    // At least one captured line must have that form; on failure all lines are printed.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
        return form.match(l).hasMatch();
    })) << lines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedOrSurvived,
    testing::Values(
        BadInput{"empty", [](const QDir&) { return Fixture("empty.mp4"); }, false},
        BadInput{"text", [](const QDir&) { return Fixture("text.mp4"); }, false},
        // Its index comes first, so the half that is there plays.
        BadInput{"truncated", [](const QDir&) { return Fixture("truncated.mp4"); }, true},
        BadInput{"directory", [](const QDir&) { return Fixture("dir.mp4"); }, false},
        BadInput{"fifo",
                 [](const QDir& scratch) {
                     // A named pipe that nothing writes into; the case expects it refused.
                     const QString fifo = scratch.filePath("fifo.mp3");
                     ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
                     return fifo;
                 },
                 false},
        BadInput{"missing", [](const QDir& scratch) { return scratch.filePath("none.mp4"); }, false},
        BadInput{"relative", [](const QDir&) { return QString("clip.mp4"); }, false},
        BadInput{"odd name", [](const QDir&) { return Fixture("odd name 'q' ;$(touch PWNED) 中文.mp4"); },
                 true}),
    [](const auto& info) {
        // gtest case names allow only letters, digits and underscores, so spaces become
        // underscores, e.g. "odd name" becomes "odd_name".
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

}  // namespace
}  // namespace tolvanix::test
