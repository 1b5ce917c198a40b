#include "platform/win/window_keeper.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

namespace tolvanix::platform::detail {

namespace {

constexpr char kAskedState[] = "tolvanixAskedState";
constexpr char kNormalPlace[] = "tolvanixNormalPlace";
constexpr char kRestoring[] = "tolvanixRestoring";
constexpr char kBorderOnly[] = "tolvanixBorderOnly";
// A manager that frames a window asked for a border alone with a title bar
// too (xfwm4 draws all of its frame or none): such windows get no frame.
bool gBorderBringsTitle = false;
// Found by its name: the keeper has no meta-object of its own to be cast by.
constexpr char kKeeperName[] = "tolvanixWindowKeeper";
constexpr Qt::WindowStates kKeptStates = Qt::WindowMaximized | Qt::WindowFullScreen;
constexpr int kTickMs = 100;
// A manager may be slow on a loaded machine: a window is judged only after
// it stayed unlike the request this long, and watched this long at most.
constexpr int kPatienceTicks = 4;
constexpr int kSettledTicks = 5;
constexpr int kWatchTicks = 300;
// A manager may also map a window late, after it seemed to have settled (a
// show that came before a hide): a window is watched this long after the
// program last showed, hid or asked anything of it. Late states need no
// watch of their own: the manager reports them, and the record of the
// program's requests judges them.
constexpr int kLateMapMs = 5000;

// The program wants the window in the normal state and Qt holds it so. A
// window asked for full screen or maximized and not yet so does not count:
// shown in such a state it is mapped normal first, wherever the manager
// puts it, and Qt holds it normal too until the state arrives.
bool NormalAsAsked(const QWidget* top) {
    return !(top->windowState() & (kKeptStates | Qt::WindowMinimized)) &&
           !(top->property(kAskedState).toInt() & kKeptStates);
}

Qt::WindowStates Kept(Qt::WindowStates states) {
    return states & kKeptStates;
}

// What the program holds the window in (its last request, or the user's
// state it took over), none before it asked anything.
std::optional<Qt::WindowStates> Held(const QWidget* top) {
    const QVariant asked = top->property(kAskedState);
    if (!asked.isValid()) return std::nullopt;
    return Kept(Qt::WindowStates(QFlag(asked.toInt())));
}

class Keeper : public QObject {
  public:
    explicit Keeper(QWidget* top) : QObject(top), top_(top) {
        setObjectName(QString::fromLatin1(kKeeperName));
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        top->installEventFilter(this);
    }

    void Watch() {
        ticks_ = settled_ = unmapped_ = unlike_ = misplaced_ = 0;
        timer_.start();
    }
    // The program has asked for a state or shown the window.
    void Asked() {
        askedAt_.start();
        Watch();
    }

    // The record of the program's requests, before it holds the window in
    // `wanted`: the request it leaves unanswered may still be answered, late,
    // and `wanted` is answered once the window shows it on the screen.
    void Requested(Qt::WindowStates wanted) {
        wanted = Kept(wanted);
        const std::optional<Qt::WindowStates> held = Held(top_);
        if (held && !answered_ && *held != wanted) unanswered_.push_back(*held);
        unanswered_.erase(std::remove(unanswered_.begin(), unanswered_.end(), wanted), unanswered_.end());
        answered_ = Kept(NativeState(top_).value_or(top_->windowState())) == wanted && Mapped();
        takingBack_.reset();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != top_) return false;
        switch (e->type()) {
            case QEvent::Hide:
                hiddenPlace_ = top_->property(kNormalPlace);
                placedWhileHidden_ = false;
                // A manager that has not finished a map asked a moment ago
                // may still map the window.
                Asked();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                // The program's own moves of a hidden window reach it as the
                // window shows; the manager's come from the window system.
                if (!top_->isVisible() && !e->spontaneous()) placedWhileHidden_ = true;
                NoteNormalPlace(top_);
                break;
            case QEvent::Show:
                // Sent before the window is mapped: the manager frames it
                // by the hints it finds then.
                if (top_->property(kBorderOnly).toBool())
                    NativeAskBorderWithoutTitle(top_, !gBorderBringsTitle);
                ShownAgain();
                Asked();
                break;
            case QEvent::WindowStateChange:
                // A state the manager reports, whenever it comes.
                if (e->spontaneous()) Reported();
                break;
            case QEvent::WinIdChange:
                // Qt writes its own hints into a window it makes.
                if (top_->property(kBorderOnly).toBool())
                    NativeAskBorderWithoutTitle(top_, !gBorderBringsTitle);
                break;
            default:
                break;
        }
        return false;
    }

