// A new best is saved with its recording in one commit: a game killed at any write or sync while
// saving one keeps either the old best with its own recording or the new best with its own, never
// a best beside another run's ghost, and never loses a best it had reported saved.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "KillingFiles.h"
#include "TempDir.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/persistence/Saver.h"

using tovrel::PreferenceStore;
namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kLevel = -2;  // free play: the higher score is the better

// A run's recording that says whose it is: every sample carries the run's score.
Recording recordingOf(float score) {
    Recording r;
    for (int i = 0; i < 600; ++i) r.push_back({0.1f * static_cast<float>(i), score, -score});
    return r;
}

TEST(NewBestKill, AKillAtAnyWriteOrSyncLeavesABestWithItsOwnRecording) {
    tovrel::log::setStderr(false);
    TestTempDir temp("new-best-kill");
    const fs::path file = temp.path() / "prefs.sqlite";
    int kills = 0;
    for (int killAt = 1;; ++killAt) {
        for (const char* tail : {"", "-wal", "-shm"}) fs::remove(file.string() + tail);
        {
            PreferenceStore::ScopedGlobal scope(file);
            ASSERT_TRUE(Saver::saveRunProgressWithRecording({kLevel, false, 10}, recordingOf(10)));
        }
        int acks[2];
        ASSERT_EQ(::pipe(acks), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(acks[0]);
            KillingFiles::install(killAt);
            {
                PreferenceStore::ScopedGlobal scope(file);
                if (!Saver::saveRunProgressWithRecording({kLevel, false, 20}, recordingOf(20))) ::_exit(4);
                const char saved = 1;
                if (::write(acks[1], &saved, 1) != 1) ::_exit(3);
            }
            ::_exit(0);
        }
        ::close(acks[1]);
        char saved = 0;
        const bool acked = ::read(acks[0], &saved, 1) == 1;
        ::close(acks[0]);
        int status = 0;
        ::waitpid(child, &status, 0);

        PreferenceStore::ScopedGlobal scope(file);
        const float best = Saver::getBestTimeForLevel(kLevel);
        const auto ghost = Saver::readHighScoreRecording(kLevel);
        EXPECT_TRUE(best == 10 || best == 20) << "kill at " << killAt << ": best " << best;
        if (acked) {
            EXPECT_EQ(best, 20) << "kill at " << killAt << ": a best reported saved was lost";
        }
        ASSERT_TRUE(ghost) << "kill at " << killAt;
        EXPECT_EQ(ghost->size(), 600u) << "kill at " << killAt;
        for (const RecordedFrame& f : *ghost) {
            if (f.x == best) continue;
            ADD_FAILURE() << "kill at " << killAt << ": best " << best << " beside a recording of " << f.x;
            break;
        }
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        ASSERT_LT(++kills, 500);
    }
    EXPECT_GT(kills, 2) << "the save was never cut short";
    RecordProperty("kills", kills);
}

}  // namespace
