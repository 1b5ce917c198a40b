// The hand-over between two players of the same user: a second player sends
// the first one an "execute" command (one full path) and waits a short while
// for its acknowledgement. It travels over a Unix stream socket in the
// user's private runtime folder:
//
//   client -> server   application "|" topic NUL command   (one message, then EOF)
//   server -> client   'A' (accepted) or 'N' (refused), then EOF
//
// The command is UTF-8 on the wire: both ends are this program, and UTF-8 is
// checked strictly, so a binary message is refused. The server refuses a
// peer of another user (SO_PEERCRED), a message for another application or
// topic, and any command that is not one absolute path of at most
// kMaxDdeCommandBytes bytes without control characters. The client checks
// that the server runs as its own user before it sends anything.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <thread>

#include "platform/ipc/unique_fd.h"

namespace tolvanix::platform {

// The category of the hand-over's lines ("tolvanix.ipc").
Q_DECLARE_LOGGING_CATEGORY(lcIpc)

inline constexpr char kDdeApplication[] = "Tolvanix2010";
inline constexpr char kDdeTopic[] = "FormDDE";
// Longest command taken: Linux's PATH_MAX.
inline constexpr qsizetype kMaxDdeCommandBytes = 4096;
// The client's wait for the acknowledgement, in milliseconds.
inline constexpr int kDdeClientTimeoutMs = 500;

// "application|topic", the service both ends name.
QByteArray DdeService(QByteArrayView application, QByteArrayView topic);
// Socket of a service in the private runtime folder, or in the shorter
// private folder under /tmp where that path would not fit a socket address;
// empty without either.
QString DdeSocketPath(QByteArrayView application, QByteArrayView topic);

// The wire form of an execute command; empty when the command could not be
// sent as it stands (empty, too long, holding a NUL).
QByteArray BuildDdeExecuteMessage(QByteArrayView service, const QString& command);
// The command of a received message, or nothing when the message is not one
// the server takes (see the header comment).
std::optional<QString> ParseDdeExecuteMessage(QByteArrayView message, QByteArrayView service);

enum class DdeResult { Accepted, Refused, NoServer, TimedOut, Failed };

// Client end: connects, sends the command and waits for the answer, in all
// at most timeoutMs. Blocks the calling thread for that long at most; a
// server that is not there yet (socket missing or refusing) is tried again
// until the time is up.
DdeResult SendDdeExecute(const QString& socketPath, QByteArrayView service, const QString& command,
                         int timeoutMs = kDdeClientTimeoutMs);

// Server end: listens on socketPath and emits LinkExecute with the commands
// it accepted, after it has acknowledged them. The socket is served by a
// thread of its own, so that a client has its answer at once even while the
// owner's thread is busy (a player opening its own file as it starts, while
// a second one hands it another); what arrives meanwhile waits for the
// owner's thread and reaches it in one signal, between its other events, so
// that a burst of hand-overs does not hold that thread one event after
// another. A client that stalls is dropped after clientTimeoutMs; while as
// many as kMaxClients are part-way through their messages, the one waiting
// longest is dropped for the next, so that no client holds the others.
// Create, Listen, Close and destroy it on one thread.
class DdeServer : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDdeServerClientMs = 2000;
    static constexpr int kMaxClients = 64;

    // allowedUid: the only user whose messages are taken (this process's
    // user in the player). clientTimeoutMs: how long a client may take to
    // send its whole message.
    DdeServer(QString socketPath, QByteArray service, uid_t allowedUid, QObject* parent = nullptr,
              int clientTimeoutMs = kDdeServerClientMs);
    ~DdeServer() override;

    // Replaces whatever is at the socket path (a socket left by a crashed
    // player) and starts listening. Call only while holding the instance
    // lock. False when the socket cannot be made, which is logged.
    bool Listen();
    // Stops listening and serving and removes the socket file. Commands
    // acknowledged but not yet delivered are dropped.
    void Close();
    bool Listening() const { return listenFd_.Valid(); }
    const QString& SocketPath() const { return socketPath_; }

  Q_SIGNALS:
    // The commands accepted since the last signal, oldest first.
    void LinkExecute(const QStringList& commands);
    // A client was turned away or its message refused (for diagnostics and
    // tests; carries no data from the client).
    void Refused();

  private:
    // The serving thread: accepts, reads, answers, until woken to stop.
    void Serve();
    // Hands a client's outcome to the server's own thread.
    void Deliver(std::optional<QString> command);
    // On the server's own thread: signals what was delivered.
    void Drain();

    QString socketPath_;
    QByteArray service_;
    uid_t allowedUid_;
    int clientTimeoutMs_;
    UniqueFd listenFd_;
    UniqueFd wakeFd_;  // written to stop the serving thread
    std::thread thread_;
    // Delivered, not yet signalled; a drain is queued while it is not empty.
    std::mutex inboxMutex_;
    QStringList inbox_;
    int refusals_ = 0;
};

}  // namespace tolvanix::platform
