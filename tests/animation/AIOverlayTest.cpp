// Overlays of a logic controller: stacks played over the current state through their statuses, only
// while the current step plays one of their required stacks, passing statuses on to linked overlays.
#include "AIOverlay.h"
#include "LogicTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace logictest;

namespace
{
constexpr uint32_t IDLE = 1;
constexpr uint32_t IDLESTACK = 101;

// Fixture with one idle state on stack 101 and three spare stacks, 201 to 203, for overlays. No
// overlay exists after SetUp; each test adds its own, requests IDLE and then steps frames, because
// an overlay's stack starts only while a state is current.
class AIOverlayTest : public LOGICTEST
{
protected:
  void SetUp() override
  {
    LOGICTEST::SetUp();
    AddStack(character, IDLESTACK, 30);
    AddState(character, IDLE, IDLESTACK, 0, AI::ACCEPTANCE_ALWAYS, {});
    // Id 999, used by some tests, is deliberately not among these, so it stands for a stack that
    // does not exist.
    for (uint32_t id : {201u, 202u, 203u})
      AddStack(character, id, 6);
    Play();
  }

  // An overlay of the stack with the status, the stacks it requires and its links.
  AI::OVERLAY* MakeOverlay(uint32_t stack, int32_t status, std::initializer_list<uint32_t> required = {},
                           std::initializer_list<std::pair<uint32_t, uint32_t>> links = {})
  {
    // The stack id doubles as the overlay's id in the controller, so a link names its target by
    // stack number and each stack can carry one overlay per test.
    AI::OVERLAY* overlay = new AI::OVERLAY();
    overlay->SetAnimationID(stack);
    overlay->SetStatus(status);
    for (uint32_t id : required)
      overlay->GetValidStates()->Add(id);
    // Each link pairs a target overlay's id with the status to give it.
    for (const auto& link : links)
      overlay->GetLinkedOverlays()->Add(link.first, link.second);
    // On success the overlay is left to the controller, so tests do not delete it. EXPECT is used
    // because ASSERT cannot return from a function that yields a value.
    EXPECT_TRUE(controller->AddOverlay(stack, overlay));
    return overlay;
  }
  GRPANIMATIONSTACK* Stack(uint32_t id) { return Control()->GetStack(id); }
};

TEST_F(AIOverlayTest, AStartedOverlayPlaysItsStackToTheEnd)
{
  AI::OVERLAY* overlay = MakeOverlay(201, AI::OVERLAYSTATUS_STARTED);
  ASSERT_TRUE(controller->RequestState(IDLE));
  Frame();
  EXPECT_EQ(AI::OVERLAYSTATUS_PLAYING, overlay->GetStatus());
  EXPECT_TRUE(Stack(201)->IsActive());
  // Told twice: by the start and by the update that made it play.
  EXPECT_EQ(2, recorder.Count(GRPMSG_STARTED, overlay));

  int frames = 0;
  // The cap of 100 frames makes an overlay that never ends fail the next check instead of hanging
  // the test.
  while (overlay->GetStatus() == AI::OVERLAYSTATUS_PLAYING && frames++ < 100)
    Frame();
  EXPECT_EQ(AI::OVERLAYSTATUS_FINISHED, overlay->GetStatus());
  EXPECT_EQ(1, recorder.Count(GRPMSG_FINISHED, overlay));
  // Finished lasts a single frame; the next update turns it inactive and releases the stack.
  Frame();
  EXPECT_EQ(AI::OVERLAYSTATUS_INACTIVE, overlay->GetStatus());
  EXPECT_FALSE(Stack(201)->IsActive());
}

TEST_F(AIOverlayTest, RequiredStacksDecideWhetherAnOverlayActs)
{
  AI::OVERLAY* elsewhere = MakeOverlay(201, AI::OVERLAYSTATUS_STARTED, {999});
  AI::OVERLAY* here = MakeOverlay(202, AI::OVERLAYSTATUS_STARTED, {IDLESTACK});
  ASSERT_TRUE(controller->RequestState(IDLE));
  Frame();
  // Not allowed: it reads playing, but its stack never started.
  EXPECT_EQ(AI::OVERLAYSTATUS_PLAYING, elsewhere->GetStatus());
  EXPECT_FALSE(Stack(201)->IsActive());
  // One message instead of the two a really started overlay gets, as its stack did not start.
  EXPECT_EQ(1, recorder.Count(GRPMSG_STARTED, elsewhere));
  EXPECT_EQ(AI::OVERLAYSTATUS_PLAYING, here->GetStatus());
  EXPECT_TRUE(Stack(202)->IsActive());
}

TEST_F(AIOverlayTest, ARepeatingOverlayRestartsAndNeverFinishes)
{
  Stack(202)->SetLoopMode(GRPANIMATIONLAYER_LOOP);
  AI::OVERLAY* overlay = MakeOverlay(202, AI::OVERLAYSTATUS_STARTED);
  ASSERT_TRUE(controller->RequestState(IDLE));
  for (int frame = 0; frame < 40; frame++)
  {
    Frame();
    ASSERT_EQ(AI::OVERLAYSTATUS_PLAYING, overlay->GetStatus()) << frame;
  }
  // A lower bound, so the test does not depend on the exact frame of each restart.
  EXPECT_GE(recorder.Count(GRPMSG_RESTARTED, overlay), 4);
  EXPECT_EQ(0, recorder.Count(GRPMSG_FINISHED, overlay));
}

TEST_F(AIOverlayTest, AFinishedOverlayAppliesItsLinksOnce)
{
  // The link names 203 before that overlay is added; it is looked up by id when applied, not when
  // set.
  AI::OVERLAY* first = MakeOverlay(201, AI::OVERLAYSTATUS_STARTED, {}, {{203, AI::OVERLAYSTATUS_INACTIVE}});
  AI::OVERLAY* linked = MakeOverlay(203, AI::OVERLAYSTATUS_STOPPED);
  ASSERT_TRUE(controller->RequestState(IDLE));
  Frame();
  // The start applied the link.
  EXPECT_EQ(AI::OVERLAYSTATUS_INACTIVE, linked->GetStatus());

  // Reset by hand so that another application of the link would show as a change to inactive.
  linked->SetStatus(AI::OVERLAYSTATUS_STOPPED);
  for (int frame = 0; frame < 100 && first->GetStatus() != AI::OVERLAYSTATUS_FINISHED; frame++)
  {
    Frame();
    // Checked even after the frame in which the first overlay finishes, which shows the link waits
    // for the frame after that.
    ASSERT_EQ(AI::OVERLAYSTATUS_STOPPED, linked->GetStatus());
  }
  ASSERT_EQ(AI::OVERLAYSTATUS_FINISHED, first->GetStatus());
  Frame();
  // On its way from finished to inactive.
  EXPECT_EQ(AI::OVERLAYSTATUS_INACTIVE, first->GetStatus());
  EXPECT_EQ(AI::OVERLAYSTATUS_INACTIVE, linked->GetStatus());

  // Inactive, it applies them no more.
  linked->SetStatus(AI::OVERLAYSTATUS_STOPPED);
  for (int frame = 0; frame < 5; frame++)
    Frame();
  EXPECT_EQ(AI::OVERLAYSTATUS_STOPPED, linked->GetStatus());
}

TEST_F(AIOverlayTest, LinksStartHoldOrDeactivateAndIgnoreOtherStatuses)
{
  // The status a link gives, and the linked overlay's status after one frame.
  const std::pair<uint32_t, int32_t> cases[] = {
      {AI::OVERLAYSTATUS_STARTED, AI::OVERLAYSTATUS_PLAYING},
      {AI::OVERLAYSTATUS_PLAYING, AI::OVERLAYSTATUS_NONE},
      {AI::OVERLAYSTATUS_STOPPED, AI::OVERLAYSTATUS_STOPPED},
      {AI::OVERLAYSTATUS_FINISHED, AI::OVERLAYSTATUS_NONE},
      {AI::OVERLAYSTATUS_PAUSED, AI::OVERLAYSTATUS_NONE},
      {AI::OVERLAYSTATUS_INACTIVE, AI::OVERLAYSTATUS_INACTIVE},
  };
  for (const auto& [link, expected] : cases)
  {
    SCOPED_TRACE(link);
    // Rebuilds the fixture by hand so no case sees the overlays of the one before. Calls stay
    // balanced: the first pass tears down the framework's own SetUp, and the framework tears down
    // the last one.
    TearDown();
    SetUp();
    MakeOverlay(201, AI::OVERLAYSTATUS_STARTED, {}, {{203, link}});
    // Starting from NONE makes an ignored link visible: PLAYING leaves NONE, while STARTED goes
    // through to PLAYING within the same frame.
    AI::OVERLAY* linked = MakeOverlay(203, AI::OVERLAYSTATUS_NONE);
    ASSERT_TRUE(controller->RequestState(IDLE));
    Frame();
    EXPECT_EQ(expected, linked->GetStatus());
  }
}

TEST_F(AIOverlayTest, HoldLinksThatFormACycleEnd)
{
  // Each overlay holds the other, so following the links without a stop would never return from
  // Frame.
  AI::OVERLAY* first = MakeOverlay(201, AI::OVERLAYSTATUS_STOPPED, {}, {{202, AI::OVERLAYSTATUS_STOPPED}});
  AI::OVERLAY* second = MakeOverlay(202, AI::OVERLAYSTATUS_STOPPED, {}, {{201, AI::OVERLAYSTATUS_STOPPED}});
  ASSERT_TRUE(controller->RequestState(IDLE));
  Frame();
  Frame();
  EXPECT_EQ(AI::OVERLAYSTATUS_STOPPED, first->GetStatus());
  EXPECT_EQ(AI::OVERLAYSTATUS_STOPPED, second->GetStatus());
  // Held: active, but their layers paused.
  EXPECT_TRUE(Stack(201)->IsActive());
  EXPECT_FALSE(Stack(201)->GetLayer(0)->IsActive());
  EXPECT_FALSE(Stack(202)->GetLayer(0)->IsActive());
}

TEST_F(AIOverlayTest, OverlaysLeftAlone)
{
  // With no stack to play, the overlay stays at STARTED, unlike one whose required stacks are
  // missing, which moves on to PLAYING.
  AI::OVERLAY* nostack = MakeOverlay(999, AI::OVERLAYSTATUS_STARTED);
  AI::OVERLAY* nostatus = MakeOverlay(201, AI::OVERLAYSTATUS_NONE);
  ASSERT_TRUE(controller->RequestState(IDLE));
  Frame();
  EXPECT_EQ(AI::OVERLAYSTATUS_STARTED, nostack->GetStatus());
  EXPECT_EQ(AI::OVERLAYSTATUS_NONE, nostatus->GetStatus());
  EXPECT_FALSE(Stack(201)->IsActive());
  EXPECT_EQ(0, recorder.Count(GRPMSG_STARTED, nostack));
  // A second overlay under a taken id stays its caller's.
  AI::OVERLAY duplicate;
  // The duplicate lives on the test's stack, so the controller must refuse it without keeping or
  // deleting it.
  EXPECT_FALSE(controller->AddOverlay(201, &duplicate));
  EXPECT_EQ(nostatus, controller->GetOverlays()->Get(201));
}

TEST_F(AIOverlayTest, WithoutACurrentStateAStartOnlyChangesTheStatus)
{
  AI::OVERLAY* overlay = MakeOverlay(201, AI::OVERLAYSTATUS_STARTED);
  // Called directly, with no state requested, so there is no current step to play over.
  EXPECT_TRUE(controller->UpdateOverlays());
  EXPECT_EQ(AI::OVERLAYSTATUS_PLAYING, overlay->GetStatus());
  EXPECT_FALSE(Stack(201)->IsActive());
  EXPECT_TRUE(controller->StartOverlay(nullptr, overlay));
  // Without a step, both calls report success but change nothing: the status stays PLAYING rather
  // than turning inactive.
  EXPECT_TRUE(controller->DeactivateOverlay(nullptr, overlay));
  EXPECT_EQ(AI::OVERLAYSTATUS_PLAYING, overlay->GetStatus());
}
} // namespace
