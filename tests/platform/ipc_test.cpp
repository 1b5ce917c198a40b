// Single instance and the hand-over between two processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>

#include "platform/ipc/ipc.h"
#include "support/child_process.h"
#include "support/failure_reports.h"
#include "support/wait_for.h"

namespace tolvanix::platform {
namespace {

// Every message and server in this file uses this one service name, built from the application and
// topic constants.
const QByteArray kService = DdeService(kDdeApplication, kDdeTopic);

// A message is the service name, a single NUL byte, then the command bytes; the cases below show
// this is the only layout the parser accepts.
QByteArray Message(const QByteArray& command) {
    return kService + '\0' + command;
}

TEST(DdeMessage, ParseTakesOnlyOneAbsolutePathOfBoundedLength) {
    // "/" plus kMaxDdeCommandBytes - 1 letters is exactly kMaxDdeCommandBytes bytes, which is
    // accepted, so the bound is inclusive; one more byte is refused.
    const QByteArray longest = "/" + QByteArray(kMaxDdeCommandBytes - 1, 'a');
    struct Case {
        const char* what;
        QByteArray message;
        std::optional<QString> command;
    };
    // Only one absolute path in well-formed UTF-8 passes; control bytes, NUL, line breaks, a
    // leading byte-order mark, quoting and any mismatch in application or topic all give nullopt.
    const Case cases[] = {
        {"plain path", Message("/home/u/a.mp4"), QString("/home/u/a.mp4")},
        {"blanks and Chinese", Message("/home/u/我的 视频/片 1.mkv"), QString("/home/u/我的 视频/片 1.mkv")},
        {"longest path", Message(longest), QString::fromLatin1(longest)},
        {"one byte too long", Message(longest + "b"), std::nullopt},
        {"relative path", Message("videos/a.mp4"), std::nullopt},
        {"empty command", Message(""), std::nullopt},
        {"no separator", kService + "/a.mp4", std::nullopt},
        {"nothing at all", QByteArray(), std::nullopt},
        {"service only", kService, std::nullopt},
        {"other topic", DdeService(kDdeApplication, "Other") + '\0' + "/a.mp4", std::nullopt},
        {"other application", DdeService("Tolvanix", kDdeTopic) + '\0' + "/a.mp4", std::nullopt},
        {"invalid UTF-8", Message("/a\xff\xfe.mp4"), std::nullopt},
        {"truncated UTF-8", Message("/a\xe6\x88"), std::nullopt},
        {"NUL inside", Message(QByteArray("/a.mp4\0/b.mp4", 13)), std::nullopt},
        {"line break", Message("/a.mp4\n/b.mp4"), std::nullopt},
        {"escape byte", Message("/a\x1b[2J.mp4"), std::nullopt},
        {"byte-order mark first", Message("\xEF\xBB\xBF/a.mp4"), std::nullopt},
        {"two quoted paths", Message("\"/a.mp4\" \"/b.mp4\""), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDdeExecuteMessage(c.message, kService), c.command) << c.what;
    }
}

TEST(DdeMessage, BuildRefusesWhatCouldNotArrive) {
    const QString path = "/srv/媒体/a b.mp4";
    // A path with blanks and non-ASCII text survives building and parsing unchanged.
    EXPECT_EQ(ParseDdeExecuteMessage(BuildDdeExecuteMessage(kService, path), kService), path);
    // Build answers an empty array for a path that Parse would refuse: empty, one character over
    // the limit, or holding a NUL.
    EXPECT_TRUE(BuildDdeExecuteMessage(kService, "").isEmpty());
    EXPECT_TRUE(BuildDdeExecuteMessage(kService, "/" + QString(kMaxDdeCommandBytes, 'x')).isEmpty());
    EXPECT_TRUE(BuildDdeExecuteMessage(kService, QString("/a") + QChar(0) + "b").isEmpty());
}

// Runs fn in a child process and returns its exit status (or -1). With a
// loop, runs it meanwhile (until something quits it).
int RunChild(const std::function<int()>& fn, QEventLoop* loop = nullptr) {
    // The child runs fn and leaves with _exit, so the copied process runs no exit handlers;
    // WEXITSTATUS keeps only the low 8 bits of fn's result.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(fn());
    if (pid < 0) return -1;
    // The parent spins the loop while the child works, so a server living in this process can
    // answer it; without a loop the parent goes straight to waitpid.
    if (loop) {
        QTimer::singleShot(10000, loop, &QEventLoop::quit);  // a guard, not a pace
        loop->exec();
    }
    int status = 0;
    // A failed waitpid or a child ended by a signal both give -1, which no test expects as a
    // success.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Sends raw bytes as a client and returns the answer byte, 0 for none.
char RawSend(const QString& path, const QByteArray& bytes) {
    // UniqueFd closes the socket on every return path, including the early one after a failed
    // connect.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // The address was zero-filled, so a path shorter than sun_path stays NUL-terminated without
    // copying a terminator.
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 0;
    // send may take fewer bytes than offered, so the loop resends the rest; it stops on an error
    // such as the server having closed the link.
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd.Get(), bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                                 MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += n;
    }
    ::shutdown(fd.Get(), SHUT_WR);
    char answer = 0;
    // Tests read 'A' as accepted and 'N' as refused; 0 covers a failed connect, a failed recv and
    // a link closed without an answer.
    return ::recv(fd.Get(), &answer, 1, 0) == 1 ? answer : 0;
}

// Each test gets a fresh temporary directory, so the socket path never carries over from another
// test.
class DdeLink : public ::testing::Test {
  protected:
    QTemporaryDir dir_;
    QString SocketPath() const { return dir_.path() + "/t.sock"; }

