#include "CharacterController.h"

#include "AIAnimation.h"
#include "AIController.h"
#include "AILogic.h"
#include "AIState.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPElement.h"
#include "GRPMaterial.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPWatch.h"
#include "INPButton.h"
#include "INPDevice.h"
#include "INPManager.h"

#include <cmath>
#include <iterator>

namespace
{
constexpr float DEFAULTREACH = CHARACTERCONTROLLER_DEFAULTREACH;

// The brute plays on the arrow keys and the numeric keypad.
const CHARACTERBINDING BRUTEBINDINGS[] = {
    {FIGHTERSTATE_WALKTOWARDS, INPBUTTON_ID_RIGHT, DEFAULTREACH, 0.0f},
    {FIGHTERSTATE_WALKAWAY, INPBUTTON_ID_LEFT, DEFAULTREACH, 0.0f},
    {FIGHTERSTATE_DASHTOWARDS, INPBUTTON_ID_UP, DEFAULTREACH, 0.0f},
    {FIGHTERSTATE_DASHAWAY, INPBUTTON_ID_DOWN, DEFAULTREACH, 0.0f},
    {FIGHTERSTATE_ATTACK1, INPBUTTON_ID_KEYPAD2, 55.0f, 20.0f},
    {FIGHTERSTATE_ATTACK2, INPBUTTON_ID_KEYPAD3, 55.0f, 20.0f},
    {FIGHTERSTATE_ATTACK3, INPBUTTON_ID_KEYPAD1, 50.0f, 40.0f},
    {FIGHTERSTATE_ATTACK4, INPBUTTON_ID_KEYPAD0, 67.0f, 60.0f},
};
// Forward is +x.
const float BRUTESTEPS[CHARACTERCONTROLLER_MOVES] = {2.0f, -1.5f, 0.0f, 0.0f, 2.0f, -1.5f};

// The state whose blow is the stack's, and the reaction it asks of the opponent.
struct REACTION
{
  int32_t attack;
  int32_t reaction;
};
const REACTION REACTIONS[] = {
    {FIGHTERSTATE_ATTACK1, FIGHTERSTATE_HIT1},
    {FIGHTERSTATE_ATTACK2, FIGHTERSTATE_HIT2},
    {FIGHTERSTATE_ATTACK3, FIGHTERSTATE_HIT3},
    {FIGHTERSTATE_ATTACK4, FIGHTERSTATE_HIT4},
};

bool InTable(int32_t index, int32_t size)
{
  return index >= 0 && index < size;
}
} // namespace

CHARACTERCONTROLLER::CHARACTERCONTROLLER()
    : object(nullptr), life(CHARACTERCONTROLLER_LIFE), maxlife(CHARACTERCONTROLLER_LIFE), keyboard(nullptr),
      stateseen(1), opponent(nullptr), distance(0.0f, 0.0f, 0.0f)
{
  for (int32_t move = 0; move < CHARACTERCONTROLLER_MOVES; move++)
    step[move] = 0.0f;
  // Entries no binding sets hold defined values: no key, no damage.
  for (int32_t state = 0; state < CHARACTERCONTROLLER_STATES; state++)
  {
    key[state] = 0;
    reach[state] = DEFAULTREACH;
    damage[state] = 0.0f;
  }
  INPMANAGER* manager = INPMANAGER::GetInstance();
  keyboard = manager ? manager->GetDevice(INPDEVICE_TYPE_KEYBOARD) : nullptr;
}

CHARACTERCONTROLLER::~CHARACTERCONTROLLER()
{
  SetOpponent(nullptr);
}

void CHARACTERCONTROLLER::SetOpponent(CHARACTERCONTROLLER* value)
{
  // The links are always mutual: a value that already names this controller is its opponent already.
  if (value == opponent)
    return;
  if (opponent)
    opponent->opponent = nullptr;
  opponent = nullptr;
  if (!value || value == this)
    return;
  if (value->opponent)
    value->opponent->opponent = nullptr;
  value->opponent = this;
  opponent = value;
}

