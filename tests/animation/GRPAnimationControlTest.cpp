/*
 * Drives an animation control frame by frame on a clock that moves only when a test moves it, and
 * checks the times, states and values that come out. A frame is an Advance of the timer followed
 * by the control's Update, which turns the elapsed microseconds into ticks and passes them down
 * through stack, layer and node to the node's target. The recording target, or a real scene node,
 * then shows what arrived and in what order. Further tests cover lookup by id and name, frame
 * counts, computed ranges, traced output, and the unlinking of targets, also after parts have
 * moved between controls.
 */
#include "GRPAnimationControl.h"
#include "AnimationTestSupport.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPNode.h"

#include "../foundation/TraceCapture.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

using namespace animationtest;

namespace
{
// One elapsed time and the exact step it must produce at speed 1. The steps are not whole
// multiples of one another, because each is rounded on its own: 1,000,000 microseconds give
// 46186156032 ticks, 1968 fewer than SECOND.
struct TICKCASE
{
  uint64_t microseconds;
  int64_t ticks;
};

// Elapsed microseconds and their tick steps in single precision (float(us) * 46186.15625, rounded to
// single precision, truncated), computed with Python's struct module.
const TICKCASE tickCases[] = {
    {1, 46186},         {999, 46139972},     {16666, 769738496},  {16667, 769784640},
    {16668, 769830848}, {33333, 1539523200}, {50000, 2309307904}, {1000000, 46186156032LL},
};

// An animable whose class tag a test chooses (8 element, 18 node).
class TAGGEDANIMABLE : public RECORDINGANIMABLE
{
public:
  // RemoveTarget treats an animable tagged 18 differently from an untagged one, so the tag lets a
  // plain recorder stand in for a scene node.
  explicit TAGGEDANIMABLE(int32_t tag) { SetClassTag(tag); }
};

// The factory is declared before the control because members are initialised in order: the control
// has to be created while the manual factory is the global one, or Advance would cast a timer of
// another type. TearDown deletes the control before the members are destroyed, so the factory is
// still installed at that point.
class GRPAnimationControlTest : public ::testing::Test
{
protected:
  // A stack with one layer that never ends (play once over a long range), whose node sends the
  // channel's curve to the recorder.
  GRPANIMATIONSTACK* AddStack(uint32_t id, uint32_t channel)
  {
    GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK;
    GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER;
    GRPANIMATIONNODE* node = new GRPANIMATIONNODE;
    // The control takes the stack over and deletes it with itself. An id already in use is
    // refused, so a test needs a new id for each stack it adds to the same control.
    EXPECT_TRUE(control->AddStack(stack, id));
    stack->AddLayer(layer);
    layer->AddNode(node);
    node->SetTarget(&target);
    // The value rises from 0 to 1 over one second, so what the target receives is the share of the
    // second that has been played.
    node->AddCurve(channel, MakeLinearCurve({{0, 0.0}, {SECOND, 1.0}}));
    // Far beyond what a test plays: the longest run reaches about 2.08e14 ticks, while this end
    // lies near 4.6e18. Half the maximum also leaves room to add a step without overflow.
    stack->SetMaxTime(std::numeric_limits<int64_t>::max() / 2);
    stack->SetLoopMode(0);
    return stack;
  }

  // Only moves the clock. Nothing reaches the stacks until the control's next Update, and several
  // calls before an update that measures add up.
  void Advance(uint64_t microseconds) { static_cast<MANUALTIMER*>(control->GetTimer())->now += microseconds; }

  MANUALTIMERFACTORY factory;
  GRPANIMATIONCONTROL* control = new GRPANIMATIONCONTROL;
  RECORDINGANIMABLE target;

  void TearDown() override { delete control; }
};
} // namespace

