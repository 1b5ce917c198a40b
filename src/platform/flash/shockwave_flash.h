// The Flash movie control as the player sees it: a movie path that loads a
// local SWF file at once, the timeline's state, play, stop and go-to-frame,
// and the control's own player window, which draws the stage.
//
// Threads: every call is made on the UI thread. Nothing blocks for longer
// than reading and checking the file on SetMovie (bounded by the engine's
// caps on file size and decompressed size); the timeline runs on the UI
// thread's timers, its sound on the sound output's own thread.
//
// Units: frames count from 0, as FrameNum reports them and GotoFrame takes
// them. FrameRate is frames per second of the loaded movie (the header's,
// 12 where the header says 0).
//
// The engine knows nothing of the player: it never reaches the network and
// never runs anything a movie asks for beyond its own timeline actions.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/media/hresult.h"
#include "platform/win/window_handle.h"

class QWidget;

namespace tolvanix::platform {

// Window class of the control's player window, as FindWindowEx matches it.
inline constexpr char kFlashPlayerWindowClass[] = "MacromediaFlashPlayerActiveX";

// ReadyState of a loaded movie; anything else means no movie is loaded.
inline constexpr std::int32_t kFlashReadyLoaded = 4;

class IShockwaveFlash {
  public:
    virtual ~IShockwaveFlash() = default;

    // Loads the movie synchronously: ReadyState reads kFlashReadyLoaded right
    // after a successful call. A path of one blank (" ") unloads; it is never
    // opened as a file. A file that cannot be shown (damaged, or newer
    // bytecode the engine does not run) leaves no movie loaded and fails.
    // A loaded movie starts playing by itself from frame 0.
    virtual HResult SetMovie(const QString& path) = 0;
    virtual QString Movie() const = 0;

    virtual Result<std::int32_t> ReadyState() = 0;
    // Frames of the main timeline, counted from its ShowFrame tags.
    virtual Result<std::int32_t> TotalFrames() = 0;
    virtual Result<double> FrameRate() = 0;
    // Whether the timeline runs (it stops by itself at a Stop action or at
    // its last frame, since the control does not loop).
    virtual Result<bool> Playing() = 0;
    virtual Result<bool> IsPlaying() = 0;
    virtual Result<std::int32_t> FrameNum() = 0;
    virtual HResult Play() = 0;
    // Halts the timeline on the current frame.
    virtual HResult Stop() = 0;
    // Jumps to the frame (clamped to the timeline); does not change whether
    // the timeline runs.
    virtual HResult GotoFrame(std::int32_t frame) = 0;

    // The player window: a child of the host widget given at creation,
    // filling the area the host gives it, registered with the class name
    // kFlashPlayerWindowClass. It paints the current frame scaled to its
    // size with the whole stage shown and the aspect kept, on black.
    virtual QWidget* PlayerWindow() = 0;
    // The current frame drawn at the given size, as the player window would
    // paint it; a null image when no movie is loaded.
    virtual QImage RenderFrame(QSize size) = 0;
};

using FlashControlPtr = std::unique_ptr<IShockwaveFlash>;
using FlashControlFactory = std::function<FlashControlPtr(QWidget* host)>;

// A new control whose player window is a child of host, from the installed
// factory (our SWF engine unless a test installed a scripted movie).
// nullptr when the engine cannot make one.
FlashControlPtr CreateShockwaveFlash(QWidget* host);

// The engine is there and works: what the player's readiness check asks.
bool FlashEngineReady();

// Installs a factory; an empty one brings back the SWF engine.
void SetFlashControlFactory(FlashControlFactory factory);

class ScopedFlashControlFactory {
  public:
    explicit ScopedFlashControlFactory(FlashControlFactory factory);
    ~ScopedFlashControlFactory();
    ScopedFlashControlFactory(const ScopedFlashControlFactory&) = delete;
    ScopedFlashControlFactory& operator=(const ScopedFlashControlFactory&) = delete;

  private:
    FlashControlFactory previous_;
};

}  // namespace tolvanix::platform