void CHARACTERCONTROLLER::Init()
{
  Bind(BRUTEBINDINGS, std::size(BRUTEBINDINGS), BRUTESTEPS);
}

void CHARACTERCONTROLLER::Bind(const CHARACTERBINDING* bindings, size_t count, const float* steps)
{
  for (size_t index = 0; index < count; index++)
  {
    const CHARACTERBINDING& binding = bindings[index];
    if (!InTable(binding.state, CHARACTERCONTROLLER_STATES))
      continue;
    key[binding.state] = binding.button;
    reach[binding.state] = binding.reach;
    damage[binding.state] = binding.damage;
  }
  for (int32_t move = 0; move < CHARACTERCONTROLLER_MOVES; move++)
    step[move] = steps[move];
}

void CHARACTERCONTROLLER::SetObject(GRPOBJECT* value)
{
  // The fighter is watched, so that the controller forgets it when it is deleted first; a fighter that
  // cannot be watched is not kept. All the controller watches came from the fighter it had (the fighter
  // and its logic controller): another fighter's blows and reactions are no longer this one's.
  if (object != value)
    UnsubscribeAll();
  if (value && !SubscribeTo(value))
    value = nullptr;
  object = value;
  if (AI::CONTROLLER* controller = GetLogicController())
  {
    controller->ObserveMilestones();
    SubscribeTo(controller);
  }
  if (!object)
    return;
  XVECTOR<GRPELEMENT*>* elements = object->GetElements();
  for (uint32_t index = 0; index < elements->GetSize(); index++)
  {
    GRPELEMENT* element = elements->Get(index);
    GRPNODE* node = element ? element->GetNode() : nullptr;
    GRPMATERIAL* material = node ? node->GetMaterial() : nullptr;
    if (!material)
      continue;
    material->GetAttributes().SetShininessExponent(1.0f);
    material->GetAttributes().SetValueB(1.0f);
  }
}

AI::CONTROLLER* CHARACTERCONTROLLER::GetLogicController() const
{
  AI::LOGIC* logic = object ? object->GetLogic() : nullptr;
  return logic ? logic->GetControllers()->Get(0) : nullptr;
}

bool CHARACTERCONTROLLER::RequestState(int32_t state)
{
  AI::CONTROLLER* controller = GetLogicController();
  return controller && controller->RequestState(static_cast<uint32_t>(state));
}

bool CHARACTERCONTROLLER::Move(int32_t move)
{
  int32_t state = 0;
  switch (move)
  {
  case FIGHTERMOVE_TOWARDS:
    state = FIGHTERSTATE_WALKTOWARDS;
    break;
  case FIGHTERMOVE_AWAY:
    state = FIGHTERSTATE_WALKAWAY;
    break;
  case FIGHTERMOVE_DASHTOWARDS:
    state = FIGHTERSTATE_DASHTOWARDS;
    break;
  case FIGHTERMOVE_DASHAWAY:
    state = FIGHTERSTATE_DASHAWAY;
    break;
  default:
    return true;
  }
  if (IsBlocked(move))
    return true;
  // An observer of the state's start may delete this controller, or its fighter (forgotten then).
  const GRPWATCH watch(this);
  RequestState(state);
  if (watch.IsGone())
    return true;
  // The root moves whether or not the logic took the request.
  GRPNODE* root = object ? object->GetNode() : nullptr;
  if (root)
  {
    GRPVECTOR* position = root->GetPosition();
    root->SetPosition(position->x + step[move], position->y, position->z);
  }
  return true;
}

bool CHARACTERCONTROLLER::ClampTo(float bound)
{
  GRPNODE* root = object ? object->GetNode() : nullptr;
  if (!root)
    return false;
  GRPVECTOR* position = root->GetPosition();
  // A fighter standing on the bound is stopped as well: stepping on from there and being put back
  // at the next step would keep it trembling past the bound for as long as it walks.
  const bool reached = bound > 0.0f ? position->x >= bound : position->x <= bound;
  if (reached)
    root->SetPosition(bound, position->y, position->z);
  return reached;
}

