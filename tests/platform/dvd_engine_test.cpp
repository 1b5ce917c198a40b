// The GStreamer DVD engine on the DVD folders that tests/fixtures makes:
// the titles and their lengths, title play with its picture, moves in time,
// the rate, the disc's menus with their buttons, the window's events, the
// sound through the player's own level, and folders that cannot play.
#include <gst/app/gstappsink.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "media_test_util.h"
#include "platform/dvd/gst_dvd.h"
#include "platform/media/gst_renderers.h"
#include "platform/sound/wave_out.h"
#include "support/sound_probe.h"
#include "support/test_env.h"
#include "widget_events.h"

namespace tolvanix::test {
namespace {

using platform::HResult;

constexpr int kLong = 20000;  // generous: the engine itself gives up after 10 s

QString Disc(const QString& name) {
    return FixturePath("dvds/" + name + "/VIDEO_TS/");
}

bool Near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kYellow(255, 255, 0), kButtonGrey(0x60, 0x60, 0x60);
// The menu's buttons in the picture's pixels.
const QPoint kFirstButton(220, 290), kSecondButton(500, 290);

// The running time of the next pipeline built with a sound output (its
// clock less its base time), read through the sound sink it was given.
class RunningTime {
  public:
    RunningTime() {
        platform::gst::SetAudioSinkMaker([this] {
            GstElement* sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "sync", TRUE, nullptr);
            GstElement* none = nullptr;
            if (sink_.compare_exchange_strong(none, sink)) gst_object_ref(sink);
            return sink;
        });
    }
    ~RunningTime() {
        platform::gst::SetAudioSinkMaker({});
        if (GstElement* sink = sink_.load()) gst_object_unref(sink);
    }
    RunningTime(const RunningTime&) = delete;
    RunningTime& operator=(const RunningTime&) = delete;

    // Seconds; -1 while the pipeline does not run.
    double Seconds() const {
        GstElement* sink = sink_.load();
        const GstClockTime now = sink ? gst_element_get_current_running_time(sink) : GST_CLOCK_TIME_NONE;
        return now == GST_CLOCK_TIME_NONE ? -1.0 : static_cast<double>(now) / GST_SECOND;
    }

  private:
    std::atomic<GstElement*> sink_{nullptr};
};

// A control as the player holds it: built, its window in a shown host.
struct Dvd {
    QWidget host;
    platform::VidControlPtr control;
    std::shared_ptr<platform::IMSVidWebDVD> input;
    std::shared_ptr<platform::IMSVidVideoRenderer2> renderer;

