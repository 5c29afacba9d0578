// Buttons and the device base: the state protocol a device update follows, the press latch, press
// times, and the lookups that give the null button for keys that do not exist.
#include "INPButton.h"
#include "INPDevice.h"
#include "INPTestSupport.h"

#include <vector>

namespace
{
using inptest::INPTEST;

// A device with the buttons the test gives it.
class TESTDEVICE : public INPDEVICE
{
public:
  TESTDEVICE()
  {
    SetEnabled(true);
    SetType(INPDEVICE_TYPE_KEYBOARD);
  }
  ~TESTDEVICE() override { buttons.DeleteContents(); }
  bool SetScreen(GRPSCREEN*) override { return true; }
  XVECTOR<INPBUTTON*>* GetButtons() override { return withList ? &buttons : nullptr; }

  XVECTOR<INPBUTTON*> buttons;
  bool withList = true;
};

class INPButtonTest : public INPTEST
{
};

// One poll of a key, remembering whether it was down at the previous one, as the devices do.
struct KEY
{
  INPBUTTON* button;
  bool down = false;

  void Poll(bool now)
  {
    button->Poll(now, down);
    down = now;
  }
};

TEST_F(INPButtonTest, NewButtonIsUpAndRead)
{
  INPBUTTON button;
  EXPECT_TRUE(button.IsRead());
  EXPECT_FALSE(button.IsLatched());
  EXPECT_EQ(button.GetValue(), 0.0f);
  EXPECT_EQ(button.GetState(), INPBUTTON_STATE_UP);
  EXPECT_FALSE(button.IsPressed());
  EXPECT_EQ(button.GetTimePressed(), 0u);
}

TEST_F(INPButtonTest, CreateButtonCutsCodesTo16BitsAndAppends)
{
  EXPECT_FALSE(INPBUTTON::CreateButton(nullptr, 65, INPBUTTON_ID_A, 'A'));

  XVECTOR<INPBUTTON*> list;
  ASSERT_TRUE(INPBUTTON::CreateButton(&list, 0x10041, INPBUTTON_ID_A, 0x20041));
  ASSERT_EQ(list.GetSize(), 1u);
  EXPECT_EQ(list.Get(0)->GetKeyCode(), 0x41);
  EXPECT_EQ(list.Get(0)->GetCharacter(), 0x41);
  EXPECT_EQ(list.Get(0)->GetID(), INPBUTTON_ID_A);
  EXPECT_EQ(list.Get(0)->GetState(), INPBUTTON_STATE_UP);
  list.DeleteContents();
}

// The state sequence of a key seen down for some polls, then up.
struct SEQUENCECASE
{
  std::vector<bool> polls;
  std::vector<int32_t> states;
};

TEST_F(INPButtonTest, StatesFollowThePolls)
{
  const SEQUENCECASE cases[] = {
      // pressed this frame, held, released this frame, up
      {{true, true, true, false, false},
       {INPBUTTON_STATE_PRESSED, INPBUTTON_STATE_HELD, INPBUTTON_STATE_HELD, INPBUTTON_STATE_RELEASED,
        INPBUTTON_STATE_UP}},
      // down for one poll only
      {{true, false, false}, {INPBUTTON_STATE_PRESSED, INPBUTTON_STATE_RELEASED, INPBUTTON_STATE_UP}},
      // up all along
      {{false, false}, {INPBUTTON_STATE_UP, INPBUTTON_STATE_UP}},
      // two presses in a row
      {{true, false, true, true, false},
       {INPBUTTON_STATE_PRESSED, INPBUTTON_STATE_RELEASED, INPBUTTON_STATE_PRESSED, INPBUTTON_STATE_HELD,
        INPBUTTON_STATE_RELEASED}},
  };
  for (const SEQUENCECASE& sequence : cases)
  {
    INPBUTTON button;
    KEY key{&button};
    for (size_t poll = 0; poll < sequence.polls.size(); poll++)
    {
      key.Poll(sequence.polls[poll]);
      EXPECT_EQ(button.GetState(), sequence.states[poll]) << "poll " << poll;
    }
  }
}

TEST_F(INPButtonTest, ShortPressBetweenReadsIsReportedOnce)
{
  INPBUTTON button;
  KEY key{&button};
  key.Poll(true);
  key.Poll(false);
  // Nobody read the press: it stays pressed, latched.
  EXPECT_TRUE(button.IsLatched());
  EXPECT_EQ(button.GetState(), INPBUTTON_STATE_RELEASED);
  EXPECT_TRUE(button.IsPressed());
  EXPECT_FALSE(button.IsLatched());
  EXPECT_FALSE(button.IsPressed());
}

TEST_F(INPButtonTest, PressReadWhileHeldEndsWithTheRelease)
{
  INPBUTTON button;
  KEY key{&button};
  key.Poll(true);
  EXPECT_FALSE(button.IsRead());
  EXPECT_TRUE(button.IsPressed());
  key.Poll(true);
  key.Poll(false);
  EXPECT_FALSE(button.IsLatched());
  EXPECT_FALSE(button.IsPressed());
}

TEST_F(INPButtonTest, StateReadsCountAsReadsOfThePress)
{
  // A key held over several frames whose state the game reads on the first frame only: once it is up,
  // the press is over, and no later IsPressed reports it again.
  INPBUTTON button;
  KEY key{&button};
  key.Poll(true);
  EXPECT_EQ(button.GetState(), INPBUTTON_STATE_PRESSED);
  key.Poll(true);
  key.Poll(true);
  key.Poll(false);
  EXPECT_FALSE(button.IsLatched());
  EXPECT_FALSE(button.IsPressed());
}

TEST_F(INPButtonTest, PressedWithReleaseReportsAHeldKeyOnce)
{
  INPBUTTON button;
  KEY key{&button};
  key.Poll(true);
  EXPECT_TRUE(button.IsPressedWithRelease());
  for (int frame = 0; frame < 5; frame++)
  {
    key.Poll(true);
    EXPECT_FALSE(button.IsPressedWithRelease()) << "frame " << frame;
    EXPECT_EQ(button.GetState(), INPBUTTON_STATE_HELD);
  }
  key.Poll(false);
  EXPECT_FALSE(button.IsPressedWithRelease());
  key.Poll(true);
  EXPECT_TRUE(button.IsPressedWithRelease());
}

TEST_F(INPButtonTest, PressTimeRunsFromThePress)
{
  INPBUTTON button;
  KEY key{&button};
  EXPECT_EQ(button.GetTimePressed(), 0u);
  key.Poll(true);
  inptest::AdvanceMilliSeconds(250);
  key.Poll(true);
  inptest::AdvanceMilliSeconds(250);
  key.Poll(true);
  EXPECT_EQ(button.GetTimePressed(), 500u);

  EXPECT_TRUE(button.SetTimePressed(2000));
  inptest::AdvanceMilliSeconds(30);
  EXPECT_EQ(button.GetTimePressed(), 2030u);

  // Released unread: the press is reported once more, then it is over.
  key.Poll(false);
  EXPECT_TRUE(button.IsPressed());
  EXPECT_EQ(button.GetTimePressed(), 0u);
}

TEST(INPButtonNoFactoryTest, WithoutTimerPressTimesAreZero)
{
  XFACTORY* previous = XFACTORY::GetInstance();
  XFACTORY::SetInstance(nullptr);
  {
    INPBUTTON button;
    button.Poll(true, false);
    EXPECT_TRUE(button.IsPressed());
    EXPECT_EQ(button.GetTimePressed(), 0u);
    EXPECT_FALSE(button.SetTimePressed(10));
  }
  XFACTORY::SetInstance(previous);
}

class INPDeviceTest : public INPTEST
{
protected:
  void SetUp() override
  {
    INPTEST::SetUp();
    device = new TESTDEVICE;
    // Backspace, the keypad's decimal key, and a second button sharing the identifier of A.
    INPBUTTON::CreateButton(&device->buttons, 8, INPBUTTON_ID_BACKSPACE, 8);
    INPBUTTON::CreateButton(&device->buttons, 110, INPBUTTON_ID_KEYPADDECIMAL, ',');
    INPBUTTON::CreateButton(&device->buttons, 65, INPBUTTON_ID_A, 'A');
    INPBUTTON::CreateButton(&device->buttons, 66, INPBUTTON_ID_A, 'B');
  }