    // Lets the server's notifiers run until the client in a child process
    // has its answer; returns the child's exit status.
    int ServeOneChild(DdeServer& server, const std::function<int()>& client) {
        QEventLoop loop;
        // A round ends at the first delivered command or the first refusal, whichever comes; the
        // quit is queued so it is taken up by the loop's own event processing.
        QObject::connect(&server, &DdeServer::LinkExecute, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QObject::connect(&server, &DdeServer::Refused, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        return RunChild(client, &loop);
    }

    // Every command the server delivers.
    static std::shared_ptr<QStringList> Record(DdeServer& server) {
        auto seen = std::make_shared<QStringList>();
        // The list is shared so it outlives this call; the connection has no context object and
        // lasts as long as the server.
        QObject::connect(&server, &DdeServer::LinkExecute, [seen](const QStringList& c) { seen->append(c); });
        return seen;
    }
};

TEST_F(DdeLink, SecondProcessHandsOverOnePath) {
    // The server accepts peers whose uid is our own effective uid.
    DdeServer server(SocketPath(), kService, ::geteuid());
    ASSERT_TRUE(server.Listen());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(SocketPath()).constData(), &st), 0);
    // Only the owner may read and write the socket; group and other bits are all clear.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto executed = Record(server);
    const QString path = "/home/u/视频/a b.mp4";
    // The child gets a copy of executed that nobody reads; the list checked below is filled by the
    // server in this process.
    const int status = ServeOneChild(
        server, [&] { return SendDdeExecute(SocketPath(), kService, path) == DdeResult::Accepted ? 0 : 1; });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(executed->size(), 1);
    EXPECT_EQ(executed->at(0), path);
}

TEST_F(DdeLink, BadMessagesAreRefusedAndDeliverNothing) {
    DdeServer server(SocketPath(), kService, ::geteuid());
    ASSERT_TRUE(server.Listen());
    const auto executed = Record(server);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Each case must be answered with 'N', and none may reach LinkExecute.
    const Case cases[] = {
        {"over-long", Message("/" + QByteArray(64 * 1024, 'a'))},
        {"binary", Message(QByteArray("/\x00\x01\x02\xff\xfe", 6))},
        {"relative", Message("a.mp4")},
        {"other topic", DdeService(kDdeApplication, "X") + '\0' + "/a.mp4"},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        const int status =
            ServeOneChild(server, [&] { return RawSend(SocketPath(), c.bytes) == 'N' ? 0 : 1; });
        EXPECT_EQ(status, 0) << c.what;
    }
    EXPECT_EQ(executed->size(), 0);
    // Still serving after all that.
    EXPECT_EQ(ServeOneChild(server, [&] { return RawSend(SocketPath(), Message("/ok.mp4")) == 'A' ? 0 : 1; }),
              0);
    EXPECT_EQ(executed->size(), 1);
}

TEST_F(DdeLink, PeerOfAnotherUserIsTurnedAway) {
    // The server here takes only a user that is not ours, so this very
    // process is "another user" to it.
    DdeServer server(SocketPath(), kService, ::geteuid() + 1);
    ASSERT_TRUE(server.Listen());
    const auto executed = Record(server);
    const int status = ServeOneChild(server, [&] {
        return SendDdeExecute(SocketPath(), kService, "/a.mp4") == DdeResult::Refused ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(executed->size(), 0);
}

TEST_F(DdeLink, RealOtherUserIsTurnedAway) {
    // Switching the child to another user needs root, so without it the test is skipped.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    DdeServer server(SocketPath(), kService, ::geteuid());
    ASSERT_TRUE(server.Listen());
    // Open the way on purpose, so that only the uid check stands.
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    ::chmod(QFile::encodeName(SocketPath()).constData(), 0666);
    const auto executed = Record(server);
    const int status = ServeOneChild(server, [&] {
        // Exit 2 marks a child that could not switch user, kept apart from 1, a wrong answer.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
        // Expected is no answer byte at all, neither 'A' nor 'N'.
        return RawSend(SocketPath(), Message("/etc/shadow")) == 0 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(executed->size(), 0);
}

TEST_F(DdeLink, LeftoverAtTheSocketPathIsReplaced) {
    // Both kinds of leftover, a dead socket and a plain file, must be replaced by Listen.
    for (const char* leftover : {"socket", "file"}) {
        if (QByteArray(leftover) == "socket") {
            // A socket whose player died: bound, never closed by unlink.
            UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, QFile::encodeName(SocketPath()).constData());
            ASSERT_EQ(::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        } else {
            QFile f(SocketPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // With only a leftover at the path, the client answers NoServer within its given wait of
        // 50.
        EXPECT_EQ(SendDdeExecute(SocketPath(), kService, "/a.mp4", 50), DdeResult::NoServer) << leftover;
        DdeServer server(SocketPath(), kService, ::geteuid());
        ASSERT_TRUE(server.Listen()) << leftover;
        const auto executed = Record(server);
        EXPECT_EQ(ServeOneChild(server,
                                [&] {
                                    return SendDdeExecute(SocketPath(), kService, "/a.mp4") ==
                                                   DdeResult::Accepted
                                               ? 0
                                               : 1;
                                }),
                  0)
            << leftover;
        EXPECT_EQ(executed->size(), 1) << leftover;
        // Close removes the socket path, so nothing is left for the next round of the loop.
        server.Close();
        EXPECT_FALSE(QFile::exists(SocketPath())) << leftover;
    }
}

TEST_F(DdeLink, StalledClientsAreDroppedAfterTheirTime) {
    // The final 100 is the client time this test waits out; every stalled client must be refused
    // after it.
    DdeServer server(SocketPath(), kService, ::geteuid(), nullptr, 100);
    ASSERT_TRUE(server.Listen());
    const auto executed = Record(server);
    int refused = 0;
    QEventLoop loop;
    // The loop ends once every stalled client has been refused, or after the 10000 guard below.
    QObject::connect(&server, &DdeServer::Refused, [&] {
        if (++refused == DdeServer::kMaxClients) loop.quit();
    });
    // As many clients as the server takes at once, each stuck in the middle
    // of its message.
    std::vector<UniqueFd> stalled;
    for (int i = 0; i < DdeServer::kMaxClients; ++i) {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, QFile::encodeName(SocketPath()).constData());
        ASSERT_EQ(::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // Only the first 4 bytes of the service name are sent, so no message is ever complete.
        ASSERT_EQ(::send(fd.Get(), kService.constData(), 4, MSG_NOSIGNAL), 4);
        stalled.push_back(std::move(fd));
    }
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a guard, not a pace
    loop.exec();
    EXPECT_EQ(refused, DdeServer::kMaxClients);
    for (UniqueFd& fd : stalled) {
        char answer = 0;
        // A dropped client still gets 'N' before its link closes.
        EXPECT_EQ(::recv(fd.Get(), &answer, 1, 0), 1);
        EXPECT_EQ(answer, 'N');
    }
    // Their places are free again.
    EXPECT_EQ(ServeOneChild(server,
                            [&] {
                                return SendDdeExecute(SocketPath(), kService, "/after.mp4") ==
                                               DdeResult::Accepted
                                           ? 0
                                           : 1;
                            }),
              0);
    ASSERT_EQ(executed->size(), 1);
    EXPECT_EQ(executed->at(0), "/after.mp4");
}

// Connects and sends the first bytes of a message, then stops there.
UniqueFd HalfSent(const QString& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, QFile::encodeName(path).constData());
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::send(fd.Get(), kService.constData(), 4, MSG_NOSIGNAL) != 4)
        return {};
    return fd;
}

TEST_F(DdeLink, HalfSentMessagesDoNotHoldTheOthers) {
    // The clients' time is long: they are still there when the next comes.
    DdeServer server(SocketPath(), kService, ::geteuid());
    ASSERT_TRUE(server.Listen());
    const auto executed = Record(server);
    std::vector<UniqueFd> stalled;
    // Four more half-sent clients than the server holds at once fill every place with room to
    // spare.
    for (int i = 0; i < DdeServer::kMaxClients + 4; ++i) {
        stalled.push_back(HalfSent(SocketPath()));
        ASSERT_TRUE(stalled.back().Valid()) << i;
    }
    // Each new client must still be served; to make room the server gives up the clients that
    // waited longest.
    for (const char* path : {"/first.mp4", "/second.mp4"}) {
        EXPECT_EQ(ServeOneChild(server,
                                [&] {
                                    return SendDdeExecute(SocketPath(), kService, path, 2000) ==
                                                   DdeResult::Accepted
                                               ? 0
                                               : 1;
                                }),
                  0)
            << path;
    }
    // A refusal of an evicted client can end a round before the delivery comes, so the list is
    // polled until both commands are in.
    ASSERT_TRUE(test::WaitFor([&] { return executed->size() == 2; }));
    EXPECT_EQ(*executed, QStringList({"/first.mp4", "/second.mp4"}));
    // The ones that waited longest gave their places up, with an answer.
    char answer = 0;
    // The first stalled client waited longest and got 'N' when it lost its place.
    EXPECT_EQ(::recv(stalled.front().Get(), &answer, 1, 0), 1);
    EXPECT_EQ(answer, 'N');
}

TEST(DdeSocket, ADeepRuntimeFolderGivesWayToTheShortOne) {
    // The variable is restored below, so later tests see the runtime folder they started with.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString deep = dir.path();
    while (QFile::encodeName(deep).size() < 110) deep += "/runtime-folder-of-a-deep-home";
    ASSERT_TRUE(QDir().mkpath(deep));
    ::chmod(QFile::encodeName(deep).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
    // The deep folder itself is accepted, since it is ours and private.
    ASSERT_EQ(InstanceFolder(), deep + "/");
    // The socket path must give way to the short /tmp/tolvanix- folder because the deep one cannot
    // hold a socket address.
    const QString path = DdeSocketPath(kDdeApplication, kDdeTopic);
    qputenv("XDG_RUNTIME_DIR", saved);
    // Below 108 leaves room for the terminating NUL in sun_path.
    EXPECT_LT(QFile::encodeName(path).size(), 108) << path.toStdString();
    EXPECT_TRUE(path.startsWith("/tmp/tolvanix-")) << path.toStdString();
    DdeServer server(path, kService, ::geteuid());
    ASSERT_TRUE(server.Listen());
    EXPECT_EQ(
        RunChild([&] { return SendDdeExecute(path, kService, "/a.mp4") == DdeResult::Accepted ? 0 : 1; }), 0);
}

TEST(DdeSocket, ASocketThatCannotBeMadeIsLogged) {
    test::LogCapture log("tolvanix.ipc");
    // A 200-character folder makes the path too long for a socket address, so Listen fails and
    // writes one log line naming the path.
    const QString path = "/" + QString(200, 'x') + "/t.sock";
    DdeServer server(path, kService, ::geteuid());
    EXPECT_FALSE(server.Listen());
    const QStringList lines = log.Lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(path)) << lines[0].toStdString();
}

TEST_F(DdeLink, ClientGivesUpOnSilentOrMissingServer) {
    // Nothing at the path gives NoServer.
    EXPECT_EQ(SendDdeExecute(SocketPath(), kService, "/a.mp4", 60), DdeResult::NoServer);
    // Listening but never answering: the client stops waiting.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, QFile::encodeName(SocketPath()).constData());
    ASSERT_EQ(::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(fd.Get(), 1), 0);
    EXPECT_EQ(SendDdeExecute(SocketPath(), kService, "/a.mp4", 60), DdeResult::TimedOut);
    // A path that does not fit a socket address is a plain failure.
    EXPECT_EQ(SendDdeExecute("/" + QString(200, 'x'), kService, "/a.mp4", 60), DdeResult::Failed);
}

TEST(InstanceLock, OnlyALiveHolderBlocks) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/i.lock";
    InstanceLock first(path);
    ASSERT_EQ(first.TryAcquire(), InstanceLock::Result::Acquired);
    // Acquiring again through the same object still answers Acquired.
    EXPECT_EQ(first.TryAcquire(), InstanceLock::Result::Acquired);
    InstanceLock second(path);
    // A second object on the same path, even in this process, is refused while first holds it.
    EXPECT_EQ(second.TryAcquire(), InstanceLock::Result::HeldElsewhere);
    first.Release();
    // The file stays behind, held by nobody: it does not block.
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(second.TryAcquire(), InstanceLock::Result::Acquired);
    second.Release();

    // A holder that crashes (killed, nothing cleaned up) frees the lock.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
    test::ForkedChild holder([&] {
        InstanceLock child(path);
        const char c = child.TryAcquire() == InstanceLock::Result::Acquired ? 'y' : 'n';
        (void)!::write(writeEnd.Get(), &c, 1);
        // The child holds the lock until it is killed and never releases it itself.
        for (;;) ::pause();
        return 0;
    });
    ASSERT_TRUE(holder.Started());
    char c = 0;
    ASSERT_EQ(::read(readEnd.Get(), &c, 1), 1);
    ASSERT_EQ(c, 'y');
    InstanceLock third(path);
    EXPECT_EQ(third.TryAcquire(), InstanceLock::Result::HeldElsewhere);
    holder.Kill();
    // Once the holder is killed, the same object acquires on its next try.
    EXPECT_EQ(third.TryAcquire(), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, UnusablePathsAreUnavailableNotRunning) {
    QTemporaryDir dir;
    // An empty path and a missing folder give Unavailable rather than HeldElsewhere, and the
    // folder is not created.
    EXPECT_EQ(InstanceLock(QString()).TryAcquire(), InstanceLock::Result::Unavailable);
    EXPECT_EQ(InstanceLock(dir.path() + "/missing/i.lock").TryAcquire(), InstanceLock::Result::Unavailable);
    // A link planted in place of the lock file is not followed.
    const QString target = dir.path() + "/target";
    // The link points at a target that does not exist; refusing it must leave the target
    // uncreated.
    ASSERT_TRUE(QFile::link(target, dir.path() + "/link.lock"));
    EXPECT_EQ(InstanceLock(dir.path() + "/link.lock").TryAcquire(), InstanceLock::Result::Unavailable);
    EXPECT_FALSE(QFile::exists(target));
}

TEST(InstanceFolder, OnlyAPrivateFolderOfOurs) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    const QByteArray native = QFile::encodeName(dir.path());
    ::chmod(native.constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", native);
    EXPECT_EQ(InstanceFolder(), dir.path() + "/");

    // The fallback is a per-user folder under /tmp named by the effective uid.
    const QString fallback = "/tmp/tolvanix-" + QString::number(::geteuid()) + "/";
    // A relative path, a missing folder and an empty value all fall back.
    for (const QByteArray& bad : {QByteArray("relative/run"), native + "/missing", QByteArray()}) {
        qputenv("XDG_RUNTIME_DIR", bad);
        EXPECT_EQ(InstanceFolder(), fallback) << bad.constData();
    }
    ::chmod(native.constData(), 0770);  // open to the group: not private
    qputenv("XDG_RUNTIME_DIR", native);
    EXPECT_EQ(InstanceFolder(), fallback);
    struct stat st {};
    // lstat does not follow links, so the fallback must itself be a directory, with no group or
    // other bits set.
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(SingleInstance, ProcessWideAnswerHoldsTheLock) {
    // This test process has its own private runtime folder: nobody else runs.
    EXPECT_FALSE(AnotherInstanceRunning());
    EXPECT_TRUE(HoldsInstanceLock());
    EXPECT_FALSE(AnotherInstanceRunning());  // same answer, asked again
    // The lock lives in the instance folder under this file name, and a separate InstanceLock on
    // it is refused.
    InstanceLock other(InstanceFolder() + "Tolvanix2010.lock");
    EXPECT_EQ(other.TryAcquire(), InstanceLock::Result::HeldElsewhere);
    // A child process of ours sees a running player.
    EXPECT_EQ(RunChild([] {
                  InstanceLock probe(InstanceFolder() + "Tolvanix2010.lock");
                  return probe.TryAcquire() == InstanceLock::Result::HeldElsewhere ? 0 : 1;
              }),
              0);
    // The socket sits beside the lock in the same instance folder.
    EXPECT_EQ(DdeSocketPath(kDdeApplication, kDdeTopic), InstanceFolder() + "Tolvanix2010.FormDDE.sock");
}

}  // namespace
}  // namespace tolvanix::platform