    Dvd() {
        host.resize(360, 288);
        host.show();
        control = platform::CreateGstVidControl(&host);
        if (!control) return;
        control->Window()->setGeometry(host.rect());
        EXPECT_EQ(control->View("DVD:"), HResult::Ok);
        EXPECT_EQ(control->Build(), HResult::Ok);
        input = control->InputActive().value_or(nullptr);
        renderer = control->VideoRendererActive().value_or(nullptr);
    }
    HResult Open(const QString& folder) {
        if (!input) return HResult::Fail;
        const HResult hr = input->SetDvdDirectory(folder);
        if (platform::Failed(hr)) return hr;
        return control->Run();
    }
    int Title() { return input->CurrentTitle().value_or(-1); }
    QColor CapturedAt(QPoint at) {
        auto image = renderer->Capture();
        if (!image || !image->rect().contains(at)) return {};
        return image->pixelColor(at);
    }
    bool WaitForColour(QPoint at, QColor colour) {
        return WaitFor([&] { return Near(CapturedAt(at), colour); }, kLong);
    }
    // The window shows the picture stretched over it.
    QColor ShownAt(QPoint pictureAt) {
        QWidget* window = control->Window();
        const QImage shown = window->grab().toImage();
        const QPoint at(pictureAt.x() * window->width() / 720, pictureAt.y() * window->height() / 576);
        return shown.rect().contains(at) ? shown.pixelColor(at) : QColor();
    }
    // The widget under a point of the picture and that point in its terms.
    QWidget* Under(QPoint pictureAt, QPoint* local) {
        QWidget* window = control->Window();
        *local = QPoint(pictureAt.x() * window->width() / 720, pictureAt.y() * window->height() / 576);
        QWidget* child = window->childAt(*local);
        return child ? child : window;
    }
};

TEST(DvdEngine, TheEngineIsThereAndMakesControls) {
    EXPECT_TRUE(platform::GstDvdEngineWorks());
    Dvd dvd;
    ASSERT_NE(dvd.control, nullptr);
    EXPECT_EQ(dvd.control->Window()->parentWidget(), &dvd.host);
}

TEST(DvdEngine, BuildStatesAndInputsFollowTheControlsLife) {
    QWidget host;
    auto control = platform::CreateGstVidControl(&host);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->State().value_or(99), platform::kVidStateUnbuilt);
    EXPECT_EQ(control->InputActive().status(), HResult::NoInterface);
    EXPECT_EQ(control->Build(), HResult::Unexpected) << "no input chosen yet";
    ASSERT_EQ(control->View("DVD:"), HResult::Ok);
    ASSERT_EQ(control->Build(), HResult::Ok);
    EXPECT_EQ(control->State().value_or(99), platform::kVidStateStopped);
    auto input = control->InputActive();
    ASSERT_TRUE(input);
    ASSERT_EQ((*input)->SetDvdDirectory(Disc("titles")), HResult::Ok);
    EXPECT_EQ((*input)->TitlesAvailable().value_or(0), 2);
    ASSERT_EQ(control->Run(), HResult::Ok);
    EXPECT_EQ(control->State().value_or(99), platform::kVidStateRunning);
    ASSERT_EQ(control->Pause(), HResult::Ok);
    EXPECT_EQ(control->State().value_or(99), platform::kVidStatePaused);
    ASSERT_EQ(control->Stop(), HResult::Ok);
    EXPECT_EQ(control->State().value_or(99), platform::kVidStateStopped);
    EXPECT_EQ((*input)->CurrentTitle().value_or(-1), 0) << "a stopped disc plays no title";
    ASSERT_EQ(control->Decompose(), HResult::Ok);
    EXPECT_EQ(control->State().value_or(99), platform::kVidStateUnbuilt);
    EXPECT_EQ(control->InputActive().status(), HResult::NoInterface);
    // An input kept past the build it came from reaches nothing.
    EXPECT_EQ((*input)->TitlesAvailable().status(), HResult::GraphGone);
    EXPECT_EQ((*input)->PlayTitle(1), HResult::GraphGone);
    // Built again, the control plays again.
    ASSERT_EQ(control->Build(), HResult::Ok);
    auto again = control->InputActive();
    ASSERT_TRUE(again);
    ASSERT_EQ((*again)->SetDvdDirectory(Disc("titles")), HResult::Ok);
    EXPECT_EQ(control->Run(), HResult::Ok);
}

// A control taken apart frees its pipeline with every thread and descriptor.
TEST(DvdEngine, AControlLetGoLeavesNoDescriptorsBehind) {
    const auto descriptors = [] {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    };
    {
        Dvd first;  // what every later control shares is set up once
        ASSERT_EQ(first.Open(Disc("titles")), HResult::Ok);
        ASSERT_TRUE(first.WaitForColour({360, 288}, kRed));
        first.control->Decompose();
    }
    const auto before = descriptors();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Dvd dvd;
        ASSERT_EQ(dvd.Open(Disc("titles")), HResult::Ok);
        ASSERT_TRUE(dvd.WaitForColour({360, 288}, kRed));
        EXPECT_EQ(dvd.control->Stop(), HResult::Ok);
        EXPECT_EQ(dvd.control->Decompose(), HResult::Ok);
    }
    EXPECT_TRUE(WaitFor([&] { return descriptors() <= before; }, kLong)) << descriptors() << " > " << before;
}