  void TearDown() override
  {
    delete device;
    INPTEST::TearDown();
  }

  TESTDEVICE* device = nullptr;
};

TEST_F(INPDeviceTest, BaseDefaults)
{
  EXPECT_TRUE(device->IsEnabled());
  EXPECT_FALSE(device->IsCreated());
  EXPECT_TRUE(device->Config(1, 2, 3, 4));
  EXPECT_FALSE(device->Release());
  EXPECT_TRUE(device->Update());
  EXPECT_EQ(device->GetCursors(), nullptr);
  EXPECT_EQ(device->GetNumberCursors(), 0u);
  EXPECT_EQ(device->GetCursor(1), nullptr);
  EXPECT_EQ(device->GetCursorByIndex(0), nullptr);
  EXPECT_EQ(device->GetCursorChanged(), nullptr);
}

TEST_F(INPDeviceTest, LookupsFindTheFirstMatch)
{
  EXPECT_EQ(device->GetNumberButtons(), 4u);
  EXPECT_EQ(device->GetButton(INPBUTTON_ID_A)->GetCharacter(), 'A');
  EXPECT_TRUE(device->IsButtonAvailable(INPBUTTON_ID_KEYPADDECIMAL));
  EXPECT_EQ(device->GetButtonByIndex(0)->GetID(), INPBUTTON_ID_BACKSPACE);
  EXPECT_EQ(device->GetButtonByIndex(3)->GetCharacter(), 'B');
  EXPECT_EQ(device->GetButtonByCode(110)->GetID(), INPBUTTON_ID_KEYPADDECIMAL);
  // Only the low 16 bits of the code count.
  EXPECT_EQ(device->GetButtonByCode(0x7006E)->GetID(), INPBUTTON_ID_KEYPADDECIMAL);
  EXPECT_EQ(device->GetButtonState(INPBUTTON_ID_BACKSPACE), INPBUTTON_STATE_UP);
}

TEST_F(INPDeviceTest, MissingButtonsGiveTheNullButton)
{
  INPBUTTON* null = device->GetButton(4);
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(null->GetState(), INPBUTTON_STATE_NONE);
  EXPECT_FALSE(null->IsPressed());
  EXPECT_FALSE(device->IsButtonAvailable(4));
  EXPECT_EQ(device->GetButtonState(4), INPBUTTON_STATE_NONE);
  EXPECT_EQ(device->GetButtonByIndex(-1), null);
  EXPECT_EQ(device->GetButtonByIndex(4), null);
  // A key code no button has gives the null button as well, never a null pointer.
  EXPECT_EQ(device->GetButtonByCode(111), null);

  device->withList = false;
  EXPECT_EQ(device->GetNumberButtons(), 0u);
  EXPECT_EQ(device->GetButton(INPBUTTON_ID_BACKSPACE), null);
  EXPECT_EQ(device->GetButtonByIndex(0), null);
  EXPECT_EQ(device->GetButtonByCode(8), null);
  EXPECT_EQ(device->GetButtonPressed(), nullptr);
}

TEST_F(INPDeviceTest, ButtonPressedIsTheFirstPressedByIndex)
{
  EXPECT_EQ(device->GetButtonPressed(), nullptr);

  INPBUTTON* decimal = device->GetButtonByIndex(1);
  INPBUTTON* letter = device->GetButtonByIndex(2);
  decimal->Poll(true, false);
  letter->Poll(true, false);
  EXPECT_FALSE(decimal->IsRead());
  EXPECT_EQ(device->GetButtonPressed(), decimal);
  // The buttons looked at count as read; the ones after the match were not looked at.
  EXPECT_TRUE(decimal->IsRead());
  EXPECT_FALSE(letter->IsRead());
}
} // namespace