bool CHARACTERCONTROLLER::IsNearOpponent(int32_t move) const
{
  return distance.GetLength() < std::fabs(GetStep(move)) * CHARACTERCONTROLLER_STOPSTEPS;
}

bool CHARACTERCONTROLLER::IsBlocked(int32_t move)
{
  switch (move)
  {
  case FIGHTERMOVE_TOWARDS:
  case FIGHTERMOVE_DASHTOWARDS:
    return ClampTo(CHARACTERCONTROLLER_ARENABOUND) || IsNearOpponent(move);
  case FIGHTERMOVE_AWAY:
  case FIGHTERMOVE_DASHAWAY:
    return ClampTo(-CHARACTERCONTROLLER_ARENABOUND);
  default:
    return false;
  }
}

bool CHARACTERCONTROLLER::Update()
{
  // Each request publishes: an observer may delete this controller, its fighter or the fighter's logic.
  // The logic controller is asked for again after them.
  const GRPWATCH watch(this);
  AI::CONTROLLER* controller = GetLogicController();
  const int32_t state = controller ? static_cast<int32_t>(controller->GetCurrentStateID()) : 0;
  stateseen = state;

  if (life > 0)
  {
    switch (state)
    {
    case FIGHTERSTATE_WALKTOWARDS:
      Move(FIGHTERMOVE_TOWARDS);
      break;
    case FIGHTERSTATE_WALKAWAY:
      Move(FIGHTERMOVE_AWAY);
      break;
    case FIGHTERSTATE_DASHTOWARDS:
      Move(FIGHTERMOVE_DASHTOWARDS);
      break;
    case FIGHTERSTATE_DASHAWAY:
      Move(FIGHTERMOVE_DASHAWAY);
      break;
    // No key is read during these reactions.
    case FIGHTERSTATE_HIT1:
    case FIGHTERSTATE_HIT2:
    case FIGHTERSTATE_HIT4:
      return true;
    default:
      break;
    }
  }
  else if (state != FIGHTERSTATE_KNOCKOUT1 && state != FIGHTERSTATE_KNOCKOUT2 &&
           state != FIGHTERSTATE_KNOCKOUT3)
  {
    RequestState(FIGHTERSTATE_KNOCKOUT3);
  }
  if (watch.IsGone())
    return true;

  // The lowest state id among the keys down wins. The request publishes and is the last step: nothing
  // of the controller is read after it.
  if (keyboard)
  {
    for (int32_t index = 0; index < CHARACTERCONTROLLER_STATES; index++)
    {
      if (!key[index])
        continue;
      const int32_t buttonstate = keyboard->GetButton(key[index])->GetState();
      if (buttonstate == INPBUTTON_STATE_PRESSED || buttonstate == INPBUTTON_STATE_HELD)
        return RequestState(index);
    }
  }
  // Releasing the walk keys ends a walk.
  controller = GetLogicController();
  if ((state == FIGHTERSTATE_WALKTOWARDS || state == FIGHTERSTATE_WALKAWAY) && controller)
    controller->RequestDefaultState();
  return true;
}

bool CHARACTERCONTROLLER::Damage(int32_t amount)
{
  life -= amount;
  if (life < 1)
    life = 0;
  if (life != 0)
    return true;
  AI::CONTROLLER* controller = GetLogicController();
  const uint32_t state = controller ? controller->GetCurrentStateID() : 0;
  // The knock-out publishes: an observer may delete this controller, or its opponent (forgotten then).
  const GRPWATCH watch(this);
  if (state == FIGHTERSTATE_HIT1 || state == FIGHTERSTATE_HIT3)
    RequestState(FIGHTERSTATE_KNOCKOUT1);
  else if (state == FIGHTERSTATE_HIT2)
    RequestState(FIGHTERSTATE_KNOCKOUT2);
  else
    RequestState(FIGHTERSTATE_KNOCKOUT3);
  if (watch.IsGone())
    return false;
  if (opponent)
    opponent->RequestState(FIGHTERSTATE_VICTORY);
  return false;
}

