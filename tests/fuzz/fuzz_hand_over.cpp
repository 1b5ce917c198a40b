// The hand-over a second player sends, and the server that takes it: any
// bytes are refused or taken without harm, and a command taken is one
// absolute path without control characters whose message the sender builds
// exactly so. The whole input is one message for the parser; for the
// server, its first byte says how many clients (1 to 4, bits 0-1) connect
// and which of them stop part-way through (bits 2-5), and the rest, split
// at each 0x01 byte, is what they send. Every client gets one answer, 'A'
// exactly for a message the parser takes (and none for one that stops
// part-way), and the commands the server delivers are those it accepted.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "platform/ipc/dde_link.h"

using namespace tolvanix::platform;

namespace {

const QByteArray& Service() {
    static const QByteArray service = DdeService(kDdeApplication, kDdeTopic);
    return service;
}

void CheckParse(const QByteArray& message) {
    const std::optional<QString> command = ParseDdeExecuteMessage(message, Service());
    if (!command) return;
    FUZZ_CHECK(command->startsWith(u'/'));
    FUZZ_CHECK(command->toUtf8().size() <= kMaxDdeCommandBytes);
    for (const QChar c : *command) {
        FUZZ_CHECK(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format);
    }
    FUZZ_CHECK(BuildDdeExecuteMessage(Service(), *command) == message);
}

// A client that stops part-way is answered once its time is up.
constexpr int kClientMs = 10;
// What a check waits at most for the server; it answers at once but for
// the clients that stop.
constexpr int kWaitMs = 5000;

struct Server {
    QTemporaryDir dir;
    std::unique_ptr<DdeServer> server;
    QStringList delivered;
};

Server* g_server = nullptr;

UniqueFd Connect(const QString& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path) - 1);
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return {};
    return fd;
}

// Sends bytes whole; false when the server hung up first. The fuzzer's
// own timer signal breaks into waits, so those are taken up again.
bool SendAll(int fd, QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const ssize_t n = ::send(fd, bytes.data(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.sliced(n);
    }
    return true;
}

// The answer byte, 0 for none (the server closed without one), '?' when
// none came in time.
char Answer(int fd) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<qint64>(0, kWaitMs - clock.elapsed())));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return '?';
        char answer = 0;
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 ? answer : 0;
    }
}

void CheckServer(const QByteArray& input) {
    if (input.isEmpty()) return;
    const auto layout = static_cast<std::uint8_t>(input[0]);
    const int count = 1 + (layout & 3);
    const int halfMask = (layout >> 2) & 0xF;
    QList<QByteArray> pieces = input.sliced(1).split('\x01');
    pieces.resize(count);
    const QString path = g_server->server->SocketPath();
    std::vector<UniqueFd> clients;
    QStringList accepted;
    for (int i = 0; i < count; ++i) {
        UniqueFd fd = Connect(path);
        FUZZ_CHECK(fd.Valid());
        const bool half = (halfMask >> i & 1) != 0;
        const QByteArray& piece = pieces[i];
        const bool sent = SendAll(fd.Get(), half ? piece.first(piece.size() / 2) : piece);
        if (!half) ::shutdown(fd.Get(), SHUT_WR);
        if (sent && !half) {
            if (const auto command = ParseDdeExecuteMessage(piece, Service())) accepted << *command;
        }
        clients.push_back(std::move(fd));
    }
    for (int i = 0; i < count; ++i) {
        const bool half = (halfMask >> i & 1) != 0;
        const char answer = Answer(clients[i].Get());
        const bool takes = !half && ParseDdeExecuteMessage(pieces[i], Service()).has_value();
        // An over-long message may be cut off before it was all sent.
        FUZZ_CHECK(answer == (takes ? 'A' : 'N') || (!takes && answer == 0));
    }
    QElapsedTimer clock;
    clock.start();
    while (g_server->delivered.size() < accepted.size() && clock.elapsed() < kWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    QStringList delivered = std::exchange(g_server->delivered, {});
    std::sort(delivered.begin(), delivered.end());
    std::sort(accepted.begin(), accepted.end());
    FUZZ_CHECK(delivered == accepted);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    g_server = new Server;
    g_server->server = std::make_unique<DdeServer>(g_server->dir.path() + "/h.sock", Service(), ::geteuid(),
                                                   nullptr, kClientMs);
    if (!g_server->dir.isValid() || !g_server->server->Listen()) std::abort();
    // Before the application goes: the serving thread ends, the folder goes.
    std::atexit([] { delete g_server; });
    QObject::connect(g_server->server.get(), &DdeServer::LinkExecute,
                     [](const QStringList& commands) { g_server->delivered += commands; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = tolvanix::fuzz::Bytes(data, size);
    CheckParse(input);
    CheckServer(input);
    return 0;
}
