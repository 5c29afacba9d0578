// Bitmap sequences: frame ownership, 16-bit frame index, and timed playback forward, reverse and
// with loop counts. Time is moved by hand through the sequence's timer.
#include "GRPBitmapSequence.h"
#include "GRPBitmapFrame.h"
#include "GRPBufferBitmapPixelFormat.h"
#include "XLinuxFactory.h"
#include "XTimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Each test gets its own XLINUXFACTORY as the installed instance. Sequences are locals of the test
// bodies, so they are destroyed before TearDown takes the instance away; a sequence kept as a
// fixture member would outlive it.
class GRPBitmapSequenceTest : public testing::Test
{
protected:
  void SetUp() override { XFACTORY::SetInstance(&factory); }
  void TearDown() override { XFACTORY::SetInstance(nullptr); }

  // Adds frames whose 1 x 1 bitmaps hold their own number in red.
  static void AddFrames(GRPBITMAPSEQUENCE& sequence, int count)
  {
    for (int i = 0; i < count; i++)
    {
      GRPBITMAP* bitmap = new GRPBITMAPRGB(1, 1, GRPPROPERTYMODE_RGB);
      bitmap->PutPixel(0, 0, GRPBUFFERCOLORRGBA8(uint8_t(i), 0, 0, 255));
      ASSERT_TRUE(sequence.AddFrame(bitmap, 0, 0));
    }
  }

  // Gives -1 for a null frame, which keeps "no new frame" apart from frame 0.
  static int Number(GRPBITMAPFRAME* frame) { return frame ? frame->GetBitmap()->GetPixel(0, 0)->r : -1; }

  // Moves the timer past one frame time and steps.
  static int Step(GRPBITMAPSEQUENCE& sequence)
  {
    // The cast cuts 83.33 ms to 83, which would fall short of a frame time, so the extra one makes
    // it 84; at 250 ms the step is 251.
    sequence.GetTimer()->AddMilliSeconds(static_cast<uint64_t>(sequence.GetMillisecondsPerFrame()) + 1);
    return Number(sequence.Update());
  }

  XLINUXFACTORY factory;
};
} // namespace

TEST_F(GRPBitmapSequenceTest, NewSequenceDefaults)
{
  GRPBITMAPSEQUENCE sequence;
  EXPECT_EQ(sequence.GetFramesPerSecond(), 12);
  EXPECT_FLOAT_EQ(sequence.GetMillisecondsPerFrame(), 83.333336f);
  EXPECT_EQ(sequence.GetNFrames(), 0u);
  EXPECT_EQ(sequence.GetState(), GRPBITMAPSEQUENCE_STATE_IDLE);
  // An empty, idle sequence refuses each of these calls, with false or null.
  EXPECT_FALSE(sequence.Reset());
  EXPECT_FALSE(sequence.Pause());
  EXPECT_FALSE(sequence.Stop());
  EXPECT_FALSE(sequence.DeleteAllFrames(true));
  EXPECT_FALSE(sequence.SetFrameValues(1, 2));
  EXPECT_EQ(sequence.Update(), nullptr);
  EXPECT_EQ(sequence.Start(0, false, false), nullptr);
}

TEST_F(GRPBitmapSequenceTest, ForwardPlaybackEndsAfterTheRequestedLoops)
{
  GRPBITMAPSEQUENCE sequence;
  AddFrames(sequence, 4);
  EXPECT_EQ(Number(sequence.Start(2, false, false)), 0);
  // Not yet a frame time: nothing changes.
  EXPECT_EQ(sequence.Update(), nullptr);

  // The wrap from 3 to 0 counts a loop: i = 3 makes it one, i = 7 makes it two and ends playback.
  // That last step still returns frame 0; only the step after it gives -1.
  const int expected[] = {1, 2, 3, 0, 1, 2, 3, 0};
  for (int i = 0; i < 8; i++)
  {
    EXPECT_EQ(Step(sequence), expected[i]) << i;
    if (i == 3)
    {
      EXPECT_EQ(sequence.GetLoopsDone(), 1);
    }
  }
  EXPECT_EQ(sequence.GetLoopsDone(), 2);
  EXPECT_TRUE(sequence.IsEnded());
  EXPECT_EQ(Step(sequence), -1);
}