TEST_F(GRPAnimationControlTest, StartsStoppedWithAResetTimer)
{
  // State 3 is stopped, as the next line confirms. The tests below also meet 2 after Play and 5
  // after GoToFrame.
  EXPECT_EQ(3, control->GetState());
  EXPECT_TRUE(control->IsStopped());
  EXPECT_FLOAT_EQ(1.0f, control->GetSpeed());
  EXPECT_EQ(GRPANIMATIONTIMEMODE_FRAMES30, control->GetTimeMode());
  EXPECT_EQ(2, control->GetTimeProtocol());
  ASSERT_NE(nullptr, control->GetTimer());
  EXPECT_EQ(0u, control->GetTimer()->GetMeasureMicroSeconds());
}

TEST_F(GRPAnimationControlTest, ElapsedMicrosecondsBecomeSinglePrecisionTicks)
{
  GRPANIMATIONSTACK* stack = AddStack(0, 1);
  control->Play();
  int64_t total = 0;
  // The stack is kept across the cases, so the expected time is the running sum of the truncated
  // steps, whereas the last elapsed time is that of the current case alone: each update starts the
  // measurement again.
  for (const TICKCASE& item : tickCases)
  {
    Advance(item.microseconds);
    control->Update();
    total += item.ticks;
    EXPECT_EQ(item.microseconds, control->GetLastElapsed());
    EXPECT_EQ(total, stack->GetCurrentTime()) << item.microseconds;
  }
}

TEST_F(GRPAnimationControlTest, SpeedScalesTheStepInSinglePrecision)
{
  struct CASE
  {
    // At 1.5 the exact product is 1154676960, but single precision values above 2^30 lie 128
    // apart, so the step becomes 1154676992. At 0.5 the product is exact.
    float speed;
    int64_t ticks;
  };
  // The 16,667 microsecond step of 769,784,640 ticks times the speed, in single precision (Python).
  const CASE cases[] = {{0.5f, 384892320}, {1.5f, 1154676992}, {0.1f, 76978464}, {0.0f, 0}};
  for (const CASE& item : cases)
  {
    GRPANIMATIONSTACK* stack = AddStack(1, 1);
    control->SetSpeed(item.speed);
    control->Play();
    Advance(16667);
    control->Update();
    EXPECT_EQ(item.ticks, stack->GetCurrentTime()) << item.speed;
    // The stack goes with its control, so the next case starts at time zero and id 1 is free
    // again. The control made last is left to TearDown.
    delete control;
    control = new GRPANIMATIONCONTROL;
  }
}

TEST_F(GRPAnimationControlTest, AnHourOfFramesAddsUpExactly)
{
  GRPANIMATIONSTACK* stack = AddStack(0, 1);
  GRPANIMATIONLAYER* layer = stack->GetLayer(0);
  control->Play();
  // 216,000 frames (an hour at 60 frames per second) of uneven lengths.
  const TICKCASE frames[] = {tickCases[2], tickCases[3], tickCases[4], tickCases[5]};
  int64_t expected = 0;
  // Steps are added as whole numbers, so rounding happens within a frame and never builds up in
  // the total. A total kept in floating point would drift away from the expected sum.
  for (int frame = 0; frame < 216000; frame++)
  {
    const TICKCASE& item = frames[frame % 4];
    Advance(item.microseconds);
    control->Update();
    expected += item.ticks;
  }
  // Checks the loop's own sum by a second route: 216,000 frames are 54,000 rounds of the four
  // lengths.
  EXPECT_EQ(54000LL * (769738496LL + 769784640LL + 769830848LL + 1539523200LL), expected);
  EXPECT_EQ(expected, stack->GetCurrentTime());
  EXPECT_EQ(expected, layer->GetCurrentTime());
}

TEST_F(GRPAnimationControlTest, NegativeSpeedMovesNothingAndKeepsMeasuring)
{
  GRPANIMATIONSTACK* stack = AddStack(0, 1);
  // A negative speed gives a negative step, which the control refuses with a trace instead of
  // running the stack backwards.
  control->SetSpeed(-1.0f);
  control->Play();
  tracecapture::StartCapture();
  Advance(1000);
  control->Update();
  Advance(1000);
  control->Update();
  // Ends the capture. The text collected so far can still be searched afterwards.
  XTRACE::SetSink(nullptr);
  EXPECT_TRUE(tracecapture::Traced("negative update"));
  EXPECT_EQ(0, stack->GetCurrentTime());
  // The timer was not reset by the refused updates.
  EXPECT_EQ(2000u, control->GetLastElapsed());
}