  private:
    // A window shown again in the normal state goes back where it was when
    // it was hidden, unless the program placed it meanwhile: a manager that
    // withdraws a window puts it back on the screen at its frame's corner,
    // and maps it there again, higher by its title bar, when Qt learnt of
    // that before the show (openbox and icewm both do, now and then).
    void ShownAgain() {
        const QVariant place = hiddenPlace_;
        hiddenPlace_ = QVariant();
        if (!place.isValid() || placedWhileHidden_ || !NormalAsAsked(top_)) return;
        top_->setProperty(kNormalPlace, place);
        top_->setProperty(kRestoring, true);
    }

    // Asked for a border alone and framed with a title bar: the manager
    // gives no border without one, and the window goes without a frame.
    void TitleBarNotAskedFor(QWidget* top, const std::optional<Qt::WindowStates>& shown) {
        if (gBorderBringsTitle || !top->property(kBorderOnly).toBool() || !shown || (*shown & kKeptStates))
            return;
        const std::optional<QMargins> frame = NativeFrameExtents(top);
        if (!frame || frame->top() <= frame->bottom()) return;
        gBorderBringsTitle = true;
        NativeAskBorderWithoutTitle(top, false);
    }

    // Settled long enough, and no late map to wait for any more.
    bool Done() const {
        return settled_ >= kSettledTicks && askedAt_.isValid() && askedAt_.elapsed() >= kLateMapMs;
    }

    // On the screen (or without an X server, where Qt's record is all).
    bool Mapped() const { return NativeViewable(top_).value_or(true); }

    // Judges a state the window shows that is not the one the program holds:
    // true when it is to be taken back, as the late answer to a request the
    // program has changed since, or as a step of the manager's answer to the
    // last one, which the window has not shown yet on the screen (kwin
    // maximizes a window mapped as large as the screen, before it applies
    // the normal state asked for; a manager may drop the request too).
    // False when it answers no request: it is the user's.
    bool TakeBack(Qt::WindowStates shown) {
        if (takingBack_ && *takingBack_ == shown) return true;
        const auto late = std::find(unanswered_.begin(), unanswered_.end(), shown);
        if (late != unanswered_.end())
            unanswered_.erase(late);  // answered now, and once only
        else if (answered_)
            return false;
        takingBack_ = shown;
        return true;
    }

    // What the user did through the window manager stands: the program
    // holds the window in it from now on.
    void Adopt(Qt::WindowStates shown) {
        top_->setProperty(kAskedState, static_cast<int>(shown));
        top_->setProperty(kRestoring, QVariant());
        answered_ = true;
        takingBack_.reset();
    }

    // The window manager reports the window's state.
    void Reported() {
        const std::optional<Qt::WindowStates> held = Held(top_);
        if (!held) return;
        const Qt::WindowStates shown = Kept(NativeState(top_).value_or(top_->windowState()));
        if (shown == *held) {
            if (Mapped()) answered_ = true;
            takingBack_.reset();
        } else if (TakeBack(shown)) {
            Watch();
        } else {
            Adopt(shown);
        }
    }

    void Tick() {
        QWidget* top = top_;
        if (top == nullptr || ++ticks_ > kWatchTicks) {
            if (top != nullptr) top->setProperty(kRestoring, QVariant());
            timer_.stop();
            return;
        }
        const std::optional<bool> viewable = NativeViewable(top);
        // Hidden on purpose: it stays unmapped, also when the manager maps
        // it late for a show that came before the hide.
        if (!top->isVisible()) {
            if (viewable && *viewable) {
                settled_ = 0;
                if (++unmapped_ >= kPatienceTicks) {
                    NativeUnmap(top);
                    unmapped_ = 0;
                }
                return;
            }
            unmapped_ = 0;
            ++settled_;
            if (!viewable || Done()) timer_.stop();
            return;
        }
        if (!viewable) {
            top->setProperty(kRestoring, QVariant());
            timer_.stop();
            return;
        }
        if (!*viewable) {
            settled_ = 0;
            if (top->isMinimized()) return;  // an iconic window is unmapped by right
            if (++unmapped_ >= kPatienceTicks) {
                NativeMap(top);
                unmapped_ = 0;
            }
            return;
        }
        unmapped_ = 0;
        const std::optional<Qt::WindowStates> held = Held(top);
        const std::optional<Qt::WindowStates> shown = NativeState(top);
        if (held && shown && !top->windowState().testFlag(Qt::WindowMinimized)) {
            if (Kept(*shown) == *held) {
                answered_ = true;
                takingBack_.reset();
            } else if (TakeBack(Kept(*shown))) {
                settled_ = 0;
                if (++unlike_ >= kPatienceTicks) {
                    NativeAskState(top, *held);
                    unlike_ = 0;
                }
                return;
            } else {
                Adopt(Kept(*shown));
            }
        }
        unlike_ = 0;
        // Back from maximized or full screen: the place it had before, which
        // a manager that withdrew the window meanwhile may have forgotten.
        if (top->property(kRestoring).toBool() && shown && !(*shown & kKeptStates)) {
            const QRect place = top->property(kNormalPlace).toRect();
            // The place as the server has it: Qt's record can hold the one it
            // asked for while the manager gave another.
            const QRect area = NativeGeometry(top).value_or(top->geometry());
            if (place.isValid() && area != place) {
                settled_ = 0;
                if (++misplaced_ >= kPatienceTicks) {
                    NativeSetGeometry(top, place);
                    misplaced_ = 0;
                }
                return;
            }
        }
        misplaced_ = 0;
        TitleBarNotAskedFor(top, shown);
        ++settled_;
        // Where it is back at its place, the place is kept no longer; the
        // watch goes on while a late answer may still come.
        if (settled_ >= kSettledTicks) top->setProperty(kRestoring, QVariant());
        if (Done()) timer_.stop();
        // Settled or settling where the manager put it.
        NoteNormalPlace(top);
    }

