// A fighter read from ZEF fights as the one read from its description: the same scripted exchange of
// held keys, run frame by frame as the game runs its fight (animation step, then per fighter its
// controller, its logic and its distance), goes through the same states, blows and damage, frame for
// frame, with the fighters built from brute.xml and girl.xml and with the same fighters saved to ZEF
// and read back in a fresh library state.
#include "ZEFFighterFixture.h"

#include "AIController.h"
#include "AILogic.h"
#include "CharacterController2.h"
#include "GRPAnimationControl.h"
#include "GRPNode.h"
#include "INPDevice.h"
#include "INPManager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// A keyboard whose keys the script holds down.
class SCRIPTEDKEYBOARD : public INPDEVICE
{
public:
  SCRIPTEDKEYBOARD()
  {
    SetType(INPDEVICE_TYPE_KEYBOARD);
    SetEnabled(true);
  }
  ~SCRIPTEDKEYBOARD() override { buttons.DeleteContents(); }
  bool SetScreen(GRPSCREEN*) override { return true; }
  XVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }

  // Every key of the fight up; the listed ones held.
  void Hold(const std::vector<int32_t>& held)
  {
    for (int32_t id : KEYS)
    {
      INPBUTTON* button = GetButton(id);
      if (button == GetButton(-1))
      {
        button = new INPBUTTON();
        button->SetID(id);
        buttons.Add(button);
      }
      button->SetState(std::find(held.begin(), held.end(), id) != held.end() ? INPBUTTON_STATE_HELD
                                                                             : INPBUTTON_STATE_NONE);
    }
  }

  // The brute's arrows and keypad, the girl's letters.
  static constexpr int32_t KEYS[] = {
      INPBUTTON_ID_RIGHT,   INPBUTTON_ID_LEFT,    INPBUTTON_ID_UP,      INPBUTTON_ID_DOWN,
      INPBUTTON_ID_KEYPAD2, INPBUTTON_ID_KEYPAD3, INPBUTTON_ID_KEYPAD1, INPBUTTON_ID_KEYPAD0,
      INPBUTTON_ID_A,       INPBUTTON_ID_D,       INPBUTTON_ID_W,       INPBUTTON_ID_S,
      INPBUTTON_ID_B,       INPBUTTON_ID_N,       INPBUTTON_ID_V,       INPBUTTON_ID_C};

private:
  XVECTOR<INPBUTTON*> buttons;
};

// Keys held from a frame up to (not including) another.
struct HOLD
{
  int first;
  int last;
  int32_t key;
};

// Both walk in, then trade each kind of blow, then the brute hammers until the girl is down.
const HOLD SCRIPT[] = {
    {1, 60, INPBUTTON_ID_RIGHT},      {1, 60, INPBUTTON_ID_A}, // both walk in
    {70, 73, INPBUTTON_ID_KEYPAD2},                            // brute: jab
    {100, 103, INPBUTTON_ID_V},                                // girl: kick, which pushes the brute back
    {130, 165, INPBUTTON_ID_RIGHT},                            // brute walks in again
    {170, 173, INPBUTTON_ID_C},                                // girl: attack 4
    {205, 208, INPBUTTON_ID_KEYPAD3},                          // brute: cross
    {240, 243, INPBUTTON_ID_B},                                // girl: attack 1
    {270, 273, INPBUTTON_ID_N},                                // girl: attack 2
    {300, 310, INPBUTTON_ID_LEFT},                             // brute steps back
    {310, 314, INPBUTTON_ID_UP},                               // and dashes in
    {330, 333, INPBUTTON_ID_KEYPAD1},                          // brute: kick, which pushes the girl back
    {360, 400, INPBUTTON_ID_A},                                // girl walks in again
    {410, 900, INPBUTTON_ID_KEYPAD0},                          // brute: hammer, again and again
};
constexpr int FRAMES = 1000;

// What one frame of the fight leaves: both fighters' states, lives and places.
struct FRAME
{
  uint32_t brutestate, girlstate;
  int32_t brutelife, girllife;
  uint32_t brutex, girlx;
  bool operator==(const FRAME&) const = default;
};

uint32_t Bits(float value)
{
  uint32_t bits;
  memcpy(&bits, &value, sizeof(bits));
  return bits;
}

std::string Describe(const FRAME& frame)
{
  return "brute " + std::to_string(frame.brutestate) + " life " + std::to_string(frame.brutelife) + ", girl " +
         std::to_string(frame.girlstate) + " life " + std::to_string(frame.girllife);
}

class GRPFile3DZEFFightTest : public zeftest::ZEFFighterFixture
{
protected:
  void TearDown() override
  {
    INPMANAGER::DelInstance();
    ZEFFighterFixture::TearDown();
  }