// An update with no stack leaves the measurement running: the 1,000 microseconds before the stack
// exists and the 999,000 after it arrive as one step of 1,000,000. Had the first update reset the
// timer, the stack would be short of that time.
TEST_F(GRPAnimationControlTest, WithoutStacksTheTimerRunsOn)
{
  control->Play();
  Advance(1000);
  control->Update();
  GRPANIMATIONSTACK* stack = AddStack(0, 1);
  Advance(999000);
  control->Update();
  EXPECT_EQ(46186156032LL, stack->GetCurrentTime());
}

TEST_F(GRPAnimationControlTest, StoppedOrHeldControlReappliesEveryStackWithAZeroStep)
{
  GRPANIMATIONSTACK* stack = AddStack(0, 1);
  control->Play();
  Advance(16667);
  control->Update();
  ASSERT_EQ(769784640, stack->GetCurrentTime());

  // Both states ignore the 16,667 microseconds that pass but still send the current value once, so
  // a target changed from elsewhere gets its animated value back.
  for (int32_t state : {3, 5})
  {
    control->SetState(state);
    target.received.clear();
    Advance(16667);
    control->Update();
    EXPECT_EQ(769784640, stack->GetCurrentTime()) << state;
    EXPECT_EQ(1u, target.received.size()) << state;
  }

  // A number that is no known state is accepted by SetState and is reported only when Update meets
  // it.
  control->SetState(9);
  tracecapture::StartCapture();
  control->Update();
  XTRACE::SetSink(nullptr);
  EXPECT_TRUE(tracecapture::Traced("Unknown animation state"));
}

// The two stacks drive different channels of one target, so the order of the received channels
// gives the order of the stacks: stack 5 sends X, stack 2 sends Y.
TEST_F(GRPAnimationControlTest, LastStackAddedIsUpdatedFirstByDefault)
{
  AddStack(5, 1);
  AddStack(2, 2);
  control->Play();
  Advance(1000);
  control->Update();
  ASSERT_EQ(2u, target.received.size());
  EXPECT_EQ(GRPANIMATIONCHANNEL_Y, target.received[0].channel);
  EXPECT_EQ(GRPANIMATIONCHANNEL_X, target.received[1].channel);

  control->SetReverseUpdateOrder(0);
  target.received.clear();
  // No time has passed since the last update, yet both stacks send their values again.
  control->Update();
  EXPECT_EQ(GRPANIMATIONCHANNEL_X, target.received[0].channel);
  EXPECT_EQ(GRPANIMATIONCHANNEL_Y, target.received[1].channel);
}

TEST_F(GRPAnimationControlTest, StacksById)
{
  GRPANIMATIONSTACK* first = AddStack(3, 1);
  GRPANIMATIONSTACK* second = new GRPANIMATIONSTACK;
  // The id is taken, so the control does not keep the stack, although the stack already points to
  // the control. The caller still owns it and has to delete it, as happens below.
  EXPECT_FALSE(control->AddStack(second, 3));
  EXPECT_EQ(control, second->GetControl());
  EXPECT_EQ(first, control->GetStack(3));
  delete second;
  EXPECT_FALSE(control->AddStack(nullptr, 4));
  EXPECT_EQ(nullptr, control->GetStack(4));
  EXPECT_EQ(nullptr, control->GetCurrentStack());

  first->SetName(XT("Walk"));
  EXPECT_EQ(first, control->SetStackActiveByName(XT("Walk"), false));
  EXPECT_FALSE(control->IsStackActive(3));
  // Switching a stack on or off reaches down to its layers.
  EXPECT_FALSE(first->GetLayer(0)->IsActive());
  EXPECT_EQ(nullptr, control->SetStackActiveByName(XT("Run"), true));
  EXPECT_EQ(first, control->SetStackActive(3, true));
  EXPECT_TRUE(first->GetLayer(0)->IsActive());
  EXPECT_EQ(nullptr, control->SetStackActive(9, true));
  control->DeactivateStacks();
  EXPECT_FALSE(control->IsStackActive(3));
  // An id without a stack counts as inactive rather than as an error.
  EXPECT_FALSE(control->IsStackActive(9));
}

