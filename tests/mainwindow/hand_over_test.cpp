// Hand-overs that come together: a burst of second starts while the player
// is busy opens the last file once, as the opens one after another would
// have left it, instead of opening every file in turn.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include "core/playback_state.h"
#include "core/simulated_player.h"
#include "mainwindow/main_form.h"
#include "support/test_files.h"
#include "support/wait_for.h"

namespace tolvanix {
namespace {

class HandOvers : public test::SimulatedPlayer {};

// Runs fn in a child process and waits for it without serving this
// process's events, as a player busy opening a file does not; its exit
// status.
int WhileBusy(const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(fn());
    int status = -1;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(HandOvers, ABurstOpensOnlyTheLastPlayableFileAndKeepsEveryRecentEntry) {
    constexpr int kFiles = 25;
    constexpr int kBurst = 1000;
    QStringList files;
    for (int i = 0; i < kFiles; ++i)
        files << AddFile(QStringLiteral("burst %1.mp4").arg(i), {.duration = 60.0});
    // Last of all a file that is there but not of a playable type: it
    // replaces nothing.
    const QString notes = test::MakeFile(dir_.path(), "notes.txt");
    ASSERT_EQ(kForm->LinkTopic(), "FormDDE");
    // What one hand-over costs the engine.
    int graphsBefore = media_->GraphsMade();
    ASSERT_EQ(WhileBusy([&] { return SendDDECommand(files.back()) ? 0 : 1; }), 0);
    ASSERT_TRUE(test::WaitFor([&] { return gMediaPath == files.back(); }));
    const int graphsOfOne = media_->GraphsMade() - graphsBefore;
    graphsBefore = media_->GraphsMade();

    const int status = WhileBusy([&] {
        for (int i = 0; i < kBurst; ++i) {
            const QString& file = i + 1 == kBurst ? notes : files[i % kFiles];
            if (!SendDDECommand(file)) return 1;
        }
        return 0;
    });
    ASSERT_EQ(status, 0) << "every start's file was taken";

    const QString last = files[(kBurst - 2) % kFiles];
    ASSERT_TRUE(test::WaitFor([&] { return gMediaPath == last; })) << gMediaPath.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(gMediaPath, last);
    EXPECT_EQ(media_->GraphsMade() - graphsBefore, graphsOfOne) << "one open for the whole burst";
    EXPECT_EQ(gPlayState, PlayPlaying);
    // The recent list as the opens one by one would have left it: the
    // files newest first, the text file not among them.
    const ListBox& recent = kForm->ListMyRecentFile;
    ASSERT_EQ(recent.ListCount(), 20);
    for (int i = 0; i < recent.ListCount(); ++i)
        EXPECT_EQ(recent.List(i), files[((kBurst - 2 - i) % kFiles + kFiles) % kFiles]) << i;
}

}  // namespace
}  // namespace tolvanix
