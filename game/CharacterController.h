// A fighter's controller: turns the fighter's keys into state requests to its animation logic, moves
// its root node while it walks, and turns the hits of its attack animations into damage and hit
// reactions of the opponent. This class is the brute's, on the left of the arena, facing +x.
//
// The character description gives the fighter the state ids below and attack stacks with the ids of
// the attack states, each with one notify milestone where the blow lands.
#pragma once

#include "GRPObserver.h"
#include "GRPVector.h"
#include "GRPWatchable.h"
#include "XFString.h"

#include <bitset>
#include <cstddef>
#include <cstdint>

class GRPOBJECT;
class INPDEVICE;

namespace AI
{
class CONTROLLER;
}

// The state ids of a fighter's logic the controller requests or watches.
enum FIGHTERSTATE : int32_t
{
  FIGHTERSTATE_WALKTOWARDS = 3,
  FIGHTERSTATE_WALKAWAY = 4,
  FIGHTERSTATE_ATTACK1 = 8,
  FIGHTERSTATE_ATTACK2 = 9,
  FIGHTERSTATE_ATTACK3 = 10,
  FIGHTERSTATE_ATTACK4 = 11,
  FIGHTERSTATE_HIT1 = 12,      // the reaction to attack 1
  FIGHTERSTATE_HIT2 = 13,      // the reaction to attack 2
  FIGHTERSTATE_HIT4 = 14,      // the reaction to attack 4
  FIGHTERSTATE_KNOCKOUT1 = 15, // after reaction 1 or 3
  FIGHTERSTATE_KNOCKOUT2 = 16, // after reaction 2
  FIGHTERSTATE_KNOCKOUT3 = 17, // otherwise
  FIGHTERSTATE_VICTORY = 18,
  FIGHTERSTATE_HIT3 = 19, // the reaction to attack 3; its end pushes the fighter back
  FIGHTERSTATE_DASHTOWARDS = 21,
  FIGHTERSTATE_DASHAWAY = 22,
};

// Moves: each frame in the move's state adds the move's step to the root node's x.
enum FIGHTERMOVE : int32_t
{
  FIGHTERMOVE_TOWARDS = 0,
  FIGHTERMOVE_AWAY = 1,
  FIGHTERMOVE_DASHTOWARDS = 4,
  FIGHTERMOVE_DASHAWAY = 5,
};

// Entries of the per-state tables: state ids (and attack stack ids) 0 to 22.
constexpr int32_t CHARACTERCONTROLLER_STATES = 23;
// The reach of every stack a binding does not name.
constexpr float CHARACTERCONTROLLER_DEFAULTREACH = 50.0f;
constexpr int32_t CHARACTERCONTROLLER_MOVES = 6;
constexpr int32_t CHARACTERCONTROLLER_LIFE = 500;
// The arena ends at x = -120 and x = 120.
constexpr float CHARACTERCONTROLLER_ARENABOUND = 120.0f;
// Moving towards the opponent stops this many of the fighter's own steps short of it.
constexpr float CHARACTERCONTROLLER_STOPSTEPS = 10.0f;
// The end of reaction 3 moves the fighter back by this many of its backward steps.
constexpr float CHARACTERCONTROLLER_PUSHBACKSTEPS = 40.0f;

// A key's state, and the reach and damage of the attack stack of the same id.
struct CHARACTERBINDING
{
  int32_t state;
  int32_t button;
  float reach;
  float damage;
};

// Watchable: an observer of what its calls publish (the fighter's logic starting and finishing states)
// may delete it, its opponent or either fighter; the call stops, touching nothing of it, once it went, and
// asks the logic and the opponent again after each request.
class CHARACTERCONTROLLER : public GRPOBSERVER, public GRPWATCHABLE
{
public:
  // Life 500 of 500, no keys, reach 50 and damage 0 for every entry, the input manager's keyboard.
  CHARACTERCONTROLLER();
  // Leaves its opponent without one.
  ~CHARACTERCONTROLLER() override;