  // The scripted fight between the two objects, placed as the game places them; the frames it went
  // through.
  std::vector<FRAME> Fight(GRPOBJECT* bruteobject, GRPOBJECT* girlobject)
  {
    SCRIPTEDKEYBOARD* keyboard = new SCRIPTEDKEYBOARD();
    EXPECT_TRUE(INPMANAGER::GetInstance()->AddDevice(keyboard));
    keyboard->Hold({});
    std::vector<FRAME> frames;
    {
      CHARACTERCONTROLLER brute;
      CHARACTERCONTROLLER2 girl;
      bruteobject->GetNode()->SetPosition(-100.0f, 0.0f, 50.0f);
      girlobject->GetNode()->SetPosition(100.0f, 0.0f, 50.0f);
      brute.SetObject(bruteobject);
      brute.Init();
      girl.SetObject(girlobject);
      girl.Init();
      brute.SetOpponent(&girl);
      girl.SetOpponent(&brute);
      inptest::Clock() = 1000000;
      bruteobject->GetAnimationControl()->ResetTimer();
      girlobject->GetAnimationControl()->ResetTimer();
      for (int frame = 1; frame <= FRAMES; frame++)
      {
        std::vector<int32_t> held;
        for (const HOLD& hold : SCRIPT)
          if (frame >= hold.first && frame < hold.last)
            held.push_back(hold.key);
        keyboard->Hold(held);
        inptest::Clock() += 33334;
        bruteobject->GetAnimationControl()->Update();
        girlobject->GetAnimationControl()->Update();
        Step(brute);
        Step(girl);
        frames.push_back({brute.GetLogicController()->GetCurrentStateID(),
                          girl.GetLogicController()->GetCurrentStateID(), brute.GetLife(), girl.GetLife(),
                          Bits(bruteobject->GetNode()->GetPosition()->x),
                          Bits(girlobject->GetNode()->GetPosition()->x)});
      }
    }
    INPMANAGER::GetInstance()->DeleteAllDevices();
    return frames;
  }

  // The fighter's part of one fight frame, as the game runs it.
  static void Step(CHARACTERCONTROLLER& fighter)
  {
    fighter.Update();
    fighter.GetObject()->GetLogic()->Update(nullptr);
    GRPVECTOR* own = fighter.GetObject()->GetNode()->GetPosition();
    GRPVECTOR* other = fighter.GetOpponent()->GetObject()->GetNode()->GetPosition();
    fighter.GetDistance()->Set(other->x - own->x, other->y - own->y, other->z - own->z);
  }
};

TEST_F(GRPFile3DZEFFightTest, AFighterReadFromZEFFightsAsTheOneReadFromItsDescription)
{
  // The fighters from their descriptions, saved as they were loaded, then fighting.
  std::unique_ptr<GRPOBJECT> brute(LoadGame("brute.xml"));
  std::unique_ptr<GRPOBJECT> girl(LoadGame("girl.xml"));
  ASSERT_NE(brute, nullptr) << filetest::TraceLines();
  ASSERT_NE(girl, nullptr) << filetest::TraceLines();
  ASSERT_FALSE(SaveZEF(brute.get(), "brute.zef").empty());
  ASSERT_FALSE(SaveZEF(girl.get(), "girl.zef").empty());
  const std::vector<FRAME> described = Fight(brute.get(), girl.get());
  brute.reset();
  girl.reset();
  ResetLibraries();

  brute.reset(LoadZEF("brute.zef"));
  girl.reset(LoadZEF("girl.zef"));
  ASSERT_NE(brute, nullptr) << filetest::TraceLines();
  ASSERT_NE(girl, nullptr) << filetest::TraceLines();
  const std::vector<FRAME> stored = Fight(brute.get(), girl.get());

  ASSERT_EQ(described.size(), stored.size());
  for (size_t frame = 0; frame < described.size(); frame++)
    ASSERT_EQ(described[frame], stored[frame])
        << "frame " << frame + 1 << ": from the description " << Describe(described[frame]) << "; from ZEF "
        << Describe(stored[frame]);

  // The exchange is worth comparing: both land blows, every reaction to a blow is played, and the
  // brute's hammer ends it.
  std::set<uint32_t> states;
  int brutehits = 0, girlhits = 0;
  for (size_t frame = 0; frame < described.size(); frame++)
  {
    states.insert(described[frame].brutestate);
    states.insert(described[frame].girlstate);
    if (frame > 0)
    {
      brutehits += described[frame].girllife < described[frame - 1].girllife;
      girlhits += described[frame].brutelife < described[frame - 1].brutelife;
    }
  }
  for (uint32_t state : {FIGHTERSTATE_WALKTOWARDS, FIGHTERSTATE_ATTACK1, FIGHTERSTATE_ATTACK2, FIGHTERSTATE_ATTACK3,
                         FIGHTERSTATE_ATTACK4, FIGHTERSTATE_HIT1, FIGHTERSTATE_HIT2, FIGHTERSTATE_HIT3,
                         FIGHTERSTATE_HIT4, FIGHTERSTATE_VICTORY})
    EXPECT_EQ(1u, states.count(state)) << "state " << state << " never reached";
  EXPECT_GT(brutehits, 0);
  EXPECT_GT(girlhits, 0);
  const FRAME& last = described.back();
  EXPECT_EQ(0, last.girllife);
  EXPECT_GT(last.brutelife, 0);
  EXPECT_LT(last.brutelife, CHARACTERCONTROLLER_LIFE);
  EXPECT_EQ(static_cast<uint32_t>(FIGHTERSTATE_VICTORY), last.brutestate);
  EXPECT_GE(last.girlstate, static_cast<uint32_t>(FIGHTERSTATE_KNOCKOUT1));
  EXPECT_LE(last.girlstate, static_cast<uint32_t>(FIGHTERSTATE_KNOCKOUT3));
  RecordProperty("brute blows", brutehits);
  RecordProperty("girl blows", girlhits);
}
} // namespace