TEST(DvdEngine, TitlesAndTheirLengths) {
    struct Case {
        const char* disc;
        int titles;
        int title;
        const char* length;
    };
    const Case cases[] = {
        {"titles", 2, 1, "00:00:14:00"}, {"titles", 2, 2, "00:00:16:00"}, {"menu", 2, 2, "00:00:16:00"},
        {"many", 99, 99, "00:00:01:00"}, {"many", 99, 50, "00:00:01:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.disc) + " title " + std::to_string(c.title));
        Dvd dvd;
        ASSERT_EQ(dvd.Open(Disc(c.disc)), HResult::Ok);
        EXPECT_EQ(dvd.input->TitlesAvailable().value_or(0), c.titles);
        ASSERT_EQ(dvd.input->PlayTitle(c.title), HResult::Ok);
        EXPECT_EQ(dvd.Title(), c.title) << "the title is current right after the call";
        EXPECT_EQ(dvd.input->TotalTitleTime().value_or("none"), c.length);
        EXPECT_LT(dvd.input->CurrentPosition().value_or(-1), 100) << "a title plays from its start";
        EXPECT_EQ(dvd.input->Rate().value_or(0), 1.0);
    }
}

TEST(DvdEngine, TitlesOutsideTheDiscAreRefused) {
    Dvd dvd;
    ASSERT_EQ(dvd.Open(Disc("titles")), HResult::Ok);
    for (int title : {0, -1, 3, 100}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(dvd.input->PlayTitle(title), HResult::InvalidArg);
    }
    EXPECT_EQ(dvd.Title(), 1) << "the disc plays on where it was";
}

TEST(DvdEngine, AfterTheDiscHasStoppedATitleOrTheMenuStartsItAgain) {
    Dvd dvd;
    // Title 1 of "many" lasts a second and has no program after it: the
    // disc stops there.
    ASSERT_EQ(dvd.Open(Disc("many")), HResult::Ok);
    ASSERT_TRUE(WaitFor([&] { return dvd.Title() == 0; }, kLong)) << dvd.Title();
    ASSERT_EQ(dvd.input->PlayTitle(5), HResult::Ok);
    EXPECT_EQ(dvd.Title(), 5);
    EXPECT_TRUE(dvd.WaitForColour({176, 144}, QColor(0, 255, 255)));
    ASSERT_TRUE(WaitFor([&] { return dvd.Title() == 0; }, kLong)) << dvd.Title();
    EXPECT_EQ(dvd.input->ShowMenu(platform::kDvdMenuTitle), HResult::Ok);
    EXPECT_EQ(dvd.control->State().value_or(-1), platform::kVidStateRunning);
}

TEST(DvdEngine, ATitlePlaysInItsColourInTheCaptureAndTheWindow) {
    Dvd dvd;
    ASSERT_EQ(dvd.Open(Disc("titles")), HResult::Ok);
    // The disc's first-play program starts title 1.
    EXPECT_EQ(dvd.Title(), 1);
    const struct {
        int title;
        QColor colour;
    } cases[] = {{2, kBlue}, {1, kRed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_EQ(dvd.input->PlayTitle(c.title), HResult::Ok);
        ASSERT_TRUE(dvd.WaitForColour({360, 288}, c.colour))
            << dvd.CapturedAt({360, 288}).name().toStdString();
        EXPECT_EQ(dvd.renderer->AvailableSourceRect().value_or(QSize()), QSize(720, 576));
        EXPECT_EQ(dvd.renderer->Capture().value_or(QImage()).size(), QSize(720, 576));
        EXPECT_TRUE(WaitFor(
            [&] {
                return Near(dvd.ShownAt({360, 288}), c.colour);
            },
            kLong))
            << dvd.ShownAt({360, 288}).name().toStdString();
    }
}

// The disc "many" has its menu at 720x576 and its titles at 352x288: the
// picture's size follows while frames stay held for painting.
TEST(DvdEngine, ThePictureSizeFollowsTheDisc) {
    Dvd dvd;
    ASSERT_EQ(dvd.Open(Disc("many")), HResult::Ok);
    const QColor cyan(0, 255, 255), grey(0x80, 0x80, 0x80);
    const auto shows = [&](QSize size, QColor colour) {
        return WaitFor(
            [&] {
                auto image = dvd.renderer->Capture();
                return image && image->size() == size &&
                       dvd.renderer->AvailableSourceRect().value_or(QSize()) == size &&
                       Near(image->pixelColor(size.width() / 2, size.height() / 2), colour);
            },
            kLong);
    };
    ASSERT_TRUE(shows({352, 288}, cyan));
    // The menu plays its second and then goes on to title 1.
    ASSERT_EQ(dvd.input->ShowMenu(platform::kDvdMenuTitle), HResult::Ok);
    EXPECT_TRUE(shows({720, 576}, grey));
    EXPECT_TRUE(shows({352, 288}, cyan));
    EXPECT_TRUE(WaitFor([&] { return dvd.Title() == 1; }, kLong));
}

// Jumps flush the picture output while the window still holds the frame it
// paints; GStreamer must find nothing of its own held there.
TEST(DvdEngine, JumpsWhileAFrameIsHeldRaiseNoGStreamerCritical) {
    static std::atomic<int> criticals{0};
    criticals = 0;
    const guint handler = g_log_set_handler(
        "GStreamer", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
            ++criticals;
            std::fprintf(stderr, "%s\n", message);
        },
        nullptr);
    {
        Dvd dvd;
        ASSERT_EQ(dvd.Open(Disc("titles")), HResult::Ok);
        for (int round = 0; round < 6; ++round) {
            ASSERT_EQ(dvd.input->PlayTitle(2 - round % 2), HResult::Ok);
            ASSERT_TRUE(dvd.WaitForColour({360, 288}, round % 2 ? kRed : kBlue));
            ASSERT_EQ(dvd.input->PlayAtTime("00:00:06:00"), HResult::Ok);
            // The title plays on after the jump's flush.
            const int landed = dvd.input->CurrentPosition().value_or(0);
            ASSERT_TRUE(
                WaitFor([&] { return dvd.input->CurrentPosition().value_or(0) >= landed + 20; }, kLong));
        }
    }
    g_log_remove_handler("GStreamer", handler);
    EXPECT_EQ(criticals.load(), 0);
}

TEST(DvdEngine, PlayAtTimeMovesWithinTheTitle) {
    Dvd dvd;
    ASSERT_EQ(dvd.Open(Disc("titles")), HResult::Ok);
    ASSERT_EQ(dvd.input->PlayTitle(2), HResult::Ok);
    for (int seconds : {8, 3, 12}) {
        SCOPED_TRACE(seconds);
        const QString code = QStringLiteral("00:00:%1:00").arg(seconds, 2, 10, QLatin1Char('0'));
        ASSERT_EQ(dvd.input->PlayAtTime(code), HResult::Ok);
        // The disc's time map places a move on the unit of video at or just
        // before the time.
        const int at = dvd.input->CurrentPosition().value_or(-1);
        EXPECT_GE(at, (seconds - 1) * 100);
        EXPECT_LE(at, seconds * 100 + 50);
        EXPECT_EQ(dvd.Title(), 2);
        // And it plays on from there.
        EXPECT_TRUE(WaitFor([&] { return dvd.input->CurrentPosition().value_or(0) >= at + 50; }, kLong));
    }
    for (const char* bad :
         {"8", "00:00:08", "00:00:08:00:00", "aa:00:08:00", "00:61:00:00", "", "-1:00:00:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(dvd.input->PlayAtTime(QString::fromLatin1(bad)), HResult::InvalidArg);
    }
}

TEST(DvdEngine, TheRateChangesHowFastTheTitlePlays) {
    RunningTime running;
    Dvd dvd;
    ASSERT_EQ(dvd.Open(Disc("titles")), HResult::Ok);
    ASSERT_EQ(dvd.input->PlayTitle(2), HResult::Ok);
    ASSERT_EQ(dvd.input->SetRate(2.0), HResult::Ok);
    EXPECT_EQ(dvd.input->Rate().value_or(0), 2.0);
    // Two seconds of the title go by in each second the pipeline runs,
    // however busy the machine is.
    const int start = dvd.input->CurrentPosition().value_or(0);
    const double ranFrom = running.Seconds();
    ASSERT_GE(ranFrom, 0) << "the pipeline runs";
    ASSERT_TRUE(WaitFor([&] { return running.Seconds() >= ranFrom + 1.0; }, kLong));
    const double played = (dvd.input->CurrentPosition().value_or(0) - start) / 100.0;
    const double ran = running.Seconds() - ranFrom;
    ASSERT_GT(ran, 0.5);
    EXPECT_GT(played / ran, 1.5) << played << " s of the title in " << ran << " s";
    for (double bad : {0.0, -1.0, 100.0, std::nan("")}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(dvd.input->SetRate(bad), HResult::InvalidArg);
    }
    EXPECT_EQ(dvd.input->Rate().value_or(0), 2.0);
    // A title starts at the normal rate.
    ASSERT_EQ(dvd.input->PlayTitle(1), HResult::Ok);
    EXPECT_EQ(dvd.input->Rate().value_or(0), 1.0);
}

TEST(DvdEngine, TheTitleMenuShowsWithNoTitleCurrent) {
    Dvd dvd;
    ASSERT_EQ(dvd.Open(Disc("menu")), HResult::Ok);
    // The disc starts in its menu: the current title lies outside 1..2.
    EXPECT_EQ(dvd.Title(), 0);
    EXPECT_EQ(dvd.input->TotalTitleTime().status(), HResult::Unexpected);
    // The menu's picture, the first button highlighted.
    ASSERT_TRUE(dvd.WaitForColour(kFirstButton, kYellow))
        << dvd.CapturedAt(kFirstButton).name().toStdString();
    EXPECT_TRUE(Near(dvd.CapturedAt(kSecondButton), kButtonGrey));
    EXPECT_TRUE(WaitFor([&] { return Near(dvd.ShownAt(kFirstButton), kYellow); }, kLong));

    ASSERT_EQ(dvd.input->PlayTitle(1), HResult::Ok);
    ASSERT_EQ(dvd.input->SetRate(2.0), HResult::Ok);
    ASSERT_EQ(dvd.input->ShowMenu(platform::kDvdMenuTitle), HResult::Ok);
    EXPECT_EQ(dvd.Title(), 0);
    EXPECT_EQ(dvd.input->Rate().value_or(0), 1.0) << "a menu shows at the normal rate";
    EXPECT_TRUE(dvd.WaitForColour(kFirstButton, kYellow));
    // The disc has no menus of its title set.
    for (int id : {platform::kDvdMenuRoot, platform::kDvdMenuSubpicture, platform::kDvdMenuAudio,
                   platform::kDvdMenuAngle, platform::kDvdMenuChapter}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(dvd.input->ShowMenu(id), HResult::Fail);
    }
    for (int id : {0, 1, 8}) EXPECT_EQ(dvd.input->ShowMenu(id), HResult::InvalidArg) << id;
    // Times belong to titles; a menu takes none, nor a rate.
    EXPECT_EQ(dvd.input->PlayAtTime("00:00:05:00"), HResult::Unexpected);
    EXPECT_EQ(dvd.input->SetRate(2.0), HResult::Unexpected);
}

// A still picture waits for the viewer: the menu of "menu", the end of
// title 2 of "titles". Title play and moves in time leave it at once.
TEST(DvdEngine, TitlesAndTimesAreReachedFromAStillPicture) {
    {
        Dvd dvd;
        ASSERT_EQ(dvd.Open(Disc("menu")), HResult::Ok);
        // The menu's video lasts a second; then its picture stands while
        // the position goes on with the pipeline's clock.
        ASSERT_TRUE(WaitFor([&] { return dvd.input->CurrentPosition().value_or(0) >= 120; }, kLong))
            << dvd.input->CurrentPosition().value_or(-1);
        ASSERT_EQ(dvd.Title(), 0) << "the menu stands";
        ASSERT_EQ(dvd.input->PlayTitle(2), HResult::Ok);
        EXPECT_EQ(dvd.Title(), 2);
        EXPECT_TRUE(dvd.WaitForColour({360, 288}, kBlue));
    }
    {
        Dvd dvd;
        ASSERT_EQ(dvd.Open(Disc("titles")), HResult::Ok);
        const auto toTheEndOfTitleTwo = [&] {
            ASSERT_EQ(dvd.input->PlayTitle(2), HResult::Ok);
            ASSERT_EQ(dvd.input->PlayAtTime("00:00:14:00"), HResult::Ok);
            ASSERT_TRUE(WaitFor([&] { return dvd.input->CurrentPosition().value_or(0) >= 1590; }, kLong));
            // Half a second on the pipeline's clock past the title's end.
            ASSERT_TRUE(WaitFor([&] { return dvd.input->CurrentPosition().value_or(0) >= 1650; }, kLong));
            EXPECT_EQ(dvd.Title(), 2) << "the title's last picture stands";
        };
        toTheEndOfTitleTwo();
        ASSERT_EQ(dvd.input->PlayAtTime("00:00:05:00"), HResult::Ok);
        EXPECT_LE(dvd.input->CurrentPosition().value_or(-1), 550);
        EXPECT_TRUE(WaitFor([&] { return dvd.input->CurrentPosition().value_or(0) >= 600; }, kLong));
        toTheEndOfTitleTwo();
        ASSERT_EQ(dvd.input->PlayTitle(1), HResult::Ok);
        EXPECT_TRUE(dvd.WaitForColour({360, 288}, kRed));
    }
}

TEST(DvdEngine, TheSecondButtonOfTheMenuStartsTitleTwo) {
    enum How { PointerAndClick, Keys };
    for (How how : {PointerAndClick, Keys}) {
        SCOPED_TRACE(how == Keys ? "keys" : "pointer");
        Dvd dvd;
        int downs = 0, ups = 0, keys = 0;
        dvd.control->SetEvents({
            {},
            [&](std::int16_t, std::int16_t) { ++keys; },
            [&](std::int16_t, std::int16_t, float, float) { ++downs; },
            {},
            [&](std::int16_t, std::int16_t, float, float) { ++ups; },
        });
        ASSERT_EQ(dvd.Open(Disc("menu")), HResult::Ok);
        ASSERT_TRUE(dvd.WaitForColour(kFirstButton, kYellow));
        QPoint local;
        QWidget* target = dvd.Under(kSecondButton, &local);
        if (how == PointerAndClick) {
            Mouse(target, QEvent::MouseMove, local, Qt::NoButton);
        } else {
            Key(dvd.control->Window(), Qt::Key_Right);
        }
        // The highlight follows to the second button.
        ASSERT_TRUE(dvd.WaitForColour(kSecondButton, kYellow))
            << dvd.CapturedAt(kSecondButton).name().toStdString();
        EXPECT_TRUE(Near(dvd.CapturedAt(kFirstButton), kButtonGrey));
        if (how == PointerAndClick) {
            Click(target, local);
        } else {
            Key(dvd.control->Window(), Qt::Key_Return);
        }
        ASSERT_TRUE(WaitFor([&] { return dvd.Title() == 2; }, kLong)) << dvd.Title();
        EXPECT_TRUE(dvd.WaitForColour({360, 288}, kBlue));
        // The events still reach the host after the menu took them.
        if (how == PointerAndClick) {
            EXPECT_EQ(downs, 1);
            EXPECT_EQ(ups, 1);
        } else {
            EXPECT_EQ(keys, 2);
        }
    }
}

TEST(DvdEngine, TheWindowReportsTheMouseInTwipsAndTheKeysAsVirtualKeys) {
    QWidget host;
    host.resize(320, 240);
    auto control = platform::CreateGstVidControl(&host);
    ASSERT_NE(control, nullptr);
    QWidget* window = control->Window();
    window->setGeometry(host.rect());
    host.show();
    struct Seen {
        std::string what;
        int button, shift;
        float x, y;
    };
    std::vector<Seen> seen;
    control->SetEvents({
        [&] {
            seen.push_back({"dbl", 0, 0, 0, 0});
        },
        [&](std::int16_t key, std::int16_t shift) {
            seen.push_back({"key", key, shift, 0, 0});
        },
        [&](std::int16_t b, std::int16_t s, float x, float y) {
            seen.push_back({"down", b, s, x, y});
        },
        [&](std::int16_t b, std::int16_t s, float x, float y) {
            seen.push_back({"move", b, s, x, y});
        },
        [&](std::int16_t b, std::int16_t s, float x, float y) {
            seen.push_back({"up", b, s, x, y});
        },
    });
    const struct {
        std::function<void()> act;
        Seen expected;
    } cases[] = {
        {[&] {
             Mouse(window, QEvent::MouseButtonPress, {10, 20});
         },
         {"down", 1, 0, 150, 300}},
        {[&] {
             Mouse(window, QEvent::MouseButtonRelease, {10, 20});
         },
         {"up", 1, 0, 150, 300}},
        {[&] {
             Mouse(window, QEvent::MouseButtonPress, {7, 3}, Qt::RightButton, Qt::ShiftModifier);
         },
         {"down", 2, 1, 105, 45}},
        {[&] {
             Mouse(window, QEvent::MouseButtonPress, {0, 239}, Qt::MiddleButton, Qt::ControlModifier);
         },
         {"down", 4, 2, 0, 3585}},
        {[&] {
             Mouse(window, QEvent::MouseMove, {100, 200}, Qt::LeftButton, Qt::AltModifier);
         },
         {"move", 1, 4, 1500, 3000}},
        {[&] {
             Mouse(window, QEvent::MouseButtonDblClick, {5, 5});
         },
         {"dbl", 0, 0, 0, 0}},
        {[&] { Key(window, Qt::Key_F5); }, {"key", 116, 0, 0, 0}},
        {[&] { Key(window, Qt::Key_B, Qt::ControlModifier); }, {"key", 66, 2, 0, 0}},
        {[&] { Key(window, Qt::Key_Up); }, {"key", 38, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.what + " " + std::to_string(c.expected.button));
        seen.clear();
        c.act();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].what, c.expected.what);
        EXPECT_EQ(seen[0].button, c.expected.button);
        EXPECT_EQ(seen[0].shift, c.expected.shift);
        EXPECT_EQ(seen[0].x, c.expected.x);
        EXPECT_EQ(seen[0].y, c.expected.y);
    }
}

TEST(DvdEngine, TheSoundGoesThroughThePlayersLevelAndMute) {
    {
        test::SoundProbe heard;
        Dvd dvd;
        ASSERT_EQ(dvd.Open(Disc("titles")), HResult::Ok);
        const struct {
            std::uint32_t word;
            bool muted;
            bool heard;
        } cases[] = {{platform::kWaveOutFull, false, true},
                     {platform::kWaveOutFull, true, false},
                     {0, false, false},
                     {platform::kWaveOutFull, false, true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.word) + (c.muted ? " muted" : ""));
            platform::SetWaveOutVolume(c.word);
            platform::SetSpeakerMute(c.muted);
            heard.Reset();
            ASSERT_TRUE(WaitFor([&] { return heard.ChunkCount() >= 8; }, kLong));
            // Chunks already past the level when it changed do not count.
            const double level = heard.Level(-1, 3);
            EXPECT_EQ(level > 1.0, c.heard) << level;
        }
    }
    platform::SetWaveOutVolume(platform::kWaveOutFull);
    platform::SetSpeakerMute(false);
}