TEST_F(GRPAnimationControlTest, FrameCounts)
{
  struct CASE
  {
    int32_t mode;
    double fps;
    int64_t frames;
  };
  // The frame count of a two-second stack 0 uses 25 fps for GRPANIMATIONTIMEMODE_FRAMES25 and 30 for
  // every other mode. The modes stand as numbers on purpose: this table pins the values of the
  // GRPANIMATIONTIMEMODE_* names, which files store.
  const CASE cases[] = {{1, 120, 60}, {2, 100, 60}, {3, 60, 60},      {4, 50, 60}, {5, 48, 60}, {6, 30, 60},
                        {10, 25, 50}, {11, 24, 60}, {13, 23.976, 60}, {7, 30, 60}, {0, 30, 60}};
  // Without a stack 0 there is nothing to measure, and the count is zero.
  EXPECT_EQ(0, control->GetNumberOfFrames());
  GRPANIMATIONSTACK* stack = AddStack(0, 1);
  // Two seconds at 30 frames give 60 and at 25 give 50. The 24 fps mode still counts 60, so
  // GetFrameSpeed and GetNumberOfFrames do not agree in every mode.
  stack->SetMaxTime(2 * SECOND);
  for (const CASE& item : cases)
  {
    control->SetTimeMode(item.mode);
    EXPECT_DOUBLE_EQ(item.fps, control->GetFrameSpeed()) << item.mode;
    EXPECT_EQ(item.frames, control->GetNumberOfFrames()) << item.mode;
  }
  control->SetTimeFraction(0.25f);
  // A quarter of two seconds is 23093079000 ticks. Single precision values of this size lie 2048
  // apart, and the nearest one is 23093078016.
  EXPECT_EQ(23093078016LL, control->GetCurrentTime());
}

TEST_F(GRPAnimationControlTest, PlayStopRewindHoldAndGoToFrame)
{
  GRPANIMATIONSTACK* stack = AddStack(0, 1);
  GRPANIMATIONLAYER* layer = stack->GetLayer(0);
  // Replaces the very long range from AddStack, so that frame numbers and the end of the stack
  // fall within one second.
  stack->SetMaxTime(SECOND);
  control->Play();
  Advance(1000000);
  control->Update();
  ASSERT_GT(layer->GetCurrentTime(), 0);

  control->Stop();
  EXPECT_EQ(3, control->GetState());
  EXPECT_EQ(3, layer->GetState());
  control->Rewind();
  EXPECT_EQ(0, layer->GetCurrentTime());

  // Frame 15 at 30 frames per second is half a second. The jump holds the control and its layer,
  // and sends the value at once: 0.5 arrives with no Update in between.
  control->GoToFrame(15);
  EXPECT_EQ(5, control->GetState());
  EXPECT_EQ(5, layer->GetState());
  EXPECT_EQ(SECOND / 2, layer->GetCurrentTime());
  EXPECT_NEAR(0.5, target.Last(1), 1e-5);
  // A held control lets time pass without moving, so the layer stays on the frame it was sent to.
  Advance(1000000);
  control->Update();
  EXPECT_EQ(SECOND / 2, layer->GetCurrentTime());

  control->Play();
  EXPECT_EQ(2, control->GetState());
  EXPECT_EQ(2, layer->GetState());
}

