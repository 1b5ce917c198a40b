#include "platform/ipc/dde_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QMetaObject>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ipc/instance_lock.h"

namespace tolvanix::platform {

Q_LOGGING_CATEGORY(lcIpc, "tolvanix.ipc")

namespace {

constexpr char kAck = 'A';
constexpr char kNack = 'N';
constexpr int kAcceptRetryMs = 100;

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool FitsAnAddress(const QByteArray& native) {
    return !native.isEmpty() && native.size() < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path));
}

// Fills a socket address; false when the path does not fit.
bool MakeAddress(const QString& path, sockaddr_un* address) {
    const QByteArray native = QFile::encodeName(path);
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (!FitsAnAddress(native)) return false;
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
    const QString name = QString::fromLatin1(application) + '.' + QString::fromLatin1(topic) + ".sock";
    const QString folder = InstanceFolder();
    if (folder.isEmpty()) return {};
    if (FitsAnAddress(QFile::encodeName(folder + name))) return folder + name;
    // A deep runtime folder: both ends take the short one instead.
    const QString shorter = TmpInstanceFolder();
    return shorter.isEmpty() ? folder + name : shorter + name;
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
    // A leading byte-order mark is a character like any other here (and
    // not one a path may hold), never dropped on the way.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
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

namespace {

// One connected client of the serving thread: its message so far and the
// moment it must be complete.
struct PendingClient {
    UniqueFd fd;
    QByteArray message;
    Clock::time_point deadline;
    bool overflow = false;
};

// The service name plus NUL plus the longest command.
constexpr qsizetype kMaxMessage = 256 + kMaxDdeCommandBytes;

// Reads what the client has sent; true once the message is complete (EOF),
// too long or the peer broke off.
bool ReadSome(PendingClient& client) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(client.fd.Get(), chunk, sizeof(chunk), 0);
        if (n > 0) {
            client.message.append(chunk, n);
            if (client.message.size() > kMaxMessage) {
                client.overflow = true;
                return true;
            }
            continue;
        }
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
        client.overflow = true;
        return true;
    }
}

}  // namespace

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
    const auto fail = [this](const char* what) {
        qCWarning(lcIpc,
                  "no hand-over socket at \"%s\": %s; files handed over by later starts are not opened",
                  qUtf8Printable(socketPath_), what);
        return false;
    };
    sockaddr_un address{};
    if (!MakeAddress(socketPath_, &address)) return fail("the path does not fit a socket address");
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    UniqueFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!fd.Valid() || !wake.Valid()) return fail(std::strerror(errno));
    // Whatever is left at our path belongs to a player that is gone: we hold
    // the instance lock, so no live player can own it.
    ::unlink(address.sun_path);
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return fail(std::strerror(errno));
    ::chmod(address.sun_path, 0600);
    // As deep a queue as the system gives: a burst of starts waits in it
    // while the serving thread takes them one by one.
    if (::listen(fd.Get(), SOMAXCONN) != 0) {
        const int error = errno;
        ::unlink(address.sun_path);
        return fail(std::strerror(error));
    }
    listenFd_ = std::move(fd);
    wakeFd_ = std::move(wake);
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void DdeServer::Close() {
    if (!listenFd_.Valid()) return;
    const std::uint64_t one = 1;
    if (::write(wakeFd_.Get(), &one, sizeof one) != sizeof one) {
        // An eventfd takes a write until its counter is full; it is not.
    }
    if (thread_.joinable()) thread_.join();
    listenFd_.Reset();
    wakeFd_.Reset();
    ::unlink(QFile::encodeName(socketPath_).constData());
    std::lock_guard lock(inboxMutex_);
    inbox_.clear();
    refusals_ = 0;
}

void DdeServer::Deliver(std::optional<QString> command) {
    bool queue = false;
    {
        std::lock_guard lock(inboxMutex_);
        queue = inbox_.isEmpty() && refusals_ == 0;
        if (command) {
            inbox_.append(std::move(*command));
        } else {
            ++refusals_;
        }
    }
    // One drain for whatever arrives before it runs; dropped with the
    // server if it goes first.
    if (queue)
        QMetaObject::invokeMethod(
            this, [this] { Drain(); }, Qt::QueuedConnection);
}

void DdeServer::Drain() {
    QStringList commands;
    int refusals = 0;
    {
        std::lock_guard lock(inboxMutex_);
        commands = std::exchange(inbox_, {});
        refusals = std::exchange(refusals_, 0);
    }
    for (int i = 0; i < refusals; ++i) Q_EMIT Refused();
    if (!commands.isEmpty()) Q_EMIT LinkExecute(commands);
}

void DdeServer::Serve() {
    std::vector<PendingClient> clients;
    Clock::time_point acceptPausedUntil{};
    std::vector<pollfd> fds;
    for (;;) {
        const auto now = Clock::now();
        fds.clear();
        fds.push_back({wakeFd_.Get(), POLLIN, 0});
        fds.push_back({listenFd_.Get(), static_cast<short>(now >= acceptPausedUntil ? POLLIN : 0), 0});
        Clock::time_point next = now >= acceptPausedUntil ? Clock::time_point::max() : acceptPausedUntil;
        for (const PendingClient& c : clients) {
            fds.push_back({c.fd.Get(), POLLIN, 0});
            next = std::min(next, c.deadline);
        }
        const int timeout = next == Clock::time_point::max() ? -1 : std::max(1, MsLeft(next));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
        if (fds[0].revents != 0) return;

        // Clients whose message is complete, or whose time is up, get
        // their answer; the rest wait on.
        const auto finish = [this](PendingClient& c) {
            std::optional<QString> command;
            if (!c.overflow) command = ParseDdeExecuteMessage(c.message, service_);
            // Acknowledged before the command runs: opening a file may take
            // a while, and the sender only waits a moment.
            const char reply = command ? kAck : kNack;
            ::send(c.fd.Get(), &reply, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            c.fd.Reset();
            Deliver(std::move(command));
        };
        const auto late = Clock::now();
        for (size_t i = 0; i < clients.size(); ++i) {
            PendingClient& c = clients[i];
            const bool ready = fds[i + 2].revents != 0 && ReadSome(c);
            if (!ready && late >= c.deadline) c.overflow = true;
            if (ready || c.overflow) finish(c);
        }
        std::erase_if(clients, [](const PendingClient& c) { return !c.fd.Valid(); });

        if ((fds[1].revents & POLLIN) == 0) continue;
        for (;;) {
            UniqueFd fd(::accept4(listenFd_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!fd.Valid()) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    // Out of descriptors, say: the connection stays queued
                    // and the socket stays readable, so wait a moment
                    // instead of spinning on it.
                    acceptPausedUntil = Clock::now() + std::chrono::milliseconds(kAcceptRetryMs);
                }
                break;
            }
            const std::optional<uid_t> peer = PeerUid(fd.Get());
            if (!peer || *peer != allowedUid_) {
                Deliver(std::nullopt);
                continue;  // closed without an answer
            }
            if (clients.size() >= static_cast<size_t>(kMaxClients)) {
                // The one that has kept its place longest gives it up.
                clients.front().overflow = true;
                finish(clients.front());
                clients.erase(clients.begin());
            }
            PendingClient c{std::move(fd), {}, Clock::now() + std::chrono::milliseconds(clientTimeoutMs_)};
            // The message may be there already.
            if (ReadSome(c)) {
                finish(c);
            } else {
                clients.push_back(std::move(c));
            }
        }
    }
}

}  // namespace tolvanix::platform