TEST(DvdEngine, ARunThatNeverGetsReadyFailsAfterTenSeconds) {
    // A sound card that takes no sample: the disc never prerolls.
    platform::gst::SetAudioSinkMaker(MakeStuckSink);
    {
        Dvd dvd;
        ASSERT_EQ(dvd.input->SetDvdDirectory(Disc("titles")), HResult::Ok);
        QElapsedTimer wall;
        wall.start();
        EXPECT_EQ(dvd.control->Run(), HResult::Timeout);
        EXPECT_GE(wall.elapsed(), 9500);
        // The control answers on, and goes.
        EXPECT_EQ(dvd.input->TitlesAvailable().value_or(0), 2);
        EXPECT_EQ(dvd.control->Decompose(), HResult::Ok);
    }
    platform::gst::SetAudioSinkMaker({});
}

// --- folders that cannot play, or play only in part ------------------------

enum class Outcome {
    NoFolder,  // refused before anything is read
    NoDisc,    // the folder's title data does not read
    Plays,     // title 1 plays
};

struct BadDisc {
    const char* name;
    std::function<QString(const QDir& scratch)> folder;
    Outcome outcome;
    int titles;  // when the title data reads
};

const BadDisc kBadDiscs[] = {
    {"no_vob", [](const QDir&) { return Disc("bad/no_vob"); }, Outcome::NoDisc, 2},
    {"empty_vob", [](const QDir&) { return Disc("bad/empty_vob"); }, Outcome::NoDisc, 2},
    {"truncated_vob", [](const QDir&) { return Disc("bad/truncated_vob"); }, Outcome::Plays, 2},
    {"damaged_ifo", [](const QDir&) { return Disc("bad/damaged_ifo"); }, Outcome::Plays, 2},
    {"damaged_both", [](const QDir&) { return Disc("bad/damaged_both"); }, Outcome::NoDisc, 0},
    {"truncated_ifo", [](const QDir&) { return Disc("bad/truncated_ifo"); }, Outcome::NoDisc, 0},
    {"no_titles", [](const QDir&) { return Disc("bad/no_titles"); }, Outcome::NoDisc, 0},
    {"empty_folder", [](const QDir& scratch) { return scratch.path() + "/"; }, Outcome::NoDisc, 0},
    {"missing_folder", [](const QDir& scratch) { return scratch.path() + "/none/"; }, Outcome::NoFolder, 0},
    {"relative_folder", [](const QDir&) { return QStringLiteral("dvds/titles/VIDEO_TS/"); },
     Outcome::NoFolder, 0},
    {"a_file", [](const QDir&) { return Disc("titles") + "VIDEO_TS.IFO"; }, Outcome::NoFolder, 0},
};

