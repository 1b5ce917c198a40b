/*
 * A scripted DVD engine: controls that play discs described as ScriptedDisc records, registered by
 * folder, with no media behind them. Each control keeps a Playback shared with its window, input
 * and renderer. Playback looks its disc up through the navigator on every call, so a disc added or
 * replaced later is seen at once. Play time moves only when AdvanceMs is called. Each control call
 * is recorded as text, and the navigator's fault flags and the disc's own flags make chosen calls
 * fail.
 */
#include "platform/dvd/scripted_navigator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/forms/units.h"
#include "platform/win/key_codes.h"

namespace tolvanix::platform {

namespace {

// "hh:mm:ss:00" of whole seconds.
QString TimeCodeOf(std::int32_t seconds) {
    // Negative seconds read as 0, and 3725 gives "01:02:05:00". The hours are padded but not cut,
    // so 100 hours gives three digits.
    if (seconds < 0) seconds = 0;
    return QStringLiteral("%1:%2:%3:00")
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

// The whole seconds of "hh:mm:ss:ff" (the frames ignored); -1 for any other text.
std::int32_t SecondsOfTimeCode(const QString& code) {
    const QStringList parts = code.split(u':');
    // Any other number of fields is refused before a number is read.
    if (parts.size() != 4) return -1;
    std::int32_t field[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        field[i] = parts[i].toInt(&ok);
        // Each field must be exactly two characters and not negative. Minutes and seconds are not
        // range-checked, so "01:02:05:10" gives 3725 and "00:99:00:00" gives 5940.
        if (!ok || parts[i].size() != 2 || field[i] < 0) return -1;
    }
    return field[0] * 3600 + field[1] * 60 + field[2];
}

// What one control plays; shared by the control, its input, its renderer
// and its window, so none of them outlives what it reads.
struct Playback {
    // Weak, so the controls do not keep the navigator alive; once it is gone, Disc and Faults
    // answer null.
    std::weak_ptr<ScriptedNavigator> navigator;
    // Each call the control took, in order, with its arguments, for Calls() to return.
    QStringList calls;
    VidControlEvents events;
    QString view;
    QString folder;
    bool built = false;
    bool started = false;  // Run (or a title or menu) has started the disc since its folder was set
    std::int32_t state = kVidStateUnbuilt;
    std::int32_t title = 0;
    std::int32_t menu = 0;
    // Milliseconds into the current title; 0 in a menu and before a start.
    std::int64_t ms = 0;  // into the current title
    double rate = 1.0;
    QPointer<QWidget> window;

    // There is no disc before a build, with no folder, or after Decompose. Every input call then
    // answers Unexpected.
    ScriptedDisc* Disc() const {
        const auto n = navigator.lock();
        return n && built && !folder.isEmpty() ? n->FindDisc(folder) : nullptr;
    }
    const ScriptedEngineFaults* Faults() const {
        const auto n = navigator.lock();
        return n ? &n->faults : nullptr;
    }
    void Note(const QString& call) { calls << call; }
    void Repaint() {
        if (window) window->update();
    }
    // A menu leaves the title and resets the position and the rate to the disc's own rate. It
    // counts as a start, so Run later does not restart.
    void ShowMenu(const ScriptedDisc& disc, std::int32_t id) {
        menu = id;
        title = 0;
        ms = 0;
        rate = disc.baseRate;
        started = true;
        Repaint();
    }
    // Sets the same fields as ShowMenu, with the title in place of the menu.
    void StartTitle(const ScriptedDisc& disc, std::int32_t n) {
        title = n;
        menu = 0;
        ms = 0;
        rate = disc.baseRate;
        started = true;
        Repaint();
    }
    // Black with no disc, and black in a menu before anything started. Otherwise it is the current
    // title's colour or the menu's colour.
    QColor Colour() const {
        const ScriptedDisc* disc = Disc();
        if (!disc) return QColor(0, 0, 0);
        if (title >= 1 && title <= static_cast<std::int32_t>(disc->titles.size()))
            return disc->titles[static_cast<std::size_t>(title - 1)].colour;
        return started ? disc->menuColour : QColor(0, 0, 0);
    }
    // Buttons are numbered from 1 and each names the title it starts. With menuButtons {3, 1}, k =
    // 1 starts title 3. A press outside a menu, or one naming no title, returns false and records
    // nothing.
    bool PressButton(int k) {
        const ScriptedDisc* disc = Disc();
        if (!disc || menu == 0 || k < 1 || k > static_cast<int>(disc->menuButtons.size())) return false;
        const std::int32_t n = disc->menuButtons[static_cast<std::size_t>(k - 1)];
        if (n < 1 || n > static_cast<std::int32_t>(disc->titles.size())) return false;
        Note(QStringLiteral("Button %1").arg(k));
        StartTitle(*disc, n);
        return true;
    }
    void Advance(int step) {
        const ScriptedDisc* disc = Disc();
        // Time runs only while running and inside a title; a menu does not advance.
        if (!disc || state != kVidStateRunning || title < 1 ||
            title > static_cast<std::int32_t>(disc->titles.size()))
            return;
        // The step is scaled by the rate relative to the disc's base rate: base 1.0 and rate 2.0
        // turn 100 ms into 200 ms. A base rate of 0 counts as 1.0 to avoid dividing by zero.
        const double normal = disc->baseRate != 0 ? disc->baseRate : 1.0;
        this->ms += std::llround(step * rate / normal);
        const std::int64_t length =
            std::int64_t{disc->titles[static_cast<std::size_t>(title - 1)].seconds} * 1000;
        // The title's end is reached at its length in seconds times 1000; only then does
        // atTitleEnd apply.
        if (this->ms < length) return;
        switch (disc->atTitleEnd) {
            case TitleEnd::Menu:
                ShowMenu(*disc, kDvdMenuTitle);
                break;
            case TitleEnd::NextTitle:
                // The last title has no next title, so it falls back to the title menu.
                if (title < static_cast<std::int32_t>(disc->titles.size()))
                    StartTitle(*disc, title + 1);
                else
                    ShowMenu(*disc, kDvdMenuTitle);
                break;
            case TitleEnd::Hold:
                // Pins the position at the title's end, so later steps stop there.
                this->ms = length;
                break;
        }
    }
};

// The control's window: the current title's colour, or the menu's colour
// with its buttons as equal bands; mouse and keys reported in the forms
// toolkit's terms.
class ScriptedWindow : public QWidget {
  public:
    // Takes focus by tab and by click, starts at the host's size, and paints all of itself.
    ScriptedWindow(QWidget* host, std::shared_ptr<Playback> playback)
        : QWidget(host), playback_(std::move(playback)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        if (host != nullptr) setGeometry(host->rect());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), playback_->Colour());
        const ScriptedDisc* disc = playback_->Disc();
        // The buttons' dividers are drawn only in a menu with buttons.
        if (!disc || playback_->menu == 0 || disc->menuButtons.empty()) return;
        p.setPen(Qt::white);
        const int n = static_cast<int>(disc->menuButtons.size());
        // n buttons get n-1 white lines that split the height into equal bands: three buttons in a
        // 300-pixel window put lines at 100 and 200.
        for (int k = 1; k < n; ++k) p.drawLine(0, height() * k / n, width(), height() * k / n);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // A click on a menu button acts on the menu before it is reported.
        const ScriptedDisc* disc = playback_->Disc();
        if (e->button() == Qt::LeftButton && disc && playback_->menu != 0 && !disc->menuButtons.empty() &&
            height() > 0) {
            const int n = static_cast<int>(disc->menuButtons.size());
            // The band under the pointer picks the button. At y = 250 with three buttons and a
            // height of 300, 750 / 300 + 1 gives button 3. The clamp holds points at the bottom
            // edge to the last band.
            const int k = std::clamp(static_cast<int>(e->position().y()) * n / height() + 1, 1, n);
            playback_->PressButton(k);
        }
        Report(playback_->events.mouseDown, MouseButtonFromQt(e->button()), e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        Report(playback_->events.mouseMove, MouseButtonsFromQt(e->buttons()), e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        Report(playback_->events.mouseUp, MouseButtonFromQt(e->button()), e);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        // Only a double click reported to the host; it does not press a menu button.
        if (playback_->events.dblClick) playback_->events.dblClick();
    }
    void keyPressEvent(QKeyEvent* e) override {
        // No key steers the menu here; a key whose virtual-key code is 0 is not reported at all.
        const int vk = VirtualKeyFromQt(e->key(), e->modifiers());
        if (vk == 0 || !playback_->events.keyDown) return;
        playback_->events.keyDown(static_cast<std::int16_t>(vk), ShiftStateFromQt(e->modifiers()));
    }

  private:
    using MouseEvent = std::function<void(std::int16_t, std::int16_t, float, float)>;
    // The position is multiplied by forms::kTwipsPerPixel, so 10 pixels give 150 twips at 15 twips
    // per pixel.
    void Report(const MouseEvent& handler, std::int16_t button, QMouseEvent* e) {
        if (!handler) return;
        // Twips, as the host reads them.
        handler(button, ShiftStateFromQt(e->modifiers()),
                static_cast<float>(e->position().x()) * forms::kTwipsPerPixel,
                static_cast<float>(e->position().y()) * forms::kTwipsPerPixel);
    }

    std::shared_ptr<Playback> playback_;
};

class ScriptedInput : public IMSVidWebDVD {
  public:
    explicit ScriptedInput(std::shared_ptr<Playback> p) : p_(std::move(p)) {}

    HResult SetDvdDirectory(const QString& folder) override {
        // The call is recorded before any check, so refused calls show in Calls() too.
        p_->Note(QStringLiteral("SetDvdDirectory ") + folder);
        if (!p_->built) return HResult::Unexpected;
        const auto n = p_->navigator.lock();
        // An unknown folder leaves the current folder and playback as they were.
        if (!n || !n->FindDisc(folder)) return HResult::FileNotFound;
        p_->folder = folder;
        // A new folder starts over: nothing is playing, and the next Run chooses between the menu
        // and title 1.
        p_->started = false;
        p_->title = 0;
        p_->menu = 0;
        p_->ms = 0;
        p_->rate = n->FindDisc(folder)->baseRate;
        p_->Repaint();
        return HResult::Ok;
    }
    Result<std::int32_t> TitlesAvailable() override {
        const ScriptedDisc* d = p_->Disc();
        if (!d) return HResult::Unexpected;
        if (d->titleCountFails) return HResult::Fail;
        return static_cast<std::int32_t>(d->titles.size());
    }
    Result<std::int32_t> CurrentTitle() override {
        const ScriptedDisc* d = p_->Disc();
        if (!d) return HResult::Unexpected;
        if (d->currentTitleFails) return HResult::Fail;
        // In a menu the disc's scripted titleInMenu is answered, not 0.
        return p_->title > 0 ? p_->title : d->titleInMenu;
    }
    HResult PlayTitle(std::int32_t title) override {
        p_->Note(QStringLiteral("PlayTitle %1").arg(title));
        const ScriptedDisc* d = p_->Disc();
        if (!d) return HResult::Unexpected;
        if (title < 1 || title > static_cast<std::int32_t>(d->titles.size())) return HResult::InvalidArg;
        const ScriptedTitle& t = d->titles[static_cast<std::size_t>(title - 1)];
        // A refused title fails. An unreachable one answers Ok but never starts, and playback
        // stays where it was.
        if (t.refusePlay) return HResult::Fail;
        if (!t.unreachable) p_->StartTitle(*d, title);
        return HResult::Ok;
    }
    HResult PlayAtTime(const QString& timeCode) override {
        p_->Note(QStringLiteral("PlayAtTime ") + timeCode);
        const ScriptedDisc* d = p_->Disc();
        // A jump needs a title playing; in a menu it is Unexpected.
        if (!d || p_->title < 1) return HResult::Unexpected;
        if (d->playAtTimeFails) return HResult::Fail;
        const std::int32_t s = SecondsOfTimeCode(timeCode);
        if (s < 0) return HResult::InvalidArg;
        // Clamped to the title's length: "02:00:00:00" in a one-hour title lands at 3,600,000 ms.
        p_->ms = std::int64_t{std::min(s, d->titles[static_cast<std::size_t>(p_->title - 1)].seconds)} * 1000;
        return HResult::Ok;
    }
    HResult ShowMenu(std::int32_t menuId) override {
        p_->Note(QStringLiteral("ShowMenu %1").arg(menuId));
        const ScriptedDisc* d = p_->Disc();
        if (!d) return HResult::Unexpected;
        // Only ids from kDvdMenuTitle to kDvdMenuChapter are known; any other id is InvalidArg
        // before the disc's missing menus are checked.
        if (menuId < kDvdMenuTitle || menuId > kDvdMenuChapter) return HResult::InvalidArg;
        if (std::find(d->missingMenus.begin(), d->missingMenus.end(), menuId) != d->missingMenus.end())
            return HResult::Fail;
        // On such a disc the title and root menus answer Ok and the playing title goes on.
        if ((menuId == kDvdMenuTitle || menuId == kDvdMenuRoot) && d->menuKeepsTitle) return HResult::Ok;
        p_->ShowMenu(*d, menuId);
        return HResult::Ok;
    }
    Result<QString> TotalTitleTime() override {
        const ScriptedDisc* d = p_->Disc();
        if (!d) return HResult::Unexpected;
        if (d->titleTimeFails) return HResult::Fail;
        // A scripted text replaces the computed one, even inside a menu.
        if (!d->titleTimeText.isEmpty()) return d->titleTimeText;
        // In a menu the length reads as all zeros.
        if (p_->title < 1) return TimeCodeOf(0);
        return TimeCodeOf(d->titles[static_cast<std::size_t>(p_->title - 1)].seconds);
    }
    Result<double> Rate() override {
        const ScriptedDisc* d = p_->Disc();
        if (!d) return HResult::Unexpected;
        if (d->rateReadFails) return HResult::Fail;
        return p_->rate;
    }
    HResult SetRate(double rate) override {
        p_->Note(QStringLiteral("SetRate %1").arg(rate));
        const ScriptedDisc* d = p_->Disc();
        if (!d) return HResult::Unexpected;
        // The refusal is checked before the value, so a refusing disc fails even for a bad rate.
        if (d->refuseRate) return HResult::Fail;
        // Written as !(rate > 0) so that NaN is refused as well as zero and negatives.
        if (!(rate > 0) || !std::isfinite(rate)) return HResult::InvalidArg;
        p_->rate = rate;
        return HResult::Ok;
    }
    Result<std::int32_t> CurrentPosition() override {
        const ScriptedDisc* d = p_->Disc();
        if (!d) return HResult::Unexpected;
        if (d->positionFails) return HResult::Fail;
        if (p_->title < 1) return 0;
        // In units of 10 ms: 61,234 ms gives 6,123.
        return static_cast<std::int32_t>(p_->ms / 10);
    }

  private:
    std::shared_ptr<Playback> p_;
};

class ScriptedRenderer : public IMSVidVideoRenderer2 {
  public:
    explicit ScriptedRenderer(std::shared_ptr<Playback> p) : p_(std::move(p)) {}
    Result<QSize> AvailableSourceRect() override {
        const ScriptedDisc* d = p_->Disc();
        if (!d) return HResult::Unexpected;
        // The disc's scripted size, whether or not anything has started.
        return d->pictureSize;
    }
    Result<QImage> Capture() override {
        const ScriptedDisc* d = p_->Disc();
        // Nothing can be captured before the disc starts.
        if (!d || !p_->started) return HResult::Unexpected;
        // A solid image of the colour the window paints, at the disc's picture size.
        QImage image(d->pictureSize, QImage::Format_RGB32);
        image.fill(p_->Colour());
        return image;
    }

  private:
    std::shared_ptr<Playback> p_;
};

}  // namespace

// Owns its window and deletes it with itself. It takes itself off the navigator's live list, so
// AdvanceMs never reaches a control that is gone.
class ScriptedControlImpl final : public ScriptedVidControl {
  public:
    ScriptedControlImpl(std::shared_ptr<ScriptedNavigator> navigator, QWidget* host)
        : p_(std::make_shared<Playback>()), navigator_(navigator) {
        p_->navigator = navigator;
        p_->window = new ScriptedWindow(host, p_);
        input_ = std::make_shared<ScriptedInput>(p_);
        renderer_ = std::make_shared<ScriptedRenderer>(p_);
    }
    // The window was made as a child of host, yet it goes with the control, even while host lives
    // on.
    ~ScriptedControlImpl() override {
        delete p_->window.data();
        if (const auto n = navigator_.lock()) n->Forget(this);
    }

