/*
 * Checks a state machine driven by numbered events, first its single states and then the machine
 * that holds them. A state is a fixed number of slots, each pairing an event with the next state,
 * and an unknown event leads back to the state itself. The machine looks up the object for its
 * current state and moves either directly with Step or in two stages, where SetEvent stores an
 * event and Update consumes it. Zero is special throughout: it marks a free slot, no pending
 * event, and the state reached when the current one has no object.
 */
#include "XFSMachine.h"
#include "XFSMachineState.h"

#include <gtest/gtest.h>

TEST(XFSMachineStateTest, LookupAndFreeSlots)
{
  XFSMACHINESTATE state(1, 3);
  EXPECT_EQ(state.GetID(), 1);
  EXPECT_TRUE(state.AddTransition(5, 2));
  EXPECT_TRUE(state.AddTransition(6, 3));
  EXPECT_EQ(state.GetNextState(6), 3);
  EXPECT_EQ(state.GetNextState(7), 1);
  // A pair leading to 0 leaves its slot free: the next pair takes it.
  EXPECT_TRUE(state.AddTransition(8, 0));
  EXPECT_EQ(state.GetNextState(8), 1);
  EXPECT_TRUE(state.AddTransition(9, 4));
  EXPECT_EQ(state.GetNextState(9), 4);
  // All three slots are now taken: events 5 and 6 use two, and event 9 took the one that the pair
  // leading to 0 had left free.
  EXPECT_FALSE(state.AddTransition(10, 5));
  // The first slot with the event wins.
  XFSMACHINESTATE repeated(2, 2);
  repeated.AddTransition(1, 7);
  repeated.AddTransition(1, 8);
  EXPECT_EQ(repeated.GetNextState(1), 7);
}

TEST(XFSMachineStateTest, ZeroCapacityHoldsOneSlot)
{
  // A capacity of 0 is raised to one slot, so the first pair fits and the second is refused.
  XFSMACHINESTATE state(4, 0);
  EXPECT_TRUE(state.AddTransition(1, 2));
  EXPECT_FALSE(state.AddTransition(2, 3));
  EXPECT_EQ(state.GetNextState(1), 2);
}

TEST(XFSMachineStateTest, RemoveTransitionClosesTheGap)
{
  XFSMACHINESTATE state(1, 4);
  state.AddTransition(5, 2);
  state.AddTransition(6, 3);
  state.AddTransition(7, 4);
  // The argument is the state a pair leads to, not its event: 2 removes the pair for event 5, and
  // the pairs behind it must still be found.
  EXPECT_TRUE(state.RemoveTransition(2));
  EXPECT_EQ(state.GetNextState(6), 3);
  EXPECT_EQ(state.GetNextState(7), 4);
  EXPECT_EQ(state.GetNextState(5), 1);
  EXPECT_FALSE(state.RemoveTransition(2));
  // Zero marks a free slot, so it is not accepted as a target to remove.
  EXPECT_FALSE(state.RemoveTransition(0));
  // Two slots were freed (the removed one and the last): two more pairs fit.
  EXPECT_TRUE(state.AddTransition(8, 5));
  EXPECT_TRUE(state.AddTransition(9, 6));
  EXPECT_FALSE(state.AddTransition(10, 7));
  EXPECT_TRUE(state.RemoveTransition(6));
  EXPECT_EQ(state.GetNextState(8), 5);
  EXPECT_EQ(state.GetNextState(9), 1);
}

TEST(XFSMachineTest, StepAndUpdate)
{
  XFSMACHINE machine(1);
  // After the identifier come pairs of event and next state, closed by -1: here event 5 leads to 2
  // and event 6 to 3.
  ASSERT_TRUE(machine.AddState(1, 5, 2, 6, 3, -1));
  EXPECT_EQ(machine.GetState(), 1);
  EXPECT_EQ(machine.Step(7), 1);
  EXPECT_TRUE(machine.SetEvent(7));
  // Update reports whether the state changed, not whether an event was handled. Event 7 has no
  // pair, so the result is false, yet the event is used up and reads 0 afterwards.
  EXPECT_FALSE(machine.Update());
  EXPECT_EQ(machine.GetEvent(), 0);

  machine.SetEvent(6);
  int32_t changedBy = 0;
  EXPECT_TRUE(machine.Update(changedBy));
  EXPECT_EQ(changedBy, 6);
  EXPECT_EQ(machine.GetState(), 3);
  EXPECT_EQ(machine.GetEvent(), 0);

  // State 3 has no object: stepping falls to 0.
  EXPECT_EQ(machine.Step(1), 0);
  EXPECT_EQ(machine.GetState(), 0);
  machine.SetState(1);
  EXPECT_EQ(machine.Step(5), 2);
}