  // The end of reaction 3 pushes the fighter back (inside the arena); a hit milestone of an attack
  // stack damages the opponent within reach and requests its hit reaction, once per play of the
  // attack; the fighter's deletion leaves the controller without a fighter. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  // Keeps and watches the fighter (not owned), has its logic controller watch the hit milestones and
  // watches the logic controller, instead of the fighter it had and that fighter's logic; every material
  // of the fighter's element nodes gets shininess exponent and value B 1.0. Without a fighter (none
  // given, or deleted since) the controller requests nothing and moves nothing.
  virtual void SetObject(GRPOBJECT* value);
  // Requests the move's state and moves the root node by its step, unless the move is blocked. True.
  virtual bool Move(int32_t move);
  // Once per fight frame: continues a walk, then requests the state of the first pressed or held key
  // (answering the request's result), or returns a walk to the default state when no key is down.
  virtual bool Update();
  // Whether the move is stopped: by the arena's bound, once the root has reached it (a root beyond it
  // is put back on it), or, moving towards the opponent, by the opponent closer than ten steps.
  virtual bool IsBlocked(int32_t move);
  // Takes the life; at 0 the fighter requests its knock-out and the opponent its victory. False when
  // the life is 0.
  virtual bool Damage(int32_t amount);
  // The brute's keys, reaches, damages and steps.
  virtual void Init();

  GRPOBJECT* GetObject() const { return object; }
  // The first logic controller of the fighter's object; null when it has none.
  AI::CONTROLLER* GetLogicController() const;
  // Requests the state on the logic controller; false without one.
  bool RequestState(int32_t state);
  int32_t GetLife() const { return life; }
  int32_t GetMaxLife() const { return maxlife; }
  // Table entries; 0 out of range.
  float GetStep(int32_t move) const;
  int32_t GetKey(int32_t state) const;
  float GetReach(int32_t stack) const;
  float GetDamage(int32_t stack) const;
  // The logic's current state at the start of the last update.
  int32_t GetStateSeen() const { return stateseen; }
  XFSTRING* GetLifeBarName() { return &lifebarname; }
  CHARACTERCONTROLLER* GetOpponent() const { return opponent; }
  // Opponents come in pairs, so that each learns when the other goes: this controller becomes the
  // value's opponent too, and the pairs either stood in are broken. Null, or this controller, leaves it
  // without one.
  void SetOpponent(CHARACTERCONTROLLER* value);
  // The opponent's root position minus the own, written by the game every fight frame.
  GRPVECTOR* GetDistance() { return &distance; }

protected:
  // Writes the bindings and the steps of the moves (CHARACTERCONTROLLER_MOVES of them).
  void Bind(const CHARACTERBINDING* bindings, size_t count, const float* steps);
  // Whether the root node has reached the bound (at or above a positive bound, at or below a negative
  // one); one beyond it is put back on it.
  bool ClampTo(float bound);
  // Whether the opponent is closer than ten of the move's steps.
  bool IsNearOpponent(int32_t move) const;

private:
  // The root node's x after the push-back of reaction 3, kept inside the arena.
  void PushBack();
  // A hit milestone of the stack: damage and the reaction, unless this play already landed its blow.
  void Hit(int32_t stack);

  GRPOBJECT* object;
  int32_t life;
  int32_t maxlife;
  float step[CHARACTERCONTROLLER_MOVES];
  int32_t key[CHARACTERCONTROLLER_STATES];
  float reach[CHARACTERCONTROLLER_STATES];
  float damage[CHARACTERCONTROLLER_STATES];
  INPDEVICE* keyboard;
  int32_t stateseen;
  XFSTRING lifebarname;
  CHARACTERCONTROLLER* opponent;
  GRPVECTOR distance;
  // The stacks whose blow has landed in their current play.
  std::bitset<CHARACTERCONTROLLER_STATES> landed;
};
