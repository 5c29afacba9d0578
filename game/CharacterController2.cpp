/*
 * Supplies the tables that the base class's Update, Move and Hit read for a fighter facing -x, and
 * swaps the arena bounds that block each direction.
 */
#include "CharacterController2.h"

#include <iterator>

namespace
{
constexpr float DEFAULTREACH = CHARACTERCONTROLLER_DEFAULTREACH;

// The girl plays on letter keys.
const CHARACTERBINDING GIRLBINDINGS[] = {
    {FIGHTERSTATE_WALKTOWARDS, 49, DEFAULTREACH, 0.0f}, // A
    {FIGHTERSTATE_WALKAWAY, 52, DEFAULTREACH, 0.0f},    // D
    {FIGHTERSTATE_DASHTOWARDS, 71, DEFAULTREACH, 0.0f}, // W
    {FIGHTERSTATE_DASHAWAY, 67, DEFAULTREACH, 0.0f},    // S
    {FIGHTERSTATE_ATTACK1, 50, 40.0f, 10.0f},           // B
    {FIGHTERSTATE_ATTACK2, 62, 40.0f, 10.0f},           // N
    {FIGHTERSTATE_ATTACK3, 70, 55.0f, 15.0f},           // V
    {FIGHTERSTATE_ATTACK4, 51, 65.0f, 20.0f},           // C
};
// Forward is -x.
const float GIRLSTEPS[CHARACTERCONTROLLER_MOVES] = {-2.0f, 1.5f, 0.0f, 0.0f, -2.0f, 1.5f};
} // namespace

void CHARACTERCONTROLLER2::Init()
{
  // Until this runs, the constructor's zeroed keys and steps leave the fighter without input or
  // movement.
  Bind(GIRLBINDINGS, std::size(GIRLBINDINGS), GIRLSTEPS);
}

bool CHARACTERCONTROLLER2::IsBlocked(int32_t move)
{
  switch (move)
  {
  case FIGHTERMOVE_TOWARDS:
  case FIGHTERMOVE_DASHTOWARDS:
    // The bound's sign picks ClampTo's comparison: here x <= -120 blocks. Otherwise the -2.0 step,
    // taken as 2.0, blocks below 20 units from the opponent.
    return ClampTo(-CHARACTERCONTROLLER_ARENABOUND) || IsNearOpponent(move);
  case FIGHTERMOVE_AWAY:
  case FIGHTERMOVE_DASHAWAY:
    return ClampTo(CHARACTERCONTROLLER_ARENABOUND);
  default:
    return false;
  }
}