bool CHARACTERCONTROLLER::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (!subject)
    return true;
  // Whatever the controller is asked later does without the fighter.
  if (code == GRPMSG_DESTROYED && object && subject == static_cast<GRPSUBJECT*>(object))
  {
    object = nullptr;
    return true;
  }
  const int32_t type = subject->GetSubjectType();
  if (type == GRPSUBJECTTYPE_STATE)
  {
    AI::STATE* state = static_cast<AI::STATE*>(subject);
    // A state that starts plays its attack stacks afresh: their blows may land again.
    if (code == GRPMSG_STARTED)
      landed.reset();
    else if (code == GRPMSG_FINISHED && state->GetID() == FIGHTERSTATE_HIT3)
      PushBack();
  }
  else if (type == GRPSUBJECTTYPE_ANIMATION && (code == GRPMSG_STARTED || code == GRPMSG_RESTARTED))
  {
    // A step that starts or loops plays its stack afresh.
    const uint32_t stack = static_cast<AI::ANIMATION*>(subject)->GetStackID();
    if (stack < CHARACTERCONTROLLER_STATES)
      landed.reset(stack);
  }
  else if (type == GRPSUBJECTTYPE_MILESTONE && code == GRPMSG_MILESTONEREACHED)
  {
    // Only the hit milestones are blows; another kind of milestone (a sound one) on an attack stack
    // is not.
    GRPANIMATIONSTACKMILESTONE* milestone = static_cast<GRPANIMATIONSTACKMILESTONE*>(subject);
    if (milestone->GetType() == GRPANIMATIONSTACKMILESTONE_NOTIFY && milestone->GetStack())
      Hit(static_cast<int32_t>(milestone->GetStack()->GetID()));
  }
  return true;
}

void CHARACTERCONTROLLER::Hit(int32_t stack)
{
  if (!InTable(stack, CHARACTERCONTROLLER_STATES) || !opponent)
    return;
  // A blow counts once, however many milestones or relays report it.
  if (landed.test(static_cast<size_t>(stack)))
    return;
  if (!(reach[stack] > distance.GetLength()))
    return;
  landed.set(static_cast<size_t>(stack));
  // The damage publishes: an observer may delete this controller or its opponent (forgotten then).
  const GRPWATCH watch(this);
  opponent->Damage(static_cast<int32_t>(damage[stack]));
  if (watch.IsGone() || !opponent)
    return;
  for (const REACTION& reaction : REACTIONS)
  {
    if (reaction.attack == stack)
    {
      opponent->RequestState(reaction.reaction);
      return;
    }
  }
}

void CHARACTERCONTROLLER::PushBack()
{
  GRPNODE* root = object ? object->GetNode() : nullptr;
  if (!root)
    return;
  GRPVECTOR* position = root->GetPosition();
  float x = position->x + CHARACTERCONTROLLER_PUSHBACKSTEPS * step[FIGHTERMOVE_AWAY];
  // Pushed back, but not out of the arena.
  x = std::fmax(-CHARACTERCONTROLLER_ARENABOUND, std::fmin(CHARACTERCONTROLLER_ARENABOUND, x));
  root->SetPosition(x, position->y, position->z);
}

float CHARACTERCONTROLLER::GetStep(int32_t move) const
{
  return InTable(move, CHARACTERCONTROLLER_MOVES) ? step[move] : 0.0f;
}

int32_t CHARACTERCONTROLLER::GetKey(int32_t state) const
{
  return InTable(state, CHARACTERCONTROLLER_STATES) ? key[state] : 0;
}

float CHARACTERCONTROLLER::GetReach(int32_t stack) const
{
  return InTable(stack, CHARACTERCONTROLLER_STATES) ? reach[stack] : 0.0f;
}

float CHARACTERCONTROLLER::GetDamage(int32_t stack) const
{
  return InTable(stack, CHARACTERCONTROLLER_STATES) ? damage[stack] : 0.0f;
}
