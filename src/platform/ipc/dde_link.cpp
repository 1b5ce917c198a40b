#include "platform/ipc/dde_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/ipc/instance_lock.h"

namespace tolvanix::platform {

namespace {

constexpr char kAck = 'A';
constexpr char kNack = 'N';
constexpr int kAcceptRetryMs = 100;

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Fills a socket address; false when the path does not fit.
bool MakeAddress(const QString& path, sockaddr_un* address) {
    const QByteArray native = QFile::encodeName(path);
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (native.isEmpty() || native.size() >= static_cast<qsizetype>(sizeof(address->sun_path))) return false;
    std::memcpy(address->sun_path, native.constData(), static_cast<size_t>(native.size()));
    return true;
}

std::optional<uid_t> PeerUid(int fd) {
    ucred cred{};
    socklen_t size = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof(cred)) return {};
    return cred.uid;
}

bool IsCommandCharacter(QChar c) {
    return c.category() != QChar::Other_Control && c.category() != QChar::Other_Format;
}

}  // namespace

QByteArray DdeService(QByteArrayView application, QByteArrayView topic) {
    return application.toByteArray() + '|' + topic.toByteArray();
}

QString DdeSocketPath(QByteArrayView application, QByteArrayView topic) {
    const QString folder = InstanceFolder();
    if (folder.isEmpty()) return {};
    return folder + QString::fromLatin1(application) + '.' + QString::fromLatin1(topic) + ".sock";
}

QByteArray BuildDdeExecuteMessage(QByteArrayView service, const QString& command) {
    const QByteArray bytes = command.toUtf8();
    if (bytes.isEmpty() || bytes.size() > kMaxDdeCommandBytes || bytes.contains('\0')) return {};
    return service.toByteArray() + '\0' + bytes;
}

std::optional<QString> ParseDdeExecuteMessage(QByteArrayView message, QByteArrayView service) {
    if (message.size() <= service.size() || !message.startsWith(service) || message[service.size()] != '\0') {
        return std::nullopt;
    }
    const QByteArrayView bytes = message.sliced(service.size() + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxDdeCommandBytes || bytes.contains('\0')) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString command = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    if (!command.startsWith('/')) return std::nullopt;
    for (QChar c : command) {
        if (!IsCommandCharacter(c)) return std::nullopt;
    }
    return command;
}

DdeResult SendDdeExecute(const QString& socketPath, QByteArrayView service, const QString& command,
                         int timeoutMs) {
    const QByteArray message = BuildDdeExecuteMessage(service, command);
    sockaddr_un address{};
    if (message.isEmpty() || !MakeAddress(socketPath, &address)) return DdeResult::Failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

    // Connect; a first player that is still starting may not listen yet.
    UniqueFd fd;
    for (;;) {
        fd = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!fd.Valid()) return DdeResult::Failed;
        if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) break;
        const int error = errno;
        if (error == EINPROGRESS) {
            pollfd p{fd.Get(), POLLOUT, 0};
            if (::poll(&p, 1, MsLeft(deadline)) <= 0) return DdeResult::TimedOut;
            int soError = 0;
            socklen_t size = sizeof(soError);
            if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &soError, &size) != 0 || soError != 0) {
                return DdeResult::NoServer;
            }
            break;
        }
        if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN) return DdeResult::NoServer;
        if (MsLeft(deadline) == 0) return DdeResult::NoServer;
        ::poll(nullptr, 0, std::min(20, MsLeft(deadline)));
    }

    // A socket that another user put in our place gets nothing of ours.
    const std::optional<uid_t> server = PeerUid(fd.Get());
    if (!server || *server != ::geteuid()) return DdeResult::Failed;

    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd.Get(), message.constData() + sent,
                                 static_cast<size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd.Get(), POLLOUT, 0};
            if (::poll(&p, 1, MsLeft(deadline)) <= 0) return DdeResult::TimedOut;
            continue;
        }
        // The server hung up before it took the whole message: turned away.
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) return DdeResult::Refused;
        return DdeResult::Failed;
    }
    ::shutdown(fd.Get(), SHUT_WR);

    for (;;) {
        pollfd p{fd.Get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, MsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return DdeResult::TimedOut;
        char answer = 0;
        const ssize_t n = ::recv(fd.Get(), &answer, 1, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n == 1 && answer == kAck) return DdeResult::Accepted;
        return DdeResult::Refused;
    }
}

