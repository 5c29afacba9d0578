// Fighters built in code as a character description would build them: the state ids the fighter
// controllers use, an attack stack under each attack's id with one hit milestone where the blow lands,
// and every other stack above 22. The states accept what the controllers request of them.
#pragma once

#include "../animation/LogicTestSupport.h"
#include "CharacterController.h"

#include <cstdint>
#include <initializer_list>

namespace fightertest
{
constexpr uint32_t IDLE = 1;

// Stack ids of the states that are no attack (attacks play the stacks of their own ids).
enum : uint32_t
{
  STACK_IDLE = 23,
  STACK_WALKTOWARDS,
  STACK_WALKAWAY,
  STACK_DASHTOWARDS,
  STACK_DASHAWAY,
  STACK_HIT1,
  STACK_HIT2,
  STACK_HIT3,
  STACK_HIT4,
  STACK_KNOCKOUT1,
  STACK_KNOCKOUT2,
  STACK_KNOCKOUT3,
  STACK_VICTORY,
};

// Frames of the takes; an attack's blow lands on its frames 4 to 7.
constexpr int32_t ATTACKFRAMES = 12;
constexpr float HITSTART = 4.0f;
constexpr float HITEND = 7.0f;
constexpr int32_t REACTIONFRAMES = 8;

constexpr uint32_t ATTACKS[] = {FIGHTERSTATE_ATTACK1, FIGHTERSTATE_ATTACK2, FIGHTERSTATE_ATTACK3,
                                FIGHTERSTATE_ATTACK4};

// What every state that can be hit must accept.
inline void AcceptBlows(AI::STATE* state)
{
  for (uint32_t id :
       {FIGHTERSTATE_HIT1, FIGHTERSTATE_HIT2, FIGHTERSTATE_HIT3, FIGHTERSTATE_HIT4, FIGHTERSTATE_KNOCKOUT1,
        FIGHTERSTATE_KNOCKOUT2, FIGHTERSTATE_KNOCKOUT3, FIGHTERSTATE_VICTORY})
    state->GetAcceptList()->Add(id);
}

// A state that loops its take until something else is requested, and may then go to the states listed
// and be hit.
inline void AddLoopingState(logictest::CHARACTER& fighter, uint32_t id, uint32_t stack, int32_t frames,
                            std::initializer_list<uint32_t> accepts)
{
  logictest::AddStack(fighter, stack, frames);
  AcceptBlows(logictest::AddState(fighter, id, stack, 0, AI::ACCEPTANCE_ALWAYS, accepts));
}

// A state that plays its take once and may be hit meanwhile.
inline void AddOnceState(logictest::CHARACTER& fighter, uint32_t id, uint32_t stack, int32_t frames)
{
  logictest::AddStack(fighter, stack, frames);
  AcceptBlows(logictest::AddState(fighter, id, stack, 1, AI::ACCEPTANCE_ALWAYS, {}));
}

// A state that holds at the end of its take and accepts nothing more.
inline void AddFinalState(logictest::CHARACTER& fighter, uint32_t id, uint32_t stack)
{
  logictest::AddStack(fighter, stack, 10);
  logictest::AddState(fighter, id, stack, 1, AI::ACCEPTANCE_NEVER, {}, AI::ANIMATIONEND_PAUSE);
}

// A fighter (the caller owns the object) standing in its default state with its control playing, as
// the reader leaves a character it has built.
inline logictest::CHARACTER MakeFighter(const XCHAR* name)
{
  logictest::CHARACTER fighter = logictest::MakeCharacter(name, IDLE);
  const std::initializer_list<uint32_t> moves = {
      FIGHTERSTATE_WALKTOWARDS, FIGHTERSTATE_WALKAWAY, FIGHTERSTATE_DASHTOWARDS, FIGHTERSTATE_DASHAWAY,
      FIGHTERSTATE_ATTACK1,     FIGHTERSTATE_ATTACK2,  FIGHTERSTATE_ATTACK3,     FIGHTERSTATE_ATTACK4};
  AddLoopingState(fighter, IDLE, STACK_IDLE, 30, moves);
  // Walks must accept the default state, or releasing their key would never end them.
  AddLoopingState(fighter, FIGHTERSTATE_WALKTOWARDS, STACK_WALKTOWARDS, 20,
                  {IDLE, FIGHTERSTATE_WALKAWAY, FIGHTERSTATE_DASHTOWARDS, FIGHTERSTATE_DASHAWAY,
                   FIGHTERSTATE_ATTACK1, FIGHTERSTATE_ATTACK2, FIGHTERSTATE_ATTACK3, FIGHTERSTATE_ATTACK4});
  AddLoopingState(fighter, FIGHTERSTATE_WALKAWAY, STACK_WALKAWAY, 20,
                  {IDLE, FIGHTERSTATE_WALKTOWARDS, FIGHTERSTATE_DASHTOWARDS, FIGHTERSTATE_DASHAWAY,
                   FIGHTERSTATE_ATTACK1, FIGHTERSTATE_ATTACK2, FIGHTERSTATE_ATTACK3, FIGHTERSTATE_ATTACK4});
  AddOnceState(fighter, FIGHTERSTATE_DASHTOWARDS, STACK_DASHTOWARDS, 8);
  AddOnceState(fighter, FIGHTERSTATE_DASHAWAY, STACK_DASHAWAY, 8);
  for (uint32_t attack : ATTACKS)
  {
    AddOnceState(fighter, attack, attack, ATTACKFRAMES);
    logictest::AddHitMilestone(fighter.object->GetAnimationControl()->GetStack(attack), HITSTART, HITEND);
  }
  AddOnceState(fighter, FIGHTERSTATE_HIT1, STACK_HIT1, REACTIONFRAMES);
  AddOnceState(fighter, FIGHTERSTATE_HIT2, STACK_HIT2, REACTIONFRAMES);
  AddOnceState(fighter, FIGHTERSTATE_HIT3, STACK_HIT3, REACTIONFRAMES);
  AddOnceState(fighter, FIGHTERSTATE_HIT4, STACK_HIT4, REACTIONFRAMES);
  AddFinalState(fighter, FIGHTERSTATE_KNOCKOUT1, STACK_KNOCKOUT1);
  AddFinalState(fighter, FIGHTERSTATE_KNOCKOUT2, STACK_KNOCKOUT2);
  AddFinalState(fighter, FIGHTERSTATE_KNOCKOUT3, STACK_KNOCKOUT3);
  AddFinalState(fighter, FIGHTERSTATE_VICTORY, STACK_VICTORY);
  fighter.controller->RequestDefaultState();
  fighter.object->GetAnimationControl()->Play();
  return fighter;
}
} // namespace fightertest
