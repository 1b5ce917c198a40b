#include "platform/win/window_keeper.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace tolvanix::platform::detail {

namespace {

constexpr char kAskedState[] = "tolvanixAskedState";
constexpr char kNormalPlace[] = "tolvanixNormalPlace";
constexpr char kRestoring[] = "tolvanixRestoring";
constexpr char kBorderOnly[] = "tolvanixBorderOnly";
// Found by its name: the keeper has no meta-object of its own to be cast by.
constexpr char kKeeperName[] = "tolvanixWindowKeeper";
constexpr Qt::WindowStates kKeptStates = Qt::WindowMaximized | Qt::WindowFullScreen;
constexpr int kTickMs = 100;
// A manager may be slow on a loaded machine: a window is judged only after
// it stayed unlike the request this long, and watched this long at most.
constexpr int kPatienceTicks = 4;
constexpr int kSettledTicks = 5;
constexpr int kWatchTicks = 300;
// A manager may also answer a request late, after the window seemed to have
// settled: a state it reports this soon after the program last asked for
// one is taken for such an answer.
constexpr int kLateAnswerMs = 5000;

// The program wants the window in the normal state and Qt holds it so. A
// window asked for full screen or maximized and not yet so does not count:
// shown in such a state it is mapped normal first, wherever the manager
// puts it, and Qt holds it normal too until the state arrives.
bool NormalAsAsked(const QWidget* top) {
    return !(top->windowState() & (kKeptStates | Qt::WindowMinimized)) &&
           !(top->property(kAskedState).toInt() & kKeptStates);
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
                if (top_->property(kBorderOnly).toBool()) NativeAskBorderWithoutTitle(top_);
                ShownAgain();
                Asked();
                break;
            case QEvent::WindowStateChange:
                // A state the manager reports: soon after a request it may
                // be the late answer to an earlier one (a full screen the
                // window was shown in a moment before it was taken back),
                // which the watch takes back; later it is the user's.
                if (e->spontaneous() && !timer_.isActive() && askedAt_.isValid() &&
                    askedAt_.elapsed() < kLateAnswerMs)
                    Watch();
                break;
            case QEvent::WinIdChange:
                // Qt writes its own hints into a window it makes.
                if (top_->property(kBorderOnly).toBool()) NativeAskBorderWithoutTitle(top_);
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

    // Settled long enough, and no late answer to wait for any more.
    bool Done() const {
        return settled_ >= kSettledTicks && askedAt_.isValid() && askedAt_.elapsed() >= kLateAnswerMs;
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
        const QVariant asked = top->property(kAskedState);
        const std::optional<Qt::WindowStates> shown = NativeState(top);
        if (asked.isValid() && shown && !top->windowState().testFlag(Qt::WindowMinimized)) {
            const Qt::WindowStates wanted(QFlag(asked.toInt()));
            if ((*shown & kKeptStates) != (wanted & kKeptStates)) {
                settled_ = 0;
                if (++unlike_ >= kPatienceTicks) {
                    NativeAskState(top, wanted & kKeptStates);
                    unlike_ = 0;
                }
                return;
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
    if (on) NativeAskBorderWithoutTitle(top);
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
    top->setProperty(kAskedState, static_cast<int>(states & kKeptStates));
    KeepTopLevel(top);
    top->setWindowState(states);
    if (Keeper* keeper = KeeperOf(top)) keeper->Asked();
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