// One connected client: collects its message until EOF, then answers.
class DdeServer::Client : public QObject {
  public:
    Client(UniqueFd fd, DdeServer* server, int timeoutMs) : QObject(server), fd_(std::move(fd)) {
        notifier_ = new QSocketNotifier(fd_.Get(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this, server] {
            if (ReadSome()) server->Finish(this);
        });
        // A client that never finishes its message is not waited for.
        QTimer::singleShot(timeoutMs, this, [this, server] {
            overflow_ = true;
            server->Finish(this);
        });
    }

    // True once the message is complete (EOF), too long or the peer broke off.
    bool ReadSome() {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_.Get(), chunk, sizeof(chunk), 0);
            if (n > 0) {
                message_.append(chunk, n);
                if (message_.size() > kMaxMessage) {
                    overflow_ = true;
                    return true;
                }
                continue;
            }
            if (n == 0) return true;
            if (errno == EINTR) continue;
            if (errno == EAGAIN) return false;
            overflow_ = true;
            return true;
        }
    }

    void Answer(char reply) {
        ::send(fd_.Get(), &reply, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        notifier_->setEnabled(false);
        fd_.Reset();
    }

    bool done_ = false;
    bool overflow_ = false;
    QByteArray message_;

  private:
    // The service name plus NUL plus the longest command.
    static constexpr qsizetype kMaxMessage = 256 + kMaxDdeCommandBytes;
    UniqueFd fd_;
    QSocketNotifier* notifier_ = nullptr;
};

DdeServer::DdeServer(QString socketPath, QByteArray service, uid_t allowedUid, QObject* parent,
                     int clientTimeoutMs)
    : QObject(parent),
      socketPath_(std::move(socketPath)),
      service_(std::move(service)),
      allowedUid_(allowedUid),
      clientTimeoutMs_(clientTimeoutMs) {}

DdeServer::~DdeServer() {
    Close();
}

bool DdeServer::Listen() {
    Close();
    sockaddr_un address{};
    if (!MakeAddress(socketPath_, &address)) return false;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return false;
    // Whatever is left at our path belongs to a player that is gone: we hold
    // the instance lock, so no live player can own it.
    ::unlink(address.sun_path);
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
    ::chmod(address.sun_path, 0600);
    if (::listen(fd.Get(), kMaxClients) != 0) {
        ::unlink(address.sun_path);
        return false;
    }
    listenFd_ = std::move(fd);
    notifier_ = std::make_unique<QSocketNotifier>(listenFd_.Get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &DdeServer::AcceptClients);
    return true;
}

void DdeServer::Close() {
    if (!listenFd_.Valid()) return;
    notifier_.reset();
    listenFd_.Reset();
    ::unlink(QFile::encodeName(socketPath_).constData());
}

void DdeServer::AcceptClients() {
    for (;;) {
        UniqueFd fd(::accept4(listenFd_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.Valid()) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK && notifier_) {
                // Out of descriptors, say: the connection stays queued and
                // the socket stays readable, so wait a moment instead of
                // spinning on it.
                notifier_->setEnabled(false);
                QTimer::singleShot(kAcceptRetryMs, this, [this] {
                    if (notifier_) notifier_->setEnabled(true);
                });
            }
            return;
        }
        const std::optional<uid_t> peer = PeerUid(fd.Get());
        if (!peer || *peer != allowedUid_ || clients_ >= kMaxClients) {
            Q_EMIT Refused();
            continue;  // closed without an answer
        }
        ++clients_;
        auto* client = new Client(std::move(fd), this, clientTimeoutMs_);
        // The message may be there already.
        if (client->ReadSome()) Finish(client);
    }
}

void DdeServer::Finish(Client* client) {
    if (client->done_) return;
    client->done_ = true;
    --clients_;
    std::optional<QString> command;
    if (!client->overflow_) command = ParseDdeExecuteMessage(client->message_, service_);
    // Acknowledged before the command runs: opening a file may take a while,
    // and the sender only waits a moment.
    client->Answer(command ? kAck : kNack);
    client->deleteLater();
    if (command) {
        Q_EMIT LinkExecute(*command);
    } else {
        Q_EMIT Refused();
    }
}

}  // namespace tolvanix::platform