    HResult View(const QString& input) override {
        p_->Note(QStringLiteral("View ") + input);
        // The fault is checked before the view is stored, so a failed View leaves the old one.
        if (EngineFault(&ScriptedEngineFaults::viewFails)) return HResult::Fail;
        p_->view = input;
        return HResult::Ok;
    }
    HResult SetColorKey(std::int32_t colour) override {
        p_->Note(QStringLiteral("ColorKey %1").arg(colour));
        // The viewFails flag fails this call too.
        return EngineFault(&ScriptedEngineFaults::viewFails) ? HResult::Fail : HResult::Ok;
    }
    HResult SetDisplaySize(std::int32_t size) override {
        p_->Note(QStringLiteral("DisplaySize %1").arg(size));
        // The viewFails flag fails this call too.
        return EngineFault(&ScriptedEngineFaults::viewFails) ? HResult::Fail : HResult::Ok;
    }
    HResult Build() override {
        p_->Note(QStringLiteral("Build"));
        // Here the view must be "DVD:" exactly, case included.
        if (EngineFault(&ScriptedEngineFaults::buildFails) || p_->view != QLatin1String("DVD:"))
            return HResult::Fail;
        p_->built = true;
        p_->state = kVidStateStopped;
        return HResult::Ok;
    }
    HResult Run() override {
        p_->Note(QStringLiteral("Run"));
        const ScriptedDisc* d = p_->Disc();
        if (!d) return HResult::Unexpected;
        if (d->runFails) return HResult::Fail;
        // The first Run after a folder was set starts the disc: the title menu when the disc
        // starts in its menu or has no titles, title 1 otherwise. Later Runs resume where playback
        // is.
        if (!p_->started) {
            if (d->startsInMenu || d->titles.empty())
                p_->ShowMenu(*d, kDvdMenuTitle);
            else
                p_->StartTitle(*d, 1);
        }
        p_->state = kVidStateRunning;
        return HResult::Ok;
    }
    HResult Pause() override {
        p_->Note(QStringLiteral("Pause"));
        const ScriptedDisc* d = p_->Disc();
        if (!d) return HResult::Unexpected;
        if (d->pauseFails) return HResult::Fail;
        p_->state = kVidStatePaused;
        return HResult::Ok;
    }
    HResult Stop() override {
        p_->Note(QStringLiteral("Stop"));
        // Always answers Ok; the state changes only when built.
        if (p_->built) p_->state = kVidStateStopped;
        return HResult::Ok;
    }
    // The folder and the rate are kept, but with built false Disc() finds nothing until the next
    // Build.
    HResult Decompose() override {
        p_->Note(QStringLiteral("Decompose"));
        p_->built = false;
        p_->started = false;
        p_->state = kVidStateUnbuilt;
        p_->title = 0;
        p_->menu = 0;
        p_->ms = 0;
        p_->Repaint();
        return HResult::Ok;
    }
    Result<std::int32_t> State() override {
        if (!p_->built) return kVidStateUnbuilt;
        // A scripted state outside Stopped..Running overrides the real one once built.
        if (const ScriptedDisc* d = p_->Disc();
            d && (d->stateAfterBuild < kVidStateStopped || d->stateAfterBuild > kVidStateRunning))
            return d->stateAfterBuild;
        return p_->state;
    }
    Result<std::shared_ptr<IMSVidWebDVD>> InputActive() override {
        // The same input object is handed out on every call; it follows the shared Playback.
        if (!p_->built || EngineFault(&ScriptedEngineFaults::noInput)) return HResult::NoInterface;
        return std::shared_ptr<IMSVidWebDVD>(input_);
    }
    Result<std::shared_ptr<IMSVidVideoRenderer2>> VideoRendererActive() override {
        // The same renderer object is handed out on every call.
        if (!p_->built || EngineFault(&ScriptedEngineFaults::noRenderer)) return HResult::NoInterface;
        return std::shared_ptr<IMSVidVideoRenderer2>(renderer_);
    }
    HResult Refresh() override {
        p_->Note(QStringLiteral("Refresh"));
        p_->Repaint();
        return HResult::Ok;
    }
    QWidget* Window() override { return p_->window.data(); }
    void SetEvents(VidControlEvents events) override { p_->events = std::move(events); }

