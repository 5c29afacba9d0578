// The keyboard under real key presses (xdotool through the X server): the states of each key's button
// and their order, the keys of the game, and no change while another window has the focus.
#include "INPDisplayTestSupport.h"

#include <set>

namespace
{
using inptest::INPDISPLAYTEST;

class INPLinuxDeviceKeyboardGLTest : public INPDISPLAYTEST
{
protected:
  void SetUp() override
  {
    INPDISPLAYTEST::SetUp();
    if (HasFatalFailure())
    {
      return;
    }
    keyboard = MakeDevice(XT("keyboard"));
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(keyboard->Update());
  }

  // Whether every button but these, and the modifiers xdotool may hold to reach a key's symbol
  // (Shift, Control, Alt, NumLock), is up.
  bool OthersUp(const std::set<int32_t>& except)
  {
    const std::set<int32_t> modifiers = {
        INPBUTTON_ID_CAPSLOCK,    INPBUTTON_ID_RIGHTSHIFT, INPBUTTON_ID_LEFTSHIFT, INPBUTTON_ID_RIGHTCONTROL,
        INPBUTTON_ID_LEFTCONTROL, INPBUTTON_ID_RIGHTALT,   INPBUTTON_ID_LEFTALT,   INPBUTTON_ID_NUMLOCK};
    for (uint32_t index = 0; index < keyboard->GetNumberButtons(); index++)
    {
      INPBUTTON* button = keyboard->GetButtonByIndex(static_cast<int32_t>(index));
      if (!except.count(button->GetID()) && !modifiers.count(button->GetID()) &&
          button->GetState() != INPBUTTON_STATE_UP)
      {
        ADD_FAILURE() << "button " << button->GetID() << " in state " << button->GetState();
        return false;
      }
    }
    return true;
  }

  INPDEVICE* keyboard = nullptr;
};

struct KEYCASE
{
  const char* symbol;
  int32_t id;
};

TEST_F(INPLinuxDeviceKeyboardGLTest, StatesFollowRealKeyPresses)
{
  // X key symbols and the button identifiers the game knows them by.
  const KEYCASE cases[] = {
      {"space", INPBUTTON_ID_SPACE},
      {"Escape", INPBUTTON_ID_ESCAPE},
      {"a", INPBUTTON_ID_A},
      {"d", INPBUTTON_ID_D},
      {"w", INPBUTTON_ID_W},
      {"s", INPBUTTON_ID_S},
      {"z", INPBUTTON_ID_Z},
      {"b", INPBUTTON_ID_B},
      {"Left", INPBUTTON_ID_LEFT},
      {"Up", INPBUTTON_ID_UP},
      {"Right", INPBUTTON_ID_RIGHT},
      {"Down", INPBUTTON_ID_DOWN},
      {"KP_0", INPBUTTON_ID_KEYPAD0},
      {"KP_1", INPBUTTON_ID_KEYPAD1},
      {"KP_2", INPBUTTON_ID_KEYPAD2},
      {"KP_3", INPBUTTON_ID_KEYPAD3},
      {"KP_9", INPBUTTON_ID_KEYPAD9},
      {"Return", INPBUTTON_ID_RETURN},
      {"5", INPBUTTON_ID_5},
      {"KP_Decimal", INPBUTTON_ID_KEYPADDECIMAL},
      {"F1", INPBUTTON_ID_F1},
      {"Print", INPBUTTON_ID_PRINT},
      {"BackSpace", INPBUTTON_ID_BACKSPACE},
  };
  for (const KEYCASE& key : cases)
  {
    SCOPED_TRACE(key.symbol);
    INPBUTTON* button = keyboard->GetButton(key.id);
    ASSERT_EQ(button->GetState(), INPBUTTON_STATE_UP);

    ASSERT_TRUE(Xdotool({"keydown", key.symbol}));
    EXPECT_EQ(UpdateUntilChanged(button), INPBUTTON_STATE_PRESSED);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(keyboard->Update());
    EXPECT_EQ(button->GetState(), INPBUTTON_STATE_HELD);
    EXPECT_TRUE(OthersUp({key.id}));

    ASSERT_TRUE(Xdotool({"keyup", key.symbol}));
    EXPECT_EQ(UpdateUntilChanged(button), INPBUTTON_STATE_RELEASED);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_TRUE(keyboard->Update());
    EXPECT_EQ(button->GetState(), INPBUTTON_STATE_UP);
  }
}

TEST_F(INPLinuxDeviceKeyboardGLTest, SpaceOnConsecutiveUpdates)
{
  INPBUTTON* space = keyboard->GetButton(INPBUTTON_ID_SPACE);
  ASSERT_TRUE(Xdotool({"keydown", "space"}));
  ASSERT_EQ(UpdateUntilChanged(space), INPBUTTON_STATE_PRESSED);
  ASSERT_TRUE(Xdotool({"keyup", "space"}));
  XSync(display, False);
  EXPECT_TRUE(keyboard->Update());
  EXPECT_EQ(space->GetState(), INPBUTTON_STATE_RELEASED);
  EXPECT_TRUE(keyboard->Update());
  EXPECT_EQ(space->GetState(), INPBUTTON_STATE_UP);
}

TEST_F(INPLinuxDeviceKeyboardGLTest, UnreadPressIsLatchedUntilRead)
{
  INPBUTTON* escape = keyboard->GetButton(INPBUTTON_ID_ESCAPE);
  ASSERT_TRUE(Xdotool({"keydown", "Escape"}));
  ASSERT_TRUE(WaitFor(
      [&]
      {
        keyboard->Update();
        return escape->IsLatched() || !escape->IsRead();
      }));
  ASSERT_TRUE(Xdotool({"keyup", "Escape"}));
  ASSERT_TRUE(WaitFor(
      [&]
      {
        keyboard->Update();
        return escape->IsLatched();
      }));
  EXPECT_TRUE(escape->IsPressed());
  EXPECT_FALSE(escape->IsPressed());
}

TEST_F(INPLinuxDeviceKeyboardGLTest, NothingChangesWithoutTheFocus)
{
  INPBUTTON* letter = keyboard->GetButton(INPBUTTON_ID_A);
  INPBUTTON* space = keyboard->GetButton(INPBUTTON_ID_SPACE);
  ASSERT_TRUE(Xdotool({"keydown", "a"}));
  ASSERT_EQ(UpdateUntilChanged(letter), INPBUTTON_STATE_PRESSED);
  ASSERT_TRUE(keyboard->Update());
  ASSERT_EQ(letter->GetState(), INPBUTTON_STATE_HELD);

  ASSERT_TRUE(Focus(false));
  ASSERT_TRUE(Xdotool({"keyup", "a"}));
  ASSERT_TRUE(Xdotool({"keydown", "space"}));
  XSync(display, False);
  for (int frame = 0; frame < 5; frame++)
  {
    EXPECT_FALSE(keyboard->Update());
  }
  EXPECT_EQ(letter->GetState(), INPBUTTON_STATE_HELD);
  EXPECT_EQ(space->GetState(), INPBUTTON_STATE_UP);

  // Back in the window, the keys read as they are now.
  ASSERT_TRUE(Focus(true));
  EXPECT_TRUE(keyboard->Update());
  EXPECT_EQ(letter->GetState(), INPBUTTON_STATE_RELEASED);
  EXPECT_EQ(space->GetState(), INPBUTTON_STATE_PRESSED);
  ASSERT_TRUE(Xdotool({"keyup", "space"}));
}
} // namespace