TEST_F(GRPAnimationControlTest, RemovingTargets)
{
  GRPANIMATIONSTACK* stack = AddStack(0, 1);
  GRPANIMATIONNODE* node = stack->GetLayer(0)->GetNodes()->Get(0);
  node->GetCurves()->Get(GRPANIMATIONCHANNEL_X)->SetName(XT("d|X"));

  // A scene node (tag 18) unlinks the animation node's target and keeps its entries.
  TAGGEDANIMABLE sceneNode(18);
  ASSERT_TRUE(node->AddTarget(XT("d|X"), &sceneNode));
  // The node's own target is still the recorder set by AddStack. Removing the further scene node
  // clears that target too, which is why it is set again before the next part.
  EXPECT_TRUE(control->RemoveTarget(&sceneNode));
  EXPECT_EQ(nullptr, node->GetTarget());

  // Any other animable loses every entry.
  node->SetTarget(&target);
  RECORDINGANIMABLE other;
  ASSERT_TRUE(node->AddTarget(XT("d|X"), &other));
  ASSERT_TRUE(node->AddTarget(XT("d|"), &other));
  // One call clears both entries made for this animable and leaves the node's own target alone,
  // unlike the scene node above.
  EXPECT_TRUE(control->RemoveTarget(&other));
  EXPECT_EQ(&target, node->GetTarget());
  EXPECT_TRUE(control->RemoveTarget(&target));
}

TEST_F(GRPAnimationControlTest, StackRangesFollowTheLastLayerWithCurves)
{
  GRPANIMATIONSTACK* stack = AddStack(0, 1);
  // Clears the long range from AddStack, so the end found below can only come from
  // ComputeStackRanges.
  stack->SetMaxTime(0);
  GRPANIMATIONLAYER* second = new GRPANIMATIONLAYER;
  stack->AddLayer(second);
  second->AddCurve(MakeLinearCurve({{0, 0.0}, {SECOND / 2, 1.0}}));
  second->AddCurve(MakeLinearCurve({{0, 0.0}, {SECOND / 3, 1.0}}));
  control->ComputeStackRanges();
  // The first layer's node plays a curve a full second long, yet the later layer decides. Within
  // that layer the longest curve counts, not the one added last: a half second, or 15 frames at 30
  // per second.
  EXPECT_EQ(SECOND / 2, stack->GetMaxTime());
  EXPECT_EQ(15, stack->GetStopTime());
}

TEST_F(GRPAnimationControlTest, PrintsTheStackTree)
{
  GRPANIMATIONSTACK* stack = AddStack(0, 1);
  stack->SetName(XT("Take"));
  GRPANIMATIONNODE* node = stack->GetLayer(0)->GetNodes()->Get(0);
  node->SetTargetName(XT("Hip"));
  tracecapture::StartCapture();
  control->PrintStacks();
  control->PrintTarget(XT("Hip"));
  XTRACE::SetSink(nullptr);
  EXPECT_TRUE(
      tracecapture::Traced("Showing Animation Output:\n\tStack[0]:Take\n\t\tLayer[0]\n\t\t\tNode[0] Hip"))
      << tracecapture::TracedText();
  // The last key of AddStack's curve: time SECOND, value 1.
  EXPECT_TRUE(tracecapture::Traced("\t\t\t [46186158000,1.000000]")) << tracecapture::TracedText();
}

