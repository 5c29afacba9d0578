// The Linux input factory and what it makes, without a display: the devices by name, the keyboard's
// key table (identifiers, Windows key codes, characters) and the mouse's buttons and cursors.
#include "INPLinuxFactory.h"
#include "INPCursor.h"
#include "INPDevice.h"
#include "INPTestSupport.h"

#include <memory>

namespace
{
using inptest::INPTEST;

class INPLinuxFactoryTest : public INPTEST
{
protected:
  std::unique_ptr<INPDEVICE> Make(const XCHAR* name)
  {
    return std::unique_ptr<INPDEVICE>(factory.CreateDevice(name, nullptr));
  }

  INPLINUXFACTORY factory;
};

TEST_F(INPLinuxFactoryTest, DevicesByName)
{
  EXPECT_EQ(Make(XT("Keyboard")), nullptr);
  EXPECT_EQ(Make(XT("MOUSE")), nullptr);
  EXPECT_EQ(Make(XT("joystick")), nullptr);
  EXPECT_EQ(Make(XT("")), nullptr);
  EXPECT_EQ(Make(nullptr), nullptr);

  std::unique_ptr<INPDEVICE> keyboard = Make(XT("keyboard"));
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(keyboard->GetType(), INPDEVICE_TYPE_KEYBOARD);
  EXPECT_TRUE(keyboard->IsEnabled());
  EXPECT_TRUE(keyboard->IsCreated());

  std::unique_ptr<INPDEVICE> mouse = Make(XT("mouse"));
  ASSERT_NE(mouse, nullptr);
  EXPECT_EQ(mouse->GetType(), INPDEVICE_TYPE_MOUSE);
  EXPECT_TRUE(mouse->IsEnabled());
  EXPECT_TRUE(mouse->IsCreated());
}

struct KEYCASE
{
  int32_t index;
  int32_t id;
  uint16_t keyCode;
  uint16_t character;
};

TEST_F(INPLinuxFactoryTest, KeyboardKeyTable)
{
  std::unique_ptr<INPDEVICE> keyboard = Make(XT("keyboard"));
  ASSERT_NE(keyboard, nullptr);
  ASSERT_EQ(keyboard->GetNumberButtons(), 92u);

  // Position in the list, button identifier, Windows virtual-key code, character. The identifiers stand
  // as numbers here on purpose: the key table is written with the INPBUTTON_ID_* names, and this pins the
  // values those names stand for (the game's files store them in command ids).
  const KEYCASE cases[] = {
      {0, 1, 8, 8},        // Backspace
      {1, 2, 9, 0},        // Tab
      {2, 3, 13, 10},      // Return types a line feed
      {3, 5, 27, 0},       // Escape
      {5, 7, 161, 0},      // right Shift
      {6, 8, 160, 0},      // left Shift
      {9, 11, 165, 0},     // right Alt
      {11, 20, 188, ','},  // comma
      {13, 22, 190, '.'},  // period
      {14, 28, 32, ' '},   // Space
      {15, 29, 33, 0},     // Page Up
      {19, 33, 37, 0},     // Left
      {20, 34, 38, 0},     // Up
      {21, 35, 39, 0},     // Right
      {22, 36, 40, 0},     // Down
      {24, 38, 46, 0},     // Delete
      {25, 39, 48, '0'},   // digit 0
      {34, 48, 57, '9'},   // digit 9
      {35, 49, 65, 'A'},   // A
      {38, 52, 68, 'D'},   // D
      {57, 71, 87, 'W'},   // W
      {60, 74, 90, 'Z'},   // Z
      {61, 75, 144, 0},    // Num Lock
      {62, 76, 96, 0},     // keypad 0
      {63, 77, 97, 0},     // keypad 1
      {64, 78, 98, 0},     // keypad 2
      {71, 85, 105, 0},    // keypad 9
      {72, 86, 106, 0},    // keypad *
      {73, 87, 107, '+'},  // keypad +
      {74, 88, 109, '-'},  // keypad -
      {75, 89, 110, ','},  // keypad decimal types a comma
      {76, 90, 111, '\\'}, // keypad / types a backslash
      {77, 91, 112, 0},    // F1
      {88, 102, 123, 0},   // F12
      {89, 103, 44, 0},    // Print Screen
      {90, 104, 145, 0},   // Scroll Lock
      {91, 105, 19, 0},    // Pause
  };
  for (const KEYCASE& key : cases)
  {
    INPBUTTON* button = keyboard->GetButtonByIndex(key.index);
    EXPECT_EQ(button->GetID(), key.id) << "index " << key.index;
    EXPECT_EQ(button->GetKeyCode(), key.keyCode) << "index " << key.index;
    EXPECT_EQ(button->GetCharacter(), key.character) << "index " << key.index;
    EXPECT_EQ(button->GetState(), INPBUTTON_STATE_UP);
    EXPECT_EQ(keyboard->GetButton(key.id), button);
  }
  EXPECT_EQ(keyboard->GetButtonByCode(110)->GetID(), 89);

  // Identifiers that belong to no key.
  for (int32_t id : {0, 4, 13, 19, 23, 27, 106, 108})
  {
    EXPECT_FALSE(keyboard->IsButtonAvailable(id)) << id;
    EXPECT_EQ(keyboard->GetButton(id)->GetState(), INPBUTTON_STATE_NONE) << id;
  }
  EXPECT_EQ(keyboard->GetNumberCursors(), 0u);
}

TEST_F(INPLinuxFactoryTest, KeyboardReleaseDropsEveryPress)
{
  std::unique_ptr<INPDEVICE> keyboard = Make(XT("keyboard"));
  ASSERT_NE(keyboard, nullptr);
  INPBUTTON* space = keyboard->GetButton(INPBUTTON_ID_SPACE);
  space->Poll(true, false);
  EXPECT_TRUE(keyboard->Release());
  for (uint32_t index = 0; index < keyboard->GetNumberButtons(); index++)
  {
    EXPECT_TRUE(keyboard->GetButtonByIndex(static_cast<int32_t>(index))->IsLatched());
  }
  EXPECT_FALSE(space->IsPressed());
}

TEST_F(INPLinuxFactoryTest, MouseButtonsAndCursors)
{
  std::unique_ptr<INPDEVICE> mouse = Make(XT("mouse"));
  ASSERT_NE(mouse, nullptr);
  ASSERT_EQ(mouse->GetNumberButtons(), 3u);
  // Right, left, middle, with the Windows button codes; identifiers as numbers, as in the key table.
  const KEYCASE cases[] = {{0, 106, 2, 0}, {1, 107, 1, 0}, {2, 108, 4, 0}};
  for (const KEYCASE& key : cases)
  {
    INPBUTTON* button = mouse->GetButtonByIndex(key.index);
    EXPECT_EQ(button->GetID(), key.id);
    EXPECT_EQ(button->GetKeyCode(), key.keyCode);
    EXPECT_EQ(button->GetCharacter(), 0);
  }
  ASSERT_EQ(mouse->GetNumberCursors(), 3u);
  for (int32_t index = 0; index < 3; index++)
  {
    EXPECT_EQ(mouse->GetCursorByIndex(index)->GetID(), 1);
  }
  EXPECT_EQ(mouse->GetCursor(1), mouse->GetCursorByIndex(0));
  EXPECT_EQ(mouse->GetCursor(2), nullptr);
  EXPECT_EQ(mouse->GetCursorByIndex(3), nullptr);
  EXPECT_EQ(mouse->GetCursorChanged(), nullptr);
  // The mouse keeps the base behaviour.
  EXPECT_FALSE(mouse->Release());
}

TEST_F(INPLinuxFactoryTest, WithoutAScreenNothingIsPolled)
{
  std::unique_ptr<INPDEVICE> keyboard = Make(XT("keyboard"));
  std::unique_ptr<INPDEVICE> mouse = Make(XT("mouse"));
  ASSERT_NE(keyboard, nullptr);
  ASSERT_NE(mouse, nullptr);
  EXPECT_TRUE(keyboard->SetScreen(nullptr));
  EXPECT_TRUE(mouse->SetScreen(nullptr));
  EXPECT_FALSE(keyboard->Update());
  EXPECT_FALSE(mouse->Update());
  EXPECT_EQ(keyboard->GetButtonState(INPBUTTON_ID_SPACE), INPBUTTON_STATE_UP);
  EXPECT_EQ(mouse->GetButtonState(INPBUTTON_ID_MOUSELEFT), INPBUTTON_STATE_UP);
  EXPECT_EQ(mouse->GetCursorByIndex(0)->GetX(), 0.0f);
}
} // namespace