TEST(XFSMachineTest, CountedStateLeadsEventToSameNumber)
{
  XFSMACHINE machine(7);
  // Without a pair list the second number is a slot count. Of the 4 slots, events 1 to 3 fill
  // three with pairs leading to states 1 to 3, while event 0 gets no pair and stays in state 7.
  ASSERT_TRUE(machine.AddState(7, 4));
  XFSMACHINESTATE* state = machine.GetStateByID(7);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->GetNextState(0), 7);
  for (int32_t event = 1; event < 4; event++)
  {
    EXPECT_EQ(state->GetNextState(event), event);
  }
  // The last slot stayed free.
  EXPECT_TRUE(state->AddTransition(9, 9));
  EXPECT_FALSE(state->AddTransition(10, 10));
}

TEST(XFSMachineTest, SameIdentifierTwiceKeepsTheFirst)
{
  XFSMACHINE machine(0);
  EXPECT_TRUE(machine.AddState(2, 5, 3, -1));
  EXPECT_FALSE(machine.AddState(2, 5, 4, -1));
  EXPECT_FALSE(machine.AddState(2, 3));
  // A refused object still belongs to the caller, which is why it is deleted here. An accepted one
  // is deleted by the machine, so deleting it here as well would free it twice.
  XFSMACHINESTATE* other = new XFSMACHINESTATE(2, 1);
  EXPECT_FALSE(machine.AddState(other));
  delete other;
  EXPECT_FALSE(machine.AddState(nullptr));
  EXPECT_EQ(machine.GetStateByID(2)->GetNextState(5), 3);
}

TEST(XFSMachineTest, PairListsMustBeComplete)
{
  XFSMACHINE machine(0);
  // Event 6 has no state before the closing -1. The next two calls have whole pairs but lack the
  // -1.
  EXPECT_FALSE(machine.AddState(1, 5, 2, 6, -1));
  EXPECT_FALSE(machine.AddState(1, 5, 2, 6, 3));
  EXPECT_FALSE(machine.AddState(1, 5, 2));
  // None of the refused calls may leave a partly filled state behind, so the identifier is still
  // free for the call below.
  EXPECT_EQ(machine.GetStateByID(1), nullptr);
  EXPECT_TRUE(machine.AddState(1, 5, 2, -1));
  EXPECT_TRUE(machine.AddState(3, 1, 4, 2, 5, 3, 6, -1));
  EXPECT_EQ(machine.GetStateByID(3)->GetNextState(3), 6);
}

TEST(XFSMachineTest, DeleteStates)
{
  XFSMACHINE machine(0);
  // Deleting from an empty machine reports false, as it does again after the states are gone.
  EXPECT_FALSE(machine.DeleteAllStates());
  EXPECT_EQ(machine.GetStateByID(0), nullptr);
  machine.AddState(1, 2);
  machine.AddState(2, 2);
  machine.AddState(3, 2);
  EXPECT_FALSE(machine.DeleteState(4));
  EXPECT_TRUE(machine.DeleteState(2));
  EXPECT_EQ(machine.GetStateByID(2), nullptr);
  EXPECT_NE(machine.GetStateByID(3), nullptr);
  EXPECT_TRUE(machine.DeleteAllStates());
  EXPECT_EQ(machine.GetStateByID(1), nullptr);
  EXPECT_FALSE(machine.DeleteAllStates());
  // The destructor deletes states left in the machine (checked by the leak sanitizer).
  machine.AddState(5, 1);
}
