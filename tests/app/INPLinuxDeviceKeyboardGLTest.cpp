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
    const std::set<int32_t> modifiers = {6, 7, 8, 9, 10, 11, 12, 75};
    for (uint32_t index = 0; index < keyboard->GetNumberButtons(); index++)
    {
      INPBUTTON* button = keyboard->GetButtonByIndex(static_cast<int32_t>(index));
      if (!except.count(button->GetID()) && !modifiers.count(button->GetID()) && button->GetState() != 2)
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
      {"space", 28}, {"Escape", 5},      {"a", 49},    {"d", 52},      {"w", 71},        {"s", 67},
      {"z", 74},     {"b", 50},          {"Left", 33}, {"Up", 34},     {"Right", 35},    {"Down", 36},
      {"KP_0", 76},  {"KP_1", 77},       {"KP_2", 78}, {"KP_3", 79},   {"KP_9", 85},     {"Return", 3},
      {"5", 44},     {"KP_Decimal", 89}, {"F1", 91},   {"Print", 103}, {"BackSpace", 1},
  };
  for (const KEYCASE& key : cases)
  {
    SCOPED_TRACE(key.symbol);
    INPBUTTON* button = keyboard->GetButton(key.id);
    ASSERT_EQ(button->GetState(), 2);

    ASSERT_TRUE(Xdotool({"keydown", key.symbol}));
    EXPECT_EQ(UpdateUntilChanged(button), 3);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(keyboard->Update());
    EXPECT_EQ(button->GetState(), 4);
    EXPECT_TRUE(OthersUp({key.id}));

    ASSERT_TRUE(Xdotool({"keyup", key.symbol}));
    EXPECT_EQ(UpdateUntilChanged(button), 1);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_TRUE(keyboard->Update());
    EXPECT_EQ(button->GetState(), 2);
  }
}

TEST_F(INPLinuxDeviceKeyboardGLTest, SpaceOnConsecutiveUpdates)
{
  INPBUTTON* space = keyboard->GetButton(28);
  ASSERT_TRUE(Xdotool({"keydown", "space"}));
  ASSERT_EQ(UpdateUntilChanged(space), 3);
  ASSERT_TRUE(Xdotool({"keyup", "space"}));
  XSync(display, False);
  EXPECT_TRUE(keyboard->Update());
  EXPECT_EQ(space->GetState(), 1);
  EXPECT_TRUE(keyboard->Update());
  EXPECT_EQ(space->GetState(), 2);
}

TEST_F(INPLinuxDeviceKeyboardGLTest, UnreadPressIsLatchedUntilRead)
{
  INPBUTTON* escape = keyboard->GetButton(5);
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
  INPBUTTON* letter = keyboard->GetButton(49);
  INPBUTTON* space = keyboard->GetButton(28);
  ASSERT_TRUE(Xdotool({"keydown", "a"}));
  ASSERT_EQ(UpdateUntilChanged(letter), 3);
  ASSERT_TRUE(keyboard->Update());
  ASSERT_EQ(letter->GetState(), 4);

  ASSERT_TRUE(Focus(false));
  ASSERT_TRUE(Xdotool({"keyup", "a"}));
  ASSERT_TRUE(Xdotool({"keydown", "space"}));
  XSync(display, False);
  for (int frame = 0; frame < 5; frame++)
  {
    EXPECT_FALSE(keyboard->Update());
  }
  EXPECT_EQ(letter->GetState(), 4);
  EXPECT_EQ(space->GetState(), 2);

  // Back in the window, the keys read as they are now.
  ASSERT_TRUE(Focus(true));
  EXPECT_TRUE(keyboard->Update());
  EXPECT_EQ(letter->GetState(), 1);
  EXPECT_EQ(space->GetState(), 3);
  ASSERT_TRUE(Xdotool({"keyup", "space"}));
}
} // namespace
