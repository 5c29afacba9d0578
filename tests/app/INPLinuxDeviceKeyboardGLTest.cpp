// The keyboard under real key presses (xdotool through the X server): the states of each key's button
// and their order, the keys of the game, presses and releases that come between two polls as a slow
// frame meets them, keys held before the first look and while the server repeats them, and no change
// while another window has the focus.
#include "INPDisplayTestSupport.h"
#include "LinuxMessagePump.h"

#include <set>

namespace
{
using inptest::HeldBeforeTheFirstLook;
using inptest::INPDISPLAYTEST;
using inptest::PollCases;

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
    ASSERT_NO_FATAL_FAILURE(CheckPressAndRelease(keyboard->GetButton(key.id), {"keydown", key.symbol},
                                                 {"keyup", key.symbol},
                                                 [&] { EXPECT_TRUE(OthersUp({key.id})); }));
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

// Taps and held keys between two polls, the key's press and release events in between as a slow frame
// meets them.
TEST_F(INPLinuxDeviceKeyboardGLTest, PressesAndReleasesBetweenTwoPollsAreEachSeen)
{
  CheckPolls(keyboard->GetButton(INPBUTTON_ID_A), PollCases("keydown", "keyup", "a", "tap"),
             [&] { EXPECT_TRUE(OthersUp({INPBUTTON_ID_A})); });
}

// A key that is down when a keyboard first looks at a screen: the keyboard is made after it went down.
TEST_F(INPLinuxDeviceKeyboardGLTest, AKeyHeldBeforeTheFirstLookReadsHeld)
{
  ASSERT_TRUE(Xdotool({"keydown", "space"}));
  keyboard = MakeDevice(XT("keyboard"));
  ASSERT_NE(keyboard, nullptr);
  CheckPolls(keyboard->GetButton(INPBUTTON_ID_SPACE), {HeldBeforeTheFirstLook("keyup", "space")},
             [&] { EXPECT_TRUE(OthersUp({INPBUTTON_ID_SPACE})); });
}

// A new window of the screen is a first look too: what its earlier window was sent is not read.
TEST_F(INPLinuxDeviceKeyboardGLTest, ANewWindowIsLookedAtAfresh)
{
  INPBUTTON* letter = keyboard->GetButton(INPBUTTON_ID_A);
  INPBUTTON* space = keyboard->GetButton(INPBUTTON_ID_SPACE);
  ASSERT_TRUE(Xdotool({"keydown", "a", "sleep", "0.05", "keyup", "a", "keydown", "space"}));
  screen->Delete();
  ASSERT_TRUE(screen->CreateFinalWindow());
  ASSERT_TRUE(Focus(true));
  ASSERT_TRUE(keyboard->Update());
  EXPECT_EQ(letter->GetState(), INPBUTTON_STATE_UP);
  EXPECT_EQ(space->GetState(), INPBUTTON_STATE_HELD);
  ASSERT_TRUE(Xdotool({"keyup", "space"}));
}

// Keys sent to a screen the keyboard no longer polls are not read, now or when it comes back to it:
// coming back is a first look.
TEST_F(INPLinuxDeviceKeyboardGLTest, KeysSentToAScreenNoLongerPolledAreNotRead)
{
  GRPLINUXSCREEN other;
  ASSERT_NO_FATAL_FAILURE(OpenWindow(other));
  INPBUTTON* letter = keyboard->GetButton(INPBUTTON_ID_A);
  ASSERT_TRUE(keyboard->SetScreen(&other));

  // The first screen has the focus and is sent a tap; the keyboard looks at the other one.
  ASSERT_TRUE(Focus(true));
  ASSERT_TRUE(Xdotool({"keydown", "a", "sleep", "0.05", "keyup", "a"}));
  XSetInputFocus(display, other.GetWindow(), RevertToParent, CurrentTime);
  XSync(display, False);
  ASSERT_TRUE(WaitFor([&] { return other.IsForeground(); }));
  ASSERT_TRUE(keyboard->Update());
  EXPECT_EQ(letter->GetState(), INPBUTTON_STATE_UP);

  ASSERT_TRUE(keyboard->SetScreen(screen.get()));
  ASSERT_TRUE(Focus(true));
  ASSERT_TRUE(keyboard->Update());
  EXPECT_EQ(letter->GetState(), INPBUTTON_STATE_UP);
  ASSERT_TRUE(keyboard->Update());
  EXPECT_EQ(letter->GetState(), INPBUTTON_STATE_UP);

  // The same while it polls no screen at all.
  ASSERT_TRUE(keyboard->SetScreen(nullptr));
  ASSERT_TRUE(Xdotool({"keydown", "a", "sleep", "0.05", "keyup", "a"}));
  EXPECT_FALSE(keyboard->Update());
  ASSERT_TRUE(keyboard->SetScreen(screen.get()));
  ASSERT_TRUE(keyboard->Update());
  EXPECT_EQ(letter->GetState(), INPBUTTON_STATE_UP);
}

// A key held long enough for the server to repeat it stays one press: the repeats the server makes
// (seen by another client, which asked for nothing else) are no new presses.
TEST_F(INPLinuxDeviceKeyboardGLTest, AKeyTheServerRepeatsStaysOnePress)
{
  Display* watcher = XOpenDisplay(nullptr);
  ASSERT_NE(watcher, nullptr);
  XSelectInput(watcher, screen->GetWindow(), KeyPressMask);
  XSync(watcher, False);
  INPBUTTON* letter = keyboard->GetButton(INPBUTTON_ID_A);

  ASSERT_TRUE(Xdotool({"keydown", "a"}));
  ASSERT_TRUE(keyboard->Update());
  EXPECT_EQ(letter->GetState(), INPBUTTON_STATE_PRESSED);
  EXPECT_TRUE(letter->IsPressedWithRelease());
  // The first press, then a repeat: the keyboard's connection was sent its own by then.
  int presses = 0;
  const bool repeated = WaitFor(
      [&]
      {
        while (XPending(watcher) > 0)
        {
          XEvent event;
          XNextEvent(watcher, &event);
          presses += event.type == KeyPress ? 1 : 0;
        }
        return presses >= 2;
      });
  XCloseDisplay(watcher);
  ASSERT_TRUE(repeated) << "the server repeated no key";
  ASSERT_TRUE(keyboard->Update());
  EXPECT_EQ(letter->GetState(), INPBUTTON_STATE_HELD);
  EXPECT_FALSE(letter->IsPressedWithRelease());
  ASSERT_TRUE(Xdotool({"keyup", "a"}));
  ASSERT_TRUE(keyboard->Update());
  EXPECT_EQ(letter->GetState(), INPBUTTON_STATE_RELEASED);
}

// The frame loop's message pump hands the window one event a frame, a key's among them: the keyboard
// reads those as well as those still waiting in the connection.
TEST_F(INPLinuxDeviceKeyboardGLTest, KeysThePumpHandedTheWindowAreRead)
{
  INPBUTTON* letter = keyboard->GetButton(INPBUTTON_ID_A);
  INPBUTTON* space = keyboard->GetButton(INPBUTTON_ID_SPACE);
  ASSERT_TRUE(Xdotool({"keydown", "a", "sleep", "0.05", "keyup", "a"}));
  XSync(display, False);
  LINUXMESSAGEPUMP* pump = LINUXMESSAGEPUMP::GetInstance();
  ASSERT_NE(pump, nullptr);
  // Every event the window was sent goes through the pump; then one more tap waits in the connection.
  while (pump->Update())
  {
  }
  ASSERT_TRUE(Xdotool({"keydown", "space", "sleep", "0.05", "keyup", "space"}));
  ASSERT_TRUE(keyboard->Update());
  EXPECT_EQ(letter->GetState(), INPBUTTON_STATE_PRESSED);
  EXPECT_EQ(space->GetState(), INPBUTTON_STATE_PRESSED);
  ASSERT_TRUE(keyboard->Update());
  EXPECT_EQ(letter->GetState(), INPBUTTON_STATE_RELEASED);
  EXPECT_EQ(space->GetState(), INPBUTTON_STATE_RELEASED);
}
} // namespace