TEST_F(GRPAnimationControlTest, AnimatedSceneNodeEndsEachFrameAtTheCurvesTransform)
{
  // Translation x from 0 to 10 and y from 5 to -5 over a second, z held at its default 2; rotation
  // about z from 0 to 90 degrees. Played once over two seconds.
  GRPNODE sceneNode;
  GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK;
  GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER;
  ASSERT_TRUE(control->AddStack(stack, 0));
  stack->AddLayer(layer);
  GRPANIMATIONNODE* translation = new GRPANIMATIONNODE;
  layer->AddNode(translation);
  translation->SetType(GRPNODE_ANIMATION_TRANSLATION);
  translation->SetTarget(&sceneNode);
  // Z has no curve on this node, so its value in each frame comes from the default values.
  translation->GetDefaultValues()->Add(GRPANIMATIONCHANNEL_Z, 2.0f);
  translation->AddCurve(GRPANIMATIONCHANNEL_X, MakeLinearCurve({{0, 0.0}, {SECOND, 10.0}}));
  translation->AddCurve(GRPANIMATIONCHANNEL_Y, MakeLinearCurve({{0, 5.0}, {SECOND, -5.0}}));
  GRPANIMATIONNODE* rotation = new GRPANIMATIONNODE;
  layer->AddNode(rotation);
  rotation->SetType(GRPNODE_ANIMATION_ROTATION);
  rotation->SetTarget(&sceneNode);
  rotation->AddCurve(GRPANIMATIONCHANNEL_Z, MakeLinearCurve({{0, 0.0}, {SECOND, 90.0}}));
  stack->SetMaxTime(2 * SECOND);
  stack->SetLoopMode(0);

  control->Play();
  int64_t ticks = 0;
  // Ninety steps come to 69280617600 ticks, about a second and a half. That passes the last keys
  // but stays inside the two-second stack, so the layer's time keeps equal to the sum of the
  // steps.
  for (int frame = 0; frame < 90; frame++)
  {
    Advance(16667);
    control->Update();
    // Runs after the control so that the local matrix read below is built from this frame's
    // position and rotation.
    sceneNode.Update();
    ticks += 769784640;
    ASSERT_EQ(ticks, layer->GetCurrentTime());

    // From the 60th step on, at 46187078400 ticks, the time is past the last key and the curves
    // hold their end values, so the share stays at 1.
    const double share = ticks < SECOND ? static_cast<double>(ticks) / static_cast<double>(SECOND) : 1.0;
    const float x = static_cast<float>(10.0 * share);
    const float y = static_cast<float>(5.0 - 10.0 * share);
    const float angle = static_cast<float>(90.0 * share);
    EXPECT_NEAR(x, sceneNode.GetPosition()->x, 1e-4) << frame;
    EXPECT_NEAR(y, sceneNode.GetPosition()->y, 1e-4) << frame;
    EXPECT_FLOAT_EQ(2.0f, sceneNode.GetPosition()->z) << frame;
    EXPECT_NEAR(angle, sceneNode.GetRotation()->z, 1e-3) << frame;

    // The translation is multiplied by the rotation, so the node turns about its own origin and is
    // then moved. The opposite order would swing the position around the scene's origin.
    const glm::mat4 expected = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 2.0f)),
                                           glm::radians(angle), glm::vec3(0, 0, 1));
    const float* local = sceneNode.GetLocalMatrix()->GetData();
    for (int index = 0; index < 16; index++)
    {
      EXPECT_NEAR(glm::value_ptr(expected)[index], local[index], 1e-4) << frame << " element " << index;
    }
  }
}

