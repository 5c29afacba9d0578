/*
 * Checks what a node sends to its targets: first the default of each channel, then the value of
 * each enabled curve with that channel's default as base. The fixture supplies a linked control,
 * stack, layer and node, plus a target that records what it receives. Calling node->Update
 * directly sends the value a curve already holds, while layer->Update moves the time and evaluates
 * the curves first. Tests that count records clear the list or start from an empty one, because
 * each update sends the defaults again.
 */
#include "GRPAnimationNode.h"
#include "AnimationTestSupport.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationStack.h"

#include <gtest/gtest.h>

using namespace animationtest;

namespace
{
// A translation node on a layer of a stack of a control, with defaults on the x, y and z channels.
class GRPAnimationNodeTest : public CHAINTEST
{
protected:
  // Three different defaults let a record be traced to its channel, and each is exact in single
  // precision, so the tests can compare them exactly.
  void SetUp() override
  {
    Link(0);
    stack->SetMaxTime(2 * SECOND);
    node->GetDefaultValues()->Add(GRPANIMATIONCHANNEL_X, 1.5f);
    node->GetDefaultValues()->Add(GRPANIMATIONCHANNEL_Y, 2.5f);
    node->GetDefaultValues()->Add(GRPANIMATIONCHANNEL_Z, 3.5f);
  }
};
} // namespace

TEST_F(GRPAnimationNodeTest, SendsDefaultsThenCurveValuesWithTheirChannelDefaultAsBase)
{
  EXPECT_EQ(0, node->GetTargetName()->Compare(XT("NoTargetName")));
  GRPANIMATIONCURVE* curve = MakeLinearCurve({{0, 0.0}, {SECOND, 10.0}});
  ASSERT_TRUE(node->AddCurve(GRPANIMATIONCHANNEL_Y, curve));

  // Without a target nothing is sent, defaults included.
  ASSERT_TRUE(curve->Update(SECOND / 2));
  // The node does not evaluate the curve here: the curve keeps the 5 from its own update at half a
  // second.
  node->Update(0);
  EXPECT_TRUE(target.received.empty());

  node->SetTarget(&target);
  // The offset is added to the curve value only: 5 + 0.25 = 5.25, while the y default still goes
  // out as 2.5 with base 0.
  node->GetOffsets()->Add(GRPANIMATIONCHANNEL_Y, 0.25f);
  node->Update(0);
  ASSERT_EQ(4u, target.received.size());
  const RECEIVED expected[] = {{GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_X, 1.5, 0.0},
                               {GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_Y, 2.5, 0.0},
                               {GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_Z, 3.5, 0.0},
                               {GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_Y, 5.25, 2.5}};
  for (size_t index = 0; index < 4; index++)
  {
    EXPECT_EQ(expected[index].type, target.received[index].type) << index;
    EXPECT_EQ(expected[index].channel, target.received[index].channel) << index;
    EXPECT_DOUBLE_EQ(expected[index].value, target.received[index].value) << index;
    EXPECT_DOUBLE_EQ(expected[index].base, target.received[index].base) << index;
  }
}

TEST_F(GRPAnimationNodeTest, RefusedChannelDisablesOnlyItsCurve)
{
  GRPANIMATIONCURVE* x = MakeLinearCurve({{0, 0.0}, {SECOND, 10.0}});
  GRPANIMATIONCURVE* y = MakeLinearCurve({{0, 0.0}, {SECOND, 20.0}});
  node->AddCurve(GRPANIMATIONCHANNEL_X, x);
  node->AddCurve(GRPANIMATIONCHANNEL_Y, y);
  node->SetTarget(&target);
  target.refusedChannels = {GRPANIMATIONCHANNEL_Y};

  layer->Update(SECOND / 4);
  EXPECT_FALSE(y->IsEnabled());
  EXPECT_TRUE(x->IsEnabled());
  // Drops the records of the first update, in which the refusal happened. The next one brings the
  // layer to half a second, where x is 5.
  target.received.clear();
  layer->Update(SECOND / 4);
  // Three defaults and the x curve; the y curve is no longer sent.
  ASSERT_EQ(4u, target.received.size());
  EXPECT_EQ(GRPANIMATIONCHANNEL_X, target.received[3].channel);
  EXPECT_NEAR(5.0, target.received[3].value, 1e-5);
}

TEST_F(GRPAnimationNodeTest, SecondCurveOnAChannelGoesToTheLayerOnly)
{
  GRPANIMATIONCURVE* first = MakeLinearCurve({{0, 0.0}, {SECOND, 1.0}});
  GRPANIMATIONCURVE* second = MakeLinearCurve({{0, 0.0}, {2 * SECOND, 1.0}});
  EXPECT_TRUE(node->AddCurve(GRPANIMATIONCHANNEL_X, first));
  // False means only that the channel already had a curve. The layer still takes the second one,
  // and its two-second length becomes the layer's maximum time.
  EXPECT_FALSE(node->AddCurve(GRPANIMATIONCHANNEL_X, second));
  EXPECT_EQ(first, node->GetCurves()->Get(GRPANIMATIONCHANNEL_X));
  EXPECT_EQ(1u, node->GetCurves()->GetSize());
  EXPECT_EQ(2u, layer->GetCurves()->GetSize());
  EXPECT_EQ(2 * SECOND, layer->GetMaxTime());
}

TEST_F(GRPAnimationNodeTest, FurtherTargetsReceiveTheSameValuesAndJoinTheControl)
{
  GRPANIMATIONCURVE* curve = MakeLinearCurve({{0, 0.0}, {SECOND, 10.0}});
  curve->SetName(XT("d|X"));
  node->AddCurve(GRPANIMATIONCHANNEL_X, curve);
  node->SetTarget(&target);
  RECORDINGANIMABLE extra;
  EXPECT_FALSE(node->AddTarget(XT("d|X"), nullptr));
  // The name has to match one of the node's curves: "d|Y" finds none, while "X" finds the curve
  // named "d|X".
  EXPECT_FALSE(node->AddTarget(XT("d|Y"), &extra));
  EXPECT_TRUE(node->AddTarget(XT("X"), &extra));

  layer->Update(SECOND / 2);
  // One record only: a further target gets the curve value with its base, but not the three
  // defaults.
  ASSERT_EQ(1u, extra.received.size());
  EXPECT_EQ(GRPANIMATIONCHANNEL_X, extra.received[0].channel);
  EXPECT_NEAR(5.0, extra.received[0].value, 1e-5);
  EXPECT_DOUBLE_EQ(1.5, extra.received[0].base);
  EXPECT_NEAR(5.0, target.Last(1), 1e-5);

  // The control knows the extra target: removing it (a plain animable, class tag 9) drops its entry
  // and leaves the node's own target alone.
  EXPECT_TRUE(control.RemoveTarget(&extra));
  EXPECT_EQ(&target, node->GetTarget());
  // Removing it again also returns true, so the result does not tell whether the target was still
  // registered.
  EXPECT_TRUE(control.RemoveTarget(&extra));
}
