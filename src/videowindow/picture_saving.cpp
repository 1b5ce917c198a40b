#include "videowindow/picture_saving.h"

#include <QPainter>

#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

#include "core/dvd_host.h"
#include "core/dvd_playback.h"
#include "core/graph_build.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/step_guard.h"
#include "core/utilities.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "mainwindow/window_procs.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/picture.h"
#include "platform/win/messages.h"
#include "platform/win/window_proc.h"
#include "platform/win/window_services.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

using platform::forms::PictureBox;

// The boxes at rest, in pixels.
constexpr int kRestWidth = 120;
constexpr int kRestHeight = 90;
// The renderer's image: a 40-byte header, ten Longs, before the pixels.
constexpr std::int64_t kHeaderLongs = 10;

// A box's size in whole pixels.
QSize BoxSize(const PictureBox& box) {
    return QSize(RoundToLong(box.Width()), RoundToLong(box.Height()));
}

// With its persistent image on, a box that changes its size gets an image of
// the new size; what is not drawn on shows the box's black background.
void SizeBox(PictureBox& box, int width, int height) {
    box.Move(box.Left(), box.Top(), static_cast<float>(width), static_cast<float>(height));
}

// BitBlt from one box into PicSave at (0, 0), PicSave's size.
void CopyIntoSave(PictureBox& from) {
    PictureBox& save = vForm->PicSave;
    const QSize size = BoxSize(save);
    const QImage source = from.Snapshot();
    QPainter p(&save.Canvas());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(QPoint(0, 0), size), Qt::black);
    p.drawImage(QPoint(0, 0), source, QRect(QPoint(0, 0), size));
}

void Repaint(PictureBox& box) {
    if (box.widget() != nullptr) box.widget()->update();
}

// The client size of a window; nothing for a window that is gone.
std::optional<QSize> ClientSize(platform::Hwnd h) {
    platform::Rect r;
    if (!platform::GetClientRect(h, &r)) return std::nullopt;
    return QSize(r.right - r.left, r.bottom - r.top);
}

// GetCurrentImage of a renderer at the given video size, drawn through the
// header rebuilt from the image's own into PicCopy, then copied into
// PicSave. An image whose header does not match the video size, or that
// would need more bytes than came back, is not drawn.
void DrawRendererImage(platform::IBasicVideo2& video, std::int32_t width, std::int32_t height) {
    VForm& form = *vForm;
    SizeBox(form.PicCopy, width, height);
    SizeBox(form.PicSave, width, height);
    if (width <= 0 || height <= 0) return;
    const std::int64_t longs = std::int64_t{width} * height + kHeaderLongs;
    if (longs * 4 > std::numeric_limits<std::int32_t>::max()) return;
    std::vector<std::int32_t> buffer(static_cast<std::size_t>(longs), 0);
    std::int32_t size = static_cast<std::int32_t>(longs * 4);
    if (platform::Failed(video.GetCurrentImage(size, buffer.data()))) return;
    if (size < kHeaderLongs * 4 || size > longs * 4) return;
    platform::forms::DibHeader header;
    header.width = buffer[1];
    header.height = buffer[2];
    header.bitCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(buffer[3]) >> 16);
    const std::int32_t rows = header.height < 0 ? -header.height : header.height;
    if (header.width != width || rows != height) return;
    platform::forms::DrawDibBits(form.PicCopy.Canvas(), 0, 0, header, buffer.data() + kHeaderLongs,
                                 static_cast<std::size_t>(size) - kHeaderLongs * 4);
    CopyIntoSave(form.PicCopy);
}

bool GraphPictureShown() {
    return (gMediaKind == MediaFile || gMediaKind == MediaDisc) && gOpenMode == OpenSeekable &&
           gVideoShown == 1 && gVideoHide == 0;
}

void SetPersistentImages(bool on) {
    VForm& form = *vForm;
    form.PicCopy.SetAutoRedraw(on);
    form.PicSave.SetAutoRedraw(on);
}