    QPointer<QWidget> top_;
    QTimer timer_;
    QElapsedTimer askedAt_;
    // The record of the program's requests: those it changed before the
    // manager answered them, whether the last one is answered, and the state
    // being taken back.
    std::vector<Qt::WindowStates> unanswered_;
    bool answered_ = true;
    std::optional<Qt::WindowStates> takingBack_;
    int ticks_ = 0, settled_ = 0, unmapped_ = 0, unlike_ = 0, misplaced_ = 0;
    QVariant hiddenPlace_;  // the normal place when it was last hidden
    bool placedWhileHidden_ = false;
};

Keeper* KeeperOf(QWidget* top) {
    return static_cast<Keeper*>(
        top->findChild<QObject*>(QString::fromLatin1(kKeeperName), Qt::FindDirectChildrenOnly));
}

}  // namespace

void KeepTopLevel(QWidget* widget) {
    if (widget == nullptr || !widget->isWindow() || KeeperOf(widget) != nullptr) return;
    new Keeper(widget);  // the window owns it
}

void AskBorderWithoutTitle(QWidget* top, bool on) {
    if (top == nullptr || !top->isWindow()) return;
    KeepTopLevel(top);
    top->setProperty(kBorderOnly, on ? QVariant(true) : QVariant());
    if (on) NativeAskBorderWithoutTitle(top, !gBorderBringsTitle);
}

void NoteNormalPlace(QWidget* top) {
    // Only a window the screen shows in the normal state, by Qt and by the
    // window manager, where the manager framed it: what Qt holds of a hidden
    // window, or of one shown a moment ago, is the place it asked for, which
    // may count a frame the window no longer has.
    if (top == nullptr || !NormalAsAsked(top)) return;
    // Coming back: the place it comes back to stands until it is there.
    if (top->property(kRestoring).toBool()) return;
    // Without a window system of its own (offscreen) Qt's record is the place.
    if (!HasNativeSide()) {
        top->setProperty(kNormalPlace, top->geometry());
        return;
    }
    if (!top->isVisible()) return;
    const std::optional<bool> viewable = NativeViewable(top);
    const std::optional<Qt::WindowStates> shown = NativeState(top);
    const std::optional<QRect> area = NativeGeometry(top);
    if (!viewable || !*viewable || !shown || (*shown & kKeptStates) || !area) return;
    top->setProperty(kNormalPlace, *area);
}

void AskWindowState(QWidget* top, Qt::WindowStates states) {
    if (top == nullptr) return;
    // Leaving the normal state: the place to come back to.
    if (states & kKeptStates) {
        NoteNormalPlace(top);
        top->setProperty(kRestoring, QVariant());
    }
    KeepTopLevel(top);
    Keeper* keeper = KeeperOf(top);
    if (keeper != nullptr) keeper->Requested(states);
    top->setProperty(kAskedState, static_cast<int>(states & kKeptStates));
    top->setWindowState(states);
    if (keeper != nullptr) keeper->Asked();
}

void RestoreNormalPlace(QWidget* top) {
    if (top == nullptr) return;
    const QVariant kept = top->property(kNormalPlace);
    const QRect place = kept.isValid() ? kept.toRect() : QRect();
    if (place.isValid()) {
        top->setGeometry(place);
        top->setProperty(kRestoring, true);
        if (Keeper* keeper = KeeperOf(top)) keeper->Watch();
    } else if (top->normalGeometry().isValid()) {
        top->setGeometry(top->normalGeometry());
    }
}

Qt::WindowStates HeldWindowState(const QWidget* top) {
    if (top == nullptr) return Qt::WindowNoState;
    const QVariant asked = top->property(kAskedState);
    if (!asked.isValid()) return top->windowState();
    return (top->windowState() & ~kKeptStates) | (Qt::WindowStates(QFlag(asked.toInt())) & kKeptStates);
}

void ShowInState(QWidget* top, Qt::WindowStates states) {
    if (top == nullptr) return;
    AskWindowState(top, states);
    top->show();
}

}  // namespace tolvanix::platform::detail
