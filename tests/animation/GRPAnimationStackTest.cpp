#include "GRPAnimationStack.h"
#include "AnimationTestSupport.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStackMilestone.h"

#include <gtest/gtest.h>

#include <limits>

using namespace animationtest;

namespace
{
// A stack of one second (30 frames at the default 30 fps) in a control, with one play-once layer
// whose node sends the curve 0 to 30 over that second on the x channel.
class GRPAnimationStackTest : public CHAINTEST
{
protected:
  void SetUp() override
  {
    Link(4);
    node->SetTargetName(XT("Bone"));
    node->SetTarget(&target);
    node->AddCurve(GRPANIMATIONCHANNEL_X, MakeLinearCurve({{0, 0.0}, {SECOND, 30.0}}));
    stack->SetMaxTime(SECOND);
    stack->SetLoopMode(0);
  }
};
} // namespace

TEST_F(GRPAnimationStackTest, NewStackRunsActiveAtZero)
{
  GRPANIMATIONSTACK fresh;
  EXPECT_EQ(5, fresh.GetClassTag());
  EXPECT_EQ(2, fresh.GetState());
  EXPECT_TRUE(fresh.IsActive());
  EXPECT_FALSE(fresh.IsDefaultActive());
  EXPECT_FLOAT_EQ(1.0f, fresh.GetSpeed());
  EXPECT_EQ(0, fresh.GetCurrentTime());
  EXPECT_FALSE(fresh.SetControl(nullptr));
  EXPECT_FALSE(fresh.AddLayer(nullptr));
  EXPECT_EQ(4u, stack->GetID());
  EXPECT_EQ(&control, stack->GetControl());
}

TEST_F(GRPAnimationStackTest, FramesAgainstTheEndTime)
{
  EXPECT_EQ(30, stack->TimeToFrame(SECOND));
  EXPECT_EQ(15, stack->TimeToFrame(SECOND / 2));
  EXPECT_EQ(SECOND / 2, stack->FrameToTime(15));
  EXPECT_EQ(31, stack->GetLayerFrameCount());
  // Out-of-range results saturate.
  EXPECT_EQ(std::numeric_limits<int32_t>::max(), stack->TimeToFrame(std::numeric_limits<int64_t>::max()));

  control.SetTimeMode(GRPANIMATIONTIMEMODE_FRAMES60);
  EXPECT_EQ(60, stack->TimeToFrame(SECOND));
  control.SetTimeMode(GRPANIMATIONTIMEMODE_FRAMES30);

  // 10 and 20 of 30 frames: a third and two thirds of a second.
  EXPECT_TRUE(stack->SetFrameRange(10, 20));
  EXPECT_EQ(15395386000LL, stack->GetMinTime());
  EXPECT_EQ(30790772000LL, stack->GetMaxTime());

  stack->SetMaxTime(0);
  EXPECT_EQ(0, stack->TimeToFrame(SECOND));
  EXPECT_EQ(0, stack->FrameToTime(12));
  EXPECT_TRUE(stack->SetFrameRange(5, 9));
  EXPECT_EQ(0, stack->GetMinTime());
  EXPECT_EQ(0, stack->GetMaxTime());
}

TEST_F(GRPAnimationStackTest, SpeedAndAccelerationScaleTheStep)
{
  stack->SetSpeed(0.5f);
  stack->Update(1 << 20);
  EXPECT_EQ(1 << 19, stack->GetCurrentTime());
  EXPECT_EQ(1 << 19, layer->GetCurrentTime());
  EXPECT_EQ(stack->GetCurrentTime(), stack->GetPreviousTime());

  stack->SetSpeed(1.0f);
  stack->SetAcceleration(0.5f);
  stack->Update(1 << 20);
  EXPECT_FLOAT_EQ(1.5f, stack->GetSpeed());
  stack->Update(1 << 20);
  EXPECT_FLOAT_EQ(2.0f, stack->GetSpeed());
  EXPECT_EQ((1 << 19) + 3 * (1 << 19) + 4 * (1 << 19), stack->GetCurrentTime());
}

