#include "GRPAnimationLayer.h"
#include "AnimationTestSupport.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPMaterial.h"

#include <gtest/gtest.h>

using namespace animationtest;

namespace
{
// One layer on a stack whose playable range is [0, 1 s] (30 frames at the default 30 fps), with a
// node whose x channel follows a curve from 0 to 30 over that second (the frame number).
class GRPAnimationLayerTest : public CHAINTEST
{
protected:
  void SetUp() override
  {
    Link(0);
    node->GetDefaultValues()->Add(GRPANIMATIONCHANNEL_X, -1.0f);
    node->SetTarget(&target);
    node->AddCurve(GRPANIMATIONCHANNEL_X, MakeLinearCurve({{0, 0.0}, {SECOND, 30.0}}));
    stack->SetMaxTime(SECOND);
  }
};
} // namespace

TEST_F(GRPAnimationLayerTest, StartsPlayingActiveAndLoopingAtZero)
{
  EXPECT_EQ(2, layer->GetState());
  EXPECT_TRUE(layer->IsActive());
  EXPECT_EQ(1, layer->GetLoopMode());
  EXPECT_EQ(0, layer->GetCurrentTime());
  EXPECT_FALSE(layer->IsPlaying());
}

TEST_F(GRPAnimationLayerTest, EndOfRangeByLoopMode)
{
  struct CASE
  {
    int32_t loopMode;
    int64_t timeAfter;
    bool reversed;
  };
  // 5 ticks past the end: loop carries them over, ping-pong reflects them, play-once holds the end.
  const CASE cases[] = {{1, 5, false}, {2, SECOND - 5, true}, {0, SECOND, false}, {7, SECOND, false}};
  for (const CASE& item : cases)
  {
    layer->SetLoopMode(item.loopMode);
    layer->SetCurrentTime(SECOND - 100);
    target.received.clear();
    layer->Update(105);
    EXPECT_EQ(item.timeAfter, layer->GetCurrentTime()) << item.loopMode;
    EXPECT_TRUE(layer->IsFinished()) << item.loopMode;
    EXPECT_EQ(item.reversed, layer->IsReversed()) << item.loopMode;
    // The values were applied before the wrap: the curve sent the pose at the end (base -1, the
    // default; the loop's reset then sends the default itself, with base 0).
    ASSERT_GE(target.received.size(), 2u);
    EXPECT_NEAR(30.0, target.received[1].value, 1e-4) << item.loopMode;
    EXPECT_DOUBLE_EQ(-1.0, target.received[1].base);
    EXPECT_EQ(item.loopMode == 1 ? 3u : 2u, target.received.size()) << item.loopMode;
    if (layer->IsReversed())
    {
      layer->ToggleReverse();
    }
  }
}

TEST_F(GRPAnimationLayerTest, PlayOnceHoldsTheEndAndTheStackReportsFinished)
{
  stack->SetLoopMode(0);
  for (int frame = 0; frame < 40; frame++)
  {
    stack->Update(SECOND / 30);
  }
  EXPECT_EQ(SECOND, layer->GetCurrentTime());
  EXPECT_TRUE(layer->IsFinished());
  EXPECT_TRUE(stack->IsFinished());
  stack->Update(SECOND / 30);
  EXPECT_TRUE(layer->IsFinished());
  EXPECT_NEAR(30.0, target.Last(1), 1e-4);
}

TEST_F(GRPAnimationLayerTest, PingPongTurnsAtBothEndsWithoutReflectingAtTheBegin)
{
  layer->SetLoopMode(2);
  layer->SetCurrentTime(SECOND - 10);
  layer->Update(30);
  EXPECT_EQ(SECOND - 20, layer->GetCurrentTime());
  ASSERT_TRUE(layer->IsReversed());
  layer->Update(80);
  EXPECT_EQ(SECOND - 100, layer->GetCurrentTime());
  layer->SetCurrentTime(100);
  // A step larger than the time puts it at 0; at the begin it turns forward from there.
  layer->Update(500);
  EXPECT_EQ(0, layer->GetCurrentTime());
  EXPECT_FALSE(layer->IsReversed());
  EXPECT_FALSE(layer->IsFinished());
  layer->Update(40);
  EXPECT_EQ(40, layer->GetCurrentTime());
}

TEST_F(GRPAnimationLayerTest, BackwardLoopGoesOnFromTheEnd)
{
  layer->SetMaxTime(SECOND);
  layer->ToggleReverse();
  layer->SetCurrentTime(1000);
  layer->Update(1000);
  // Landing exactly on the begin: the layer goes on from the end of the range.
  EXPECT_EQ(SECOND, layer->GetCurrentTime());
  EXPECT_TRUE(layer->IsReversed());
  // Steps pass through single precision (4096 ticks apart at this size).
  layer->Update(SECOND / 2);
  EXPECT_NEAR(static_cast<double>(SECOND / 2), static_cast<double>(layer->GetCurrentTime()), 4096.0);
  EXPECT_NEAR(15.0, target.Last(1), 1e-4);
}