    const QStringList& Calls() const override { return p_->calls; }
    void ClearCalls() override { p_->calls.clear(); }
    QString ViewName() const override { return p_->view; }
    QString Folder() const override { return p_->folder; }
    // Unlike State(), this ignores the disc's scripted override.
    std::int32_t RunState() const override { return p_->built ? p_->state : kVidStateUnbuilt; }
    std::int32_t TitleNow() const override { return p_->title; }
    std::int32_t MenuNow() const override { return p_->menu; }
    double SecondsNow() const override { return static_cast<double>(p_->ms) / 1000.0; }
    double RateNow() const override { return p_->rate; }
    bool PressMenuButton(int k) override { return p_->PressButton(k); }
    const VidControlEvents& Events() const override { return p_->events; }

    // Called only by the navigator's AdvanceMs.
    void Advance(int ms) { p_->Advance(ms); }

  private:
    // Reads one flag through a pointer to member; with the navigator gone, no fault applies.
    bool EngineFault(bool ScriptedEngineFaults::*fault) const {
        const ScriptedEngineFaults* f = p_->Faults();
        return f != nullptr && f->*fault;
    }

    std::shared_ptr<Playback> p_;
    std::weak_ptr<ScriptedNavigator> navigator_;
    std::shared_ptr<ScriptedInput> input_;
    std::shared_ptr<ScriptedRenderer> renderer_;
};

// Always made as a shared pointer, which Factory and MakeControl need for shared_from_this.
std::shared_ptr<ScriptedNavigator> ScriptedNavigator::Create() {
    return std::shared_ptr<ScriptedNavigator>(new ScriptedNavigator());
}

void ScriptedNavigator::AddDisc(const QString& folder, ScriptedDisc disc) {
    // A second disc for the same folder replaces the first.
    discs_[folder] = std::move(disc);
}

ScriptedDisc* ScriptedNavigator::FindDisc(const QString& folder) {
    const auto it = discs_.find(folder);
    return it == discs_.end() ? nullptr : &it->second;
}

void ScriptedNavigator::AdvanceMs(int ms) {
    // The cast holds because MakeControl is the only place that adds to live_, and it adds only
    // ScriptedControlImpl.
    for (ScriptedVidControl* c : live_) static_cast<ScriptedControlImpl*>(c)->Advance(ms);
}

VidControlFactory ScriptedNavigator::Factory() {
    // The factory holds the navigator weakly and makes nothing once it is gone.
    std::weak_ptr<ScriptedNavigator> self = shared_from_this();
    return [self](QWidget* host) -> VidControlPtr {
        const auto n = self.lock();
        return n ? n->MakeControl(host) : nullptr;
    };
}

VidControlPtr ScriptedNavigator::MakeControl(QWidget* host) {
    // With this fault set, no control is made and nothing is recorded.
    if (faults.cannotMakeControl) return nullptr;
    auto control = std::make_unique<ScriptedControlImpl>(shared_from_this(), host);
    // A raw pointer that the control's destructor removes through Forget.
    live_.push_back(control.get());
    // Counts every control ever made, including those already destroyed.
    ++made_;
    return control;
}

void ScriptedNavigator::Forget(ScriptedVidControl* control) {
    // Removes every entry for the control; a control not in the list changes nothing.
    live_.erase(std::remove(live_.begin(), live_.end(), control), live_.end());
}

std::vector<ScriptedVidControl*> ScriptedNavigator::LiveControls() const {
    return live_;
}

ScriptedVidControl* ScriptedNavigator::Newest() const {
    // The most recently made control that still lives, or nullptr when none does.
    return live_.empty() ? nullptr : live_.back();
}

}  // namespace tolvanix::platform