class DvdBadDisc : public testing::TestWithParam<BadDisc> {};

TEST_P(DvdBadDisc, FailsClearlyOrPlaysWhatIsReadable) {
    const BadDisc& bad = GetParam();
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    Dvd dvd;
    ASSERT_NE(dvd.input, nullptr);
    const HResult opened = dvd.input->SetDvdDirectory(bad.folder(QDir(scratch.path())));
    switch (bad.outcome) {
        case Outcome::NoFolder:
            EXPECT_EQ(opened, HResult::FileNotFound);
            EXPECT_TRUE(platform::Failed(dvd.control->Run()));
            break;
        case Outcome::NoDisc:
            EXPECT_TRUE(platform::Failed(opened));
            EXPECT_NE(opened, HResult::Timeout);
            // Nothing starts on a disc that cannot play.
            EXPECT_TRUE(platform::Failed(dvd.control->Run()));
            EXPECT_EQ(dvd.Title(), 0);
            break;
        case Outcome::Plays:
            ASSERT_EQ(opened, HResult::Ok);
            EXPECT_EQ(dvd.input->TitlesAvailable().value_or(0), bad.titles);
            ASSERT_EQ(dvd.control->Run(), HResult::Ok);
            EXPECT_EQ(dvd.Title(), 1);
            EXPECT_TRUE(dvd.WaitForColour({360, 288}, kRed));
            break;
    }
    // Whatever happened, the control still answers and goes.
    EXPECT_EQ(dvd.control->Decompose(), HResult::Ok);
}

std::string BadDiscName(const testing::TestParamInfo<BadDisc>& info) {
    return info.param.name;
}
void PrintTo(const BadDisc& bad, std::ostream* os) {
    *os << bad.name;
}

INSTANTIATE_TEST_SUITE_P(Each, DvdBadDisc, testing::ValuesIn(kBadDiscs), BadDiscName);

TEST(DvdEngine, ATruncatedTitleEndsWithoutHangingTheControl) {
    Dvd dvd;
    ASSERT_EQ(dvd.Open(Disc("bad/truncated_vob")), HResult::Ok);
    // Past the readable part the disc gives no more video: the move fails,
    // or it lands and the disc soon stops reading; either way the control
    // keeps answering.
    const HResult moved = dvd.input->PlayAtTime("00:00:12:00");
    EXPECT_NE(moved, HResult::Timeout);
    EXPECT_TRUE(WaitFor([&] { return dvd.input->CurrentPosition().ok(); }, kLong));
    EXPECT_NE(dvd.input->PlayTitle(2), HResult::Timeout);
    EXPECT_EQ(dvd.control->Decompose(), HResult::Ok);
}

}  // namespace
}  // namespace tolvanix::test