TEST_F(GRPAnimationStackTest, PauseStopAndPlay)
{
  stack->Update(1 << 20);
  ASSERT_EQ(1 << 20, layer->GetCurrentTime());

  // A paused layer keeps its time until it is made active again.
  stack->Pause();
  EXPECT_FALSE(layer->IsActive());
  stack->Update(1 << 20);
  EXPECT_EQ(1 << 20, layer->GetCurrentTime());
  stack->SetActive(true);
  stack->Update(1 << 20);
  EXPECT_EQ(2 << 20, layer->GetCurrentTime());

  // Stop holds the layers and re-applies their values at once.
  target.received.clear();
  EXPECT_TRUE(stack->Stop());
  EXPECT_EQ(5, stack->GetState());
  EXPECT_EQ(5, layer->GetState());
  EXPECT_FALSE(target.received.empty());
  stack->Update(1 << 20);
  EXPECT_EQ(2 << 20, layer->GetCurrentTime());

  // Played again, the first update only turns the stack to running; the second moves it.
  stack->Play();
  EXPECT_EQ(2, layer->GetState());
  stack->Update(1 << 20);
  EXPECT_EQ(2, stack->GetState());
  EXPECT_EQ(2 << 20, layer->GetCurrentTime());
  stack->Update(1 << 20);
  EXPECT_EQ(3 << 20, layer->GetCurrentTime());
}

TEST_F(GRPAnimationStackTest, InactiveStackNeitherMovesNorApplies)
{
  stack->SetActive(false);
  target.received.clear();
  stack->Update(1 << 20);
  EXPECT_EQ(5, stack->GetState());
  EXPECT_EQ(0, layer->GetCurrentTime());
  EXPECT_TRUE(target.received.empty());

  // Active again with its layer still playing: one zero step to run, then it moves.
  stack->SetActive(true);
  stack->Update(1 << 20);
  EXPECT_EQ(0, layer->GetCurrentTime());
  stack->Update(1 << 20);
  EXPECT_EQ(1 << 20, layer->GetCurrentTime());
}

TEST_F(GRPAnimationStackTest, PlayOnceFinishesAndLoopingLatchesFinishedUntilReset)
{
  stack->Update(SECOND + 4096);
  EXPECT_TRUE(stack->IsFinished());
  EXPECT_EQ(SECOND, layer->GetCurrentTime());

  EXPECT_TRUE(stack->Reset());
  EXPECT_FALSE(stack->IsFinished());
  EXPECT_EQ(0, layer->GetCurrentTime());

  stack->SetLoopMode(1);
  EXPECT_EQ(1, layer->GetLoopMode());
  stack->Update(SECOND + 4096);
  EXPECT_TRUE(stack->IsFinished());
  EXPECT_LT(layer->GetCurrentTime(), SECOND / 1000);
  stack->Update(4096);
  EXPECT_TRUE(stack->IsFinished());

  EXPECT_TRUE(stack->ResetToEnd());
  EXPECT_FALSE(stack->IsFinished());
  EXPECT_EQ(SECOND, layer->GetCurrentTime());
}

TEST_F(GRPAnimationStackTest, StartDisablesMilestonesAndPlays)
{
  GRPANIMATIONSTACKMILESTONE* milestone = new GRPANIMATIONSTACKMILESTONE;
  ASSERT_TRUE(stack->AddMilestone(milestone));
  EXPECT_EQ(stack, milestone->GetStack());
  milestone->SetActive(true);
  ASSERT_FALSE(milestone->IsDisabled());
  layer->Stop();
  stack->SetFinished(true);

  stack->Start();
  EXPECT_TRUE(milestone->IsDisabled());
  EXPECT_EQ(2, layer->GetState());
  EXPECT_FALSE(stack->IsFinished());
}

TEST_F(GRPAnimationStackTest, StopAtFrameAndFindNode)
{
  stack->SetActive(false);
  stack->StopAtFrame(15);
  EXPECT_TRUE(stack->IsActive());
  EXPECT_EQ(5, stack->GetState());
  EXPECT_EQ(15, stack->GetFrame());
  EXPECT_NEAR(15.0, target.Last(1), 1e-4);

  EXPECT_EQ(node, stack->FindNode(XT("Bone"), 1, 1));
  EXPECT_EQ(nullptr, stack->FindNode(XT("Bone"), 2, 1));
  EXPECT_EQ(nullptr, stack->FindNode(XT("Bone"), 1, 2));
  EXPECT_EQ(nullptr, stack->FindNode(XT("bone"), 1, 1));
}

TEST_F(GRPAnimationStackTest, HugeSpeedsHoldTheTimesAtTheEndsOfTheRange)
{
  // A speed read from a file can make steps as large as the tick range: sums stay at its ends.
  stack->SetMaxTime(std::numeric_limits<int64_t>::max());
  stack->SetSpeed(1e30f);
  stack->Update(SECOND);
  stack->Update(SECOND);
  EXPECT_EQ(std::numeric_limits<int64_t>::max(), stack->GetCurrentTime());
  EXPECT_EQ(std::numeric_limits<int64_t>::max(), layer->GetCurrentTime());

  stack->SetSpeed(-1e30f);
  stack->Update(SECOND);
  stack->Update(SECOND);
  EXPECT_EQ(std::numeric_limits<int64_t>::min(), stack->GetCurrentTime());
}
