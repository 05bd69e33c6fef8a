// The progress bar's text: files count by the share of their textures done,
// and a batch an interrupt request stopped never reads as complete.
#include <gtest/gtest.h>

#include "cli/Progress.h"

namespace {

TEST(ProgressBar, AStoppedBatchCountsOnlyWhatWasFinished)
{
    {
        // One file of 24 textures, stopped before any was finished.
        ProgressBar bar(1, false, true);
        bar.startFile(24);
        EXPECT_EQ(bar.line(), "[------------------------------] 0/24 textures   0%");
        bar.advance(true, 24, 0, false);
        EXPECT_EQ(bar.line(), "[------------------------------] 0/24 textures   0%");
    }
    {
        // Four files: one finished, two stopped half-way, one never started.
        ProgressBar bar(4, false, true);
        bar.startFile(10);
        for (int i = 0; i < 10; ++i)
            bar.textureDone();
        bar.advance(true, 10, 10);
        bar.startFile(4);
        bar.startFile(4);
        for (int i = 0; i < 4; ++i)
            bar.textureDone();
        EXPECT_EQ(bar.line(), "[###############---------------] 1/4 files, 14/18 textures  50%");
        bar.advance(true, 4, 2, false);
        bar.advance(true, 4, 2, false);
        bar.advance(false, 0, 0, false);
        EXPECT_EQ(bar.line(), "[###############---------------] 1/4 files, 14/18 textures  50%");
    }
    {
        // Finished as it should be.
        ProgressBar bar(2, false, true);
        for (int file = 0; file < 2; ++file) {
            bar.startFile(1);
            bar.textureDone();
            bar.advance(true, 1, 1);
        }
        EXPECT_EQ(bar.line(), "[##############################] 2/2 files, 2/2 textures 100%");
    }
}

} // namespace