// The boxes back to rest: empty, 120 x 90, no persistent image.
void ReturnBoxesToRest() {
    VForm& form = *vForm;
    for (PictureBox* box : {&form.PicCopy, &form.PicSave}) {
        Guarded([&] {
            box->SetPicture(platform::forms::Picture());
            box->Cls();
            SizeBox(*box, kRestWidth, kRestHeight);
        });
    }
    Guarded([] { SetPersistentImages(false); });
}

bool IsVideoMinimized() {
    return platform::IsIconic(vForm->hWnd());
}

void RestoreVideoWindow() {
    platform::SendMessage(vForm->hWnd(), platform::WM_SYSCOMMAND, platform::SC_RESTORE, 0);
}

// The save dialog around the picture, then the file. Both main windows and
// the parked modes are back before the write, so a failing write leaves
// them in order.
void AskAndWritePicture() {
    VForm& form = *vForm;
    platform::forms::FileDialogRequest request;
    request.title = QStringLiteral("保存图像");
    request.filters = {{QStringLiteral("位图文件"), QStringLiteral("*.BMP")}};
    request.filterIndex = 1;
    request.initialFolder = GetMyPicturesDir();
    request.fileName = DefaultPictureName();
    request.defaultExt = QStringLiteral("BMP");
    // A name that exists is replaced without a question.
    request.confirmOverwrite = false;
    request.owner = form.hWnd();
    HookOpenDialog(request);

    const platform::forms::FileDialogAnswer answer =
        ShowModalFileDialog(request, FileDialogKind::Save, PlayModes::Parked);
    if (!answer.ok || answer.files.isEmpty()) return;
    platform::forms::SavePictureBmp(form.PicSave.Snapshot(), answer.files.first());
}

}  // namespace

QString DefaultPictureName() {
    return QStringLiteral("zqPicture") + GetTimeStamp() + QStringLiteral(".BMP");
}

// --- the captures -----------------------------------------------------------------

void CaptureGrabberFrame() {
    bool done = false;
    Guarded([&] {
        if (!CheckCapStill() || !gStillCapture) return;
        auto still = gStillCapture->GetStillImage();
        if (!still) return;
        PictureBox& save = vForm->PicSave;
        SizeBox(save, still->width, still->height);
        // The frame must hold the size it announces.
        if (still->width <= 0 || still->height <= 0 || still->bitmap.width() < still->width ||
            still->bitmap.height() < still->height)
            return;
        QPainter p(&save.Canvas());
        p.drawImage(QPoint(0, 0), still->bitmap, QRect(0, 0, still->width, still->height));
        p.end();
        Repaint(save);
        done = true;
    });
    if (!done) CaptureGraphFrame();
}

void CaptureGraphFrame() {
    Guarded([] {
        if (!GraphPictureShown() || !gBasicVideo) return;
        auto width = gBasicVideo->VideoWidth();
        auto height = gBasicVideo->VideoHeight();
        if (!width || !height) return;
        DrawRendererImage(*gBasicVideo, *width, *height);
    });
}

void CaptureSegmentFrame() {
    Guarded([] {
        if (!GraphPictureShown() || gMediaKind != MediaFile || gViewMode != ViewSegments || !gBasicVideo)
            return;
        // The size is the main video's: the preview plays the same file.
        auto width = gBasicVideo->VideoWidth();
        auto height = gBasicVideo->VideoHeight();
        if (!width || !height) return;
        if (gCurSegment < 1 || gCurSegment > 4 || !gPreviewVideos[gCurSegment]) return;
        DrawRendererImage(*gPreviewVideos[gCurSegment], *width, *height);
    });
}

void CaptureFlashFrame() {
    Guarded([] {
        VForm& form = *vForm;
        const std::optional<QSize> size = ClientSize(form.hWnd());
        if (!size) return;
        SizeBox(form.PicCopy, size->width(), size->height());
        SizeBox(form.PicSave, size->width(), size->height());
        platform::PrintWindow(gFlashWnd, &form.PicCopy.Canvas());
        CopyIntoSave(form.PicCopy);
    });
}

