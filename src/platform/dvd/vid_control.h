// The DVD control as the player sees it: a video control with a DVD input
// that is built, run, paused, stopped and taken apart; its DVD input (the
// folder, the titles, title and menu play, time codes, the rate and the
// position); its video renderer (the size of the picture and a capture of
// the last frame); and its window, which paints the picture and the disc's
// menus and reports the mouse and the keys.
//
// Threads: every call is made on the UI thread; the DVD plays on the
// engine's own threads. What blocks, and for how long at most:
//   Build, SetDvdDirectory: while the disc's title data is read, 10 s.
//   Run, PlayTitle, PlayAtTime, ShowMenu, SetRate: until the engine has
//     taken the request, 10 s.
//   Every other call answers at once.
// A wait that runs out fails with HResult::Timeout; nothing waits for ever.
//
// Units: time codes are texts "hh:mm:ss:ff" (the frame field is sent as
// "00" and may be ignored on reading); CurrentPosition is hundredths of a
// second into the current title; the rate is a factor (1.0 normal speed).
// Mouse positions of the window's events are twips (15 per pixel) from the
// window's top-left corner.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/media/hresult.h"

class QWidget;

namespace tolvanix::platform {

// DVD menu ids of the DVD standard, as ShowMenu takes them.
enum DvdMenuId : std::int32_t {
    kDvdMenuTitle = 2,
    kDvdMenuRoot = 3,
    kDvdMenuSubpicture = 4,
    kDvdMenuAudio = 5,
    kDvdMenuAngle = 6,
    kDvdMenuChapter = 7,
};

// The control's State: 0, 1 and 2 mean a built DVD graph (stopped, paused,
// running); kVidStateUnbuilt before Build and after Decompose.
inline constexpr std::int32_t kVidStateStopped = 0;
inline constexpr std::int32_t kVidStatePaused = 1;
inline constexpr std::int32_t kVidStateRunning = 2;
inline constexpr std::int32_t kVidStateUnbuilt = -1;

// The DVD input of the control.
class IMSVidWebDVD {
  public:
    virtual ~IMSVidWebDVD() = default;
    // The folder that holds VIDEO_TS.IFO, with its trailing "/". Reads the
    // disc's title data; a folder that is no readable DVD fails.
    virtual HResult SetDvdDirectory(const QString& folder) = 0;
    virtual Result<std::int32_t> TitlesAvailable() = 0;
    // The title that plays; a value outside 1..TitlesAvailable while one of
    // the disc's menus shows or no title is current.
    virtual Result<std::int32_t> CurrentTitle() = 0;
    // Plays title n from its start at the normal rate; CurrentTitle reads n
    // right after a successful call.
    virtual HResult PlayTitle(std::int32_t title) = 0;
    // Moves within the current title to the time code.
    virtual HResult PlayAtTime(const QString& timeCode) = 0;
    // Shows one of the disc's menus (DvdMenuId); after the title or root
    // menu the rate is normal. A disc without that menu fails.
    virtual HResult ShowMenu(std::int32_t menuId) = 0;
    // Length of the current title as a time code.
    virtual Result<QString> TotalTitleTime() = 0;
    virtual Result<double> Rate() = 0;
    virtual HResult SetRate(double rate) = 0;
    // Hundredths of a second into the current title.
    virtual Result<std::int32_t> CurrentPosition() = 0;
};

// The control's video renderer.
class IMSVidVideoRenderer2 {
  public:
    virtual ~IMSVidVideoRenderer2() = default;
    // Size in pixels of the picture the disc gives (its source rectangle).
    virtual Result<QSize> AvailableSourceRect() = 0;
    // The last frame shown, at the source rectangle's size (menu
    // highlights included).
    virtual Result<QImage> Capture() = 0;
};

// What the control's window reports, in the terms of the forms toolkit:
// button 1 left, 2 right, 4 middle; shift states 1 Shift, 2 Ctrl, 4 Alt;
// key codes are Windows virtual-key codes; x and y in twips.
struct VidControlEvents {
    std::function<void()> dblClick;
    std::function<void(std::int16_t keyCode, std::int16_t shift)> keyDown;
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> mouseDown;
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> mouseMove;
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> mouseUp;
};

class IMSVidCtl {
  public:
    virtual ~IMSVidCtl() = default;
    // Selects the input for the next Build ("DVD:").
    virtual HResult View(const QString& input) = 0;
    virtual HResult SetColorKey(std::int32_t colour) = 0;
    virtual HResult SetDisplaySize(std::int32_t size) = 0;
    virtual HResult Build() = 0;
    virtual HResult Run() = 0;
    virtual HResult Pause() = 0;
    virtual HResult Stop() = 0;
    virtual HResult Decompose() = 0;
    // kVidStateStopped, kVidStatePaused, kVidStateRunning or kVidStateUnbuilt.
    virtual Result<std::int32_t> State() = 0;
    // The DVD input after Build; NoInterface before.
    virtual Result<std::shared_ptr<IMSVidWebDVD>> InputActive() = 0;
    virtual Result<std::shared_ptr<IMSVidVideoRenderer2>> VideoRendererActive() = 0;
    virtual HResult Refresh() = 0;

    // The control's window: a child of the host widget given at creation
    // that fills the area the host gives it and paints the picture (and the
    // menus with their highlighted button) scaled to its size. A click on a
    // menu button and the arrow and Enter keys act on the disc's menu before
    // the events are reported.
    virtual QWidget* Window() = 0;
    virtual void SetEvents(VidControlEvents events) = 0;
};

using VidControlPtr = std::unique_ptr<IMSVidCtl>;
using VidControlFactory = std::function<VidControlPtr(QWidget* host)>;

// A new control whose window is a child of host, from the installed factory
// (the GStreamer DVD engine unless a test installed a scripted navigator).
// nullptr when the engine cannot make one.
VidControlPtr CreateVidControl(QWidget* host);

// The DVD engine is there and works: what the player's readiness check asks.
bool DvdEngineReady();

void SetVidControlFactory(VidControlFactory factory);

class ScopedVidControlFactory {
  public:
    explicit ScopedVidControlFactory(VidControlFactory factory);
    ~ScopedVidControlFactory();
    ScopedVidControlFactory(const ScopedVidControlFactory&) = delete;
    ScopedVidControlFactory& operator=(const ScopedVidControlFactory&) = delete;

  private:
    VidControlFactory previous_;
};

// While it lives the DVD engine counts as missing, whatever factory is
// installed: DvdEngineReady answers false and CreateVidControl nullptr (a
// machine without the engine, for tests).
class ScopedDvdEngineMissing {
  public:
    ScopedDvdEngineMissing();
    ~ScopedDvdEngineMissing();
    ScopedDvdEngineMissing(const ScopedDvdEngineMissing&) = delete;
    ScopedDvdEngineMissing& operator=(const ScopedDvdEngineMissing&) = delete;

  private:
    bool previous_;
};

}  // namespace tolvanix::platform