TEST_F(GRPBitmapSequenceTest, ReverseFitToOneSecondRunsWithoutEnd)
{
  GRPBITMAPSEQUENCE sequence;
  AddFrames(sequence, 4);
  // A loop count of 0 sets no limit. Four frames fitted to one second take 1000 / 4 = 250 ms each,
  // and reverse playback begins at the last frame, 3.
  EXPECT_EQ(Number(sequence.Start(0, true, true)), 3);
  EXPECT_EQ(sequence.GetFramesPerSecond(), 4);
  EXPECT_FLOAT_EQ(sequence.GetMillisecondsPerFrame(), 250.0f);
  // In reverse the wrap is from 0 to 3, at the fourth and eighth steps, hence two loops after nine
  // steps.
  const int expected[] = {2, 1, 0, 3, 2, 1, 0, 3, 2};
  for (int e : expected)
    EXPECT_EQ(Step(sequence), e);
  EXPECT_TRUE(sequence.IsPlaying());
  EXPECT_EQ(sequence.GetLoopsDone(), 2);
}

TEST_F(GRPBitmapSequenceTest, StartPauseStopAndReset)
{
  GRPBITMAPSEQUENCE sequence;
  AddFrames(sequence, 3);
  // Having frames is not enough: a sequence that was never started cannot be reset.
  EXPECT_FALSE(sequence.Reset());
  ASSERT_NE(sequence.Start(0, false, false), nullptr);
  EXPECT_EQ(sequence.Start(0, false, false), nullptr);
  EXPECT_EQ(Step(sequence), 1);
  EXPECT_TRUE(sequence.Pause());
  EXPECT_EQ(sequence.GetState(), GRPBITMAPSEQUENCE_STATE_PAUSED);
  // Time moves here as well, but a paused sequence hands out no frame.
  EXPECT_EQ(Step(sequence), -1);
  EXPECT_FALSE(sequence.Stop());
  // Start leaves the pause by beginning again at frame 0, not at frame 1 where it was paused.
  EXPECT_EQ(Number(sequence.Start(0, false, false)), 0);
  EXPECT_TRUE(sequence.Stop());
  EXPECT_TRUE(sequence.IsEnded());
  EXPECT_TRUE(sequence.Reset());
  EXPECT_EQ(sequence.GetState(), GRPBITMAPSEQUENCE_STATE_REWOUND);
  EXPECT_EQ(sequence.GetCurrentIndex(), 0);

  // One frame never counts a loop.
  GRPBITMAPSEQUENCE single;
  AddFrames(single, 1);
  // The limit of one loop is therefore not reached, and each step returns the same frame again.
  single.Start(1, false, false);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(Step(single), 0);
  EXPECT_EQ(single.GetLoopsDone(), 0);
  EXPECT_TRUE(single.IsPlaying());
}

TEST_F(GRPBitmapSequenceTest, FrameIndexIsSixteenBitsAndValuesApplyToEveryFrame)
{
  GRPBITMAPSEQUENCE sequence;
  AddFrames(sequence, 3);
  // 65537 cut to 16 bits is 1.
  EXPECT_EQ(sequence.GetFrame(65536 + 1), sequence.GetFrame(1));
  EXPECT_EQ(sequence.GetFrame(3), nullptr);
  EXPECT_TRUE(sequence.SetFrameValues(7, -8));
  for (uint32_t i = 0; i < 3; i++)
  {
    EXPECT_EQ(sequence.GetFrame(i)->GetValue1(), 7);
    EXPECT_EQ(sequence.GetFrame(i)->GetValue2(), -8);
  }
}

TEST_F(GRPBitmapSequenceTest, DeleteAllFramesWithoutTheFlagLeavesFramesToTheCaller)
{
  GRPBITMAPSEQUENCE sequence;
  AddFrames(sequence, 2);
  // The pointers must be taken first: the call empties the sequence, and with false the frames
  // would then be out of reach.
  std::vector<GRPBITMAPFRAME*> kept = {sequence.GetFrame(0), sequence.GetFrame(1)};
  EXPECT_TRUE(sequence.DeleteAllFrames(false));
  EXPECT_EQ(sequence.GetNFrames(), 0u);
  // Still alive: readable, then deleted here (ASan would report a double free otherwise).
  EXPECT_EQ(Number(kept[1]), 1);
  for (GRPBITMAPFRAME* frame : kept)
    delete frame;
}