void CaptureDvdFrame() {
    Guarded([] {
        auto renderer = mForm->zqDVD().VideoRendererActive();
        if (!renderer || !*renderer) return;
        gDvdRenderer = *renderer;
        auto source = gDvdRenderer->AvailableSourceRect();
        if (!source) return;
        VForm& form = *vForm;
        SizeBox(form.PicCopy, source->width(), source->height());
        SizeBox(form.PicSave, source->width(), source->height());
        auto frame = gDvdRenderer->Capture();
        if (!frame || frame->isNull()) return;
        QPainter p(&form.PicCopy.Canvas());
        p.drawImage(QRect(0, 0, source->width(), source->height()), *frame);
    });
}

// --- the commands -------------------------------------------------------------------

bool PictureCanBeSaved() {
    bool media = false;
    if (gMediaKind == MediaFile || gMediaKind == MediaDisc)
        media = gOpenMode == OpenSeekable || (gOpenMode == OpenStandalone && gGrabberReady == 1);
    else if (gMediaKind == MediaFlash || gMediaKind == MediaDvd)
        media = gOpenMode > OpenNone;
    return media && gVideoShown == 1 && gVideoHide == 0;
}

void SaveVideoPicture() {
    if (!PictureCanBeSaved()) return;

    Guarded([] {
        if (IsVideoMinimized()) RestoreVideoWindow();
        SetPersistentImages(true);
        if (gMediaKind == MediaFile && gOpenMode == OpenSeekable) {
            if (gViewMode == ViewSegments)
                CaptureSegmentFrame();
            else if (gGrabberReady == 1 && gPlayState == PlayPlaying)
                CaptureGrabberFrame();
            else
                CaptureGraphFrame();
        } else if (gMediaKind == MediaFile) {
            CaptureGrabberFrame();  // stand-alone: the grabber is ready, or the guard stopped it
        } else if (gMediaKind == MediaFlash) {
            CaptureFlashFrame();
        } else if (gMediaKind == MediaDisc) {
            if (gGrabberReady == 1)
                CaptureGrabberFrame();
            else if (gOpenMode == OpenSeekable)
                CaptureGraphFrame();
        } else if (gMediaKind == MediaDvd) {
            CaptureDvdFrame();
            CopyIntoSave(vForm->PicCopy);
        }
        AskAndWritePicture();
    });
    ReturnBoxesToRest();
}

void QuickSaveScreenPicture() {
    VForm* loaded = vForm.IfLoaded();
    if (loaded == nullptr || loaded->PicBoxCtlBar.Visible() || gAltGraphCapture != 1 ||
        gMediaKind <= MediaNone || gOpenMode <= OpenNone || gVideoShown != 1 || gVideoHide != 0)
        return;
    VForm& form = *loaded;

    // Only a window in front shows its picture: the first press brings it
    // there, the next one saves.
    if (platform::GetActiveWindow() != form.hWnd() || IsVideoMinimized() || gTopmost != 1) {
        Guarded([&] {
            if (gTopmost == 0) ToggleTopmost();
            if (IsVideoMinimized()) RestoreVideoWindow();
            if (platform::GetActiveWindow() != form.hWnd()) platform::SetActiveWindow(form.hWnd());
            form.Refresh();
        });
        return;
    }

    Guarded([&] {
        SetPersistentImages(true);
        if (gMediaKind == MediaDvd) {
            CaptureDvdFrame();
            CopyIntoSave(form.PicCopy);
        } else {
            // The picture is taken from our own window's drawing, not read
            // off the screen, where another program's window could lie over it.
            platform::Hwnd source = gMediaKind == MediaFlash ? gFlashWnd : gVideoWnd;
            platform::Hwnd sized = form.hWnd();
            if (gMediaKind == MediaFile && gViewMode == ViewSegments && gCurSegment >= 1 &&
                gCurSegment <= 4) {
                source = gPreviewVideoWnds[gCurSegment];
                sized = form.PicScreen(gCurSegment).hWnd();
            }
            const std::optional<QSize> size = ClientSize(sized);
            if (!size) return;
            SizeBox(form.PicSave, size->width(), size->height());
            QImage shown(*size, QImage::Format_RGB32);
            shown.fill(Qt::black);
            platform::PrintWindow(source, &shown);
            QPainter(&form.PicSave.Canvas()).drawImage(QPoint(0, 0), shown);
        }
        AskAndWritePicture();
    });
    ReturnBoxesToRest();
}

}  // namespace tolvanix