TEST_F(GRPAnimationLayerTest, SetFrameClampsAndAppliesEvenWhenInactive)
{
  layer->SetActive(false);
  layer->SetFrame(15);
  EXPECT_EQ(SECOND / 2, layer->GetCurrentTime());
  EXPECT_EQ(SECOND / 2, layer->GetPreviousTime());
  EXPECT_EQ(15, layer->GetFrame());
  EXPECT_NEAR(15.0, target.Last(1), 1e-4);
  EXPECT_FALSE(layer->IsActive());

  // An inactive layer ignores its updates.
  layer->Update(SECOND / 10);
  EXPECT_EQ(SECOND / 2, layer->GetCurrentTime());

  // Played once, the layer stays on the last frame; a looping layer would wrap there to the begin.
  layer->SetLoopMode(0);
  layer->SetFrame(1000);
  EXPECT_EQ(30, layer->GetFrame());
  EXPECT_NEAR(30.0, target.Last(1), 1e-4);

  stack->SetMaxTime(0);
  layer->SetFrame(12);
  EXPECT_EQ(0, layer->GetCurrentTime());
}

TEST_F(GRPAnimationLayerTest, ResetPushesDefaultsAndStartsNoEarlierThanTheTimeOffset)
{
  stack->SetTimeOffset(SECOND / 3);
  layer->SetCurrentTime(SECOND / 2);
  layer->SetFinished(true);
  layer->SetState(4);
  target.received.clear();
  layer->Reset();
  EXPECT_EQ(SECOND / 3, layer->GetCurrentTime());
  EXPECT_FALSE(layer->IsFinished());
  EXPECT_EQ(2, layer->GetState());
  ASSERT_EQ(1u, target.received.size());
  EXPECT_DOUBLE_EQ(-1.0, target.received[0].value);

  layer->ResetToEnd();
  EXPECT_EQ(SECOND, layer->GetCurrentTime());
}

TEST_F(GRPAnimationLayerTest, StoppedLayerReappliesWithoutMoving)
{
  layer->SetCurrentTime(SECOND / 3);
  layer->Stop();
  EXPECT_EQ(5, layer->GetState());
  target.received.clear();
  layer->Update(SECOND / 10);
  EXPECT_EQ(SECOND / 3, layer->GetCurrentTime());
  EXPECT_NEAR(10.0, target.Last(1), 1e-4);
  layer->Play();
  layer->Update(1 << 20);
  EXPECT_EQ(SECOND / 3 + (1 << 20), layer->GetCurrentTime());
}

TEST_F(GRPAnimationLayerTest, MaterialColourAndFactorFollowTheirChannels)
{
  // A "DiffuseColor" node on "d|R", "d|G", "d|B" and a "DiffuseFactor" node on "d|DiffuseFactor",
  // driving a material.
  GRPMATERIAL material(XT("Skin"));
  GRPANIMATIONNODE* colour = new GRPANIMATIONNODE;
  layer->AddNode(colour);
  colour->SetType(GRPMATERIAL_ANIMATION_DIFFUSECOLOR);
  colour->SetTarget(&material);
  colour->AddCurve(GRPANIMATIONCHANNEL_RED, MakeLinearCurve({{0, 0.0}, {SECOND, 1.0}}));
  colour->AddCurve(GRPANIMATIONCHANNEL_GREEN, MakeLinearCurve({{0, 1.0}, {SECOND, 0.0}}));
  colour->GetDefaultValues()->Add(GRPANIMATIONCHANNEL_BLUE, 0.25f);
  GRPANIMATIONNODE* factor = new GRPANIMATIONNODE;
  layer->AddNode(factor);
  factor->SetType(GRPMATERIAL_ANIMATION_DIFFUSEFACTOR);
  factor->SetTarget(&material);
  factor->AddCurve(GRPANIMATIONCHANNEL_DIFFUSEFACTOR, MakeLinearCurve({{0, 0.0}, {SECOND, 0.5}}));

  layer->SetFrame(6);
  const GRPCOLOR& diffuse = material.GetAttributes().GetDiffuse();
  EXPECT_NEAR(0.2f, diffuse.GetRed(), 1e-5);
  EXPECT_NEAR(0.8f, diffuse.GetGreen(), 1e-5);
  EXPECT_FLOAT_EQ(0.25f, diffuse.GetBlue());
  EXPECT_NEAR(0.1f, material.GetAttributes().GetDiffuseFactor(), 1e-5);
}