// A node's entries in the control's target map come from the stack that holds it: a stack given to
// another control, a layer given to a stack of another control, or a node to a layer of another
// control, takes its nodes' entries along. Set
// up in control A and updated there, the part is given to control B; then either A goes and B plays and
// unlinks the further target, or the part goes with B and A plays and unlinks it: neither control
// reaches a node that is not its own.
TEST_F(GRPAnimationControlTest, FurtherTargetEntriesFollowTheirNodeToAnotherControl)
{
  // One way of handing a part over. Each takes the part out of its old owner before the new one
  // gets it, since both would otherwise delete it.
  struct MOVE
  {
    const char* what;
    // Gives the stack's part to a stack of B.
    std::function<void(GRPANIMATIONCONTROL* a, GRPANIMATIONCONTROL* b, GRPANIMATIONSTACK* stack)> give;
  };
  const MOVE moves[] = {
      {"the stack given to another control",
       [](GRPANIMATIONCONTROL* a, GRPANIMATIONCONTROL* b, GRPANIMATIONSTACK* stack)
       {
         // Takes the entry with id 0 out of the map and leaves the stack itself alive for the
         // other control.
         a->GetStacks()->Delete(0);
         EXPECT_TRUE(b->AddStack(stack, 0));
       }},
      {"the layer given to a stack of another control",
       [](GRPANIMATIONCONTROL*, GRPANIMATIONCONTROL* b, GRPANIMATIONSTACK* stack)
       {
         GRPANIMATIONLAYER* layer = stack->GetLayer(0);
         stack->GetLayers()->Delete(layer);
         GRPANIMATIONSTACK* other = new GRPANIMATIONSTACK;
         // The new stack joins B before the layer joins the stack, so the layer arrives at a stack
         // that already has its control.
         EXPECT_TRUE(b->AddStack(other, 7));
         EXPECT_TRUE(other->AddLayer(layer));
       }},
      // The layer owns the curves its nodes play: the curve goes along.
      {"the node given to a layer of another control",
       [](GRPANIMATIONCONTROL*, GRPANIMATIONCONTROL* b, GRPANIMATIONSTACK* stack)
       {
         GRPANIMATIONLAYER* layer = stack->GetLayer(0);
         GRPANIMATIONNODE* node = layer->GetNodes()->Get(0);
         // Fetched while the node is still in place, because node and curve are taken out of two
         // separate lists of the layer and have to reach the new layer together.
         GRPANIMATIONCURVE* curve = node->GetCurves()->Get(GRPANIMATIONCHANNEL_X);
         layer->GetNodes()->Delete(node);
         layer->GetCurves()->Delete(curve);
         GRPANIMATIONSTACK* other = new GRPANIMATIONSTACK;
         GRPANIMATIONLAYER* otherlayer = new GRPANIMATIONLAYER;
         EXPECT_TRUE(b->AddStack(other, 7));
         EXPECT_TRUE(other->AddLayer(otherlayer));
         otherlayer->AddNode(node);
         otherlayer->AddCurve(curve);
       }},
  };
  for (const MOVE& move : moves)
    for (const bool oldfirst : {true, false})
    {
      SCOPED_TRACE(::testing::Message() << move.what << (oldfirst ? ", the old control going first"
                                                                  : ", the part going first"));
      GRPANIMATIONCONTROL* a = new GRPANIMATIONCONTROL;
      GRPANIMATIONCONTROL* b = new GRPANIMATIONCONTROL;
      // AddStack builds into the fixture's control, so A takes that place for the call. The second
      // swap puts the fixture's own control back for TearDown; without it that control would be
      // deleted twice.
      std::swap(a, control);
      GRPANIMATIONSTACK* stack = AddStack(0, GRPANIMATIONCHANNEL_X);
      std::swap(a, control);
      GRPANIMATIONNODE* node = stack->GetLayer(0)->GetNodes()->Get(0);
      node->GetCurves()->Get(GRPANIMATIONCHANNEL_X)->SetName(XT("d|X"));
      // A scene node (tag 18) as further target: unlinking it follows its entry to the node.
      TAGGEDANIMABLE further(18);
      ASSERT_TRUE(node->AddTarget(XT("d|X"), &further));
      a->Update();

      move.give(a, b, stack);
      if (oldfirst)
      {
        delete a;
        // Neither control is ever played. A stopped control still applies its stacks with a zero
        // step, which is enough to reach the node.
        b->Update();
        // A is gone, so B can find the node only if the entry moved along with it. The cleared
        // target shows that it did.
        EXPECT_TRUE(b->RemoveTarget(&further));
        EXPECT_EQ(node->GetTarget(), nullptr);
        delete b;
      }
      else
      {
        // The node dies with B, so only A's behaviour can be checked from here on.
        delete b;
        a->Update();
        // Returns true although the node is gone. An entry left behind in A would lead this call
        // to a deleted node.
        EXPECT_TRUE(a->RemoveTarget(&further));
        delete a;
      }
    }
}
