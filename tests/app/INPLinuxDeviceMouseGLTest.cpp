// The mouse under the real pointer (xdotool through the X server): the position in window coordinates
// with y counted from the bottom and -1 outside, the three buttons, presses and releases that come
// between two polls as a slow frame meets them, a button held before the first look, a recorded drag,
// and no change while another window has the focus.
#include "INPCursor.h"
#include "INPDisplayTestSupport.h"

#include <string>

namespace
{
using inptest::HeldBeforeTheFirstLook;
using inptest::INPDISPLAYTEST;
using inptest::PollCases;

struct BUTTONCASE
{
  const char* button; // X button number
  int32_t id;
};

// The mouse's buttons, by their X button numbers.
const BUTTONCASE BUTTONS[] = {
    {"1", INPBUTTON_ID_MOUSELEFT}, {"3", INPBUTTON_ID_MOUSERIGHT}, {"2", INPBUTTON_ID_MOUSEMIDDLE}};

class INPLinuxDeviceMouseGLTest : public INPDISPLAYTEST
{
protected:
  void SetUp() override
  {
    INPDISPLAYTEST::SetUp();
    if (HasFatalFailure())
    {
      return;
    }
    mouse = MakeDevice(XT("mouse"));
    ASSERT_NE(mouse, nullptr);
    // The window's top-left corner on the desktop.
    Window child = 0;
    ASSERT_TRUE(XTranslateCoordinates(display, screen->GetWindow(), DefaultRootWindow(display), 0, 0, &left,
                                      &top, &child));
  }

  // Moves the pointer to that place of the window, counted in X's way from its top-left corner.
  bool MoveTo(int x, int y)
  {
    return Xdotool({"mousemove", std::to_string(left + x), std::to_string(top + y)});
  }

  // The pointer at the window's centre, read there.
  void PointAtTheCentre()
  {
    ASSERT_TRUE(MoveTo(400, 300));
    ASSERT_TRUE(UpdateUntilAt(400, 300));
  }

  // Updates until the first cursor reads that position.
  bool UpdateUntilAt(float x, float y)
  {
    INPCURSOR* cursor = mouse->GetCursorByIndex(0);
    return WaitFor(
        [&]
        {
          EXPECT_TRUE(mouse->Update());
          return cursor->GetX() == x && cursor->GetY() == y;
        });
  }

  // Every button but that one reads up.
  void ExpectOthersUp(int32_t pressed)
  {
    for (const BUTTONCASE& other : BUTTONS)
    {
      if (other.id != pressed)
      {
        EXPECT_EQ(mouse->GetButtonState(other.id), INPBUTTON_STATE_UP) << other.id;
      }
    }
  }

  INPDEVICE* mouse = nullptr;
  int left = 0;
  int top = 0;
};

struct POSITIONCASE
{
  int x, y;           // in the window, from its top-left corner, y down
  float readX, readY; // what the cursors read
};

TEST_F(INPLinuxDeviceMouseGLTest, PositionInWindowCoordinatesFromTheBottom)
{
  const POSITIONCASE cases[] = {
      {400, 300, 400, 300},                                        // centre
      {0, 600, 0, 0},                                              // bottom-left corner
      {800, 0, 800, 600},                                          // top-right corner
      {10, 590, 10, 10},    {799, 1, 799, 599}, {-5, 300, -1, -1}, // left of the window
      {400, -1, -1, -1},                                           // above its top edge
      {801, 300, -1, -1},   {400, 601, -1, -1}, {250, 100, 250, 500},
  };
  for (const POSITIONCASE& position : cases)
  {
    SCOPED_TRACE(std::to_string(position.x) + "," + std::to_string(position.y));
    ASSERT_TRUE(MoveTo(position.x, position.y));
    ASSERT_TRUE(UpdateUntilAt(position.readX, position.readY));
    for (int32_t index = 0; index < 3; index++)
    {
      INPCURSOR* cursor = mouse->GetCursorByIndex(index);
      EXPECT_EQ(cursor->GetX(), position.readX);
      EXPECT_EQ(cursor->GetY(), position.readY);
    }
    // Unmoved on the next update: no longer changed.
    EXPECT_TRUE(mouse->Update());
    EXPECT_FALSE(mouse->GetCursorByIndex(0)->IsChanged());
    EXPECT_EQ(mouse->GetCursorChanged(), nullptr);
  }

  // A move sets changed on every cursor for one update.
  ASSERT_TRUE(MoveTo(-20, -20));
  ASSERT_TRUE(UpdateUntilAt(-1, -1));
  ASSERT_TRUE(MoveTo(-30, -30));
  XSync(display, False);
  EXPECT_TRUE(mouse->Update());
  EXPECT_EQ(mouse->GetCursorChanged(), nullptr);
  ASSERT_TRUE(MoveTo(100, 100));
  ASSERT_TRUE(UpdateUntilAt(100, 500));
  EXPECT_EQ(mouse->GetCursorChanged(), mouse->GetCursorByIndex(0));
  for (int32_t index = 0; index < 3; index++)
  {
    EXPECT_TRUE(mouse->GetCursorByIndex(index)->IsChanged());
  }
}

TEST_F(INPLinuxDeviceMouseGLTest, ButtonsFollowRealPresses)
{
  ASSERT_NO_FATAL_FAILURE(PointAtTheCentre());
  for (const BUTTONCASE& press : BUTTONS)
  {
    SCOPED_TRACE(press.button);
    ASSERT_NO_FATAL_FAILURE(CheckPressAndRelease(mouse->GetButton(press.id), {"mousedown", press.button},
                                                 {"mouseup", press.button},
                                                 [&] { ExpectOthersUp(press.id); }));
  }
}

TEST_F(INPLinuxDeviceMouseGLTest, DragUpIsRecordedByTheLeftButtonsCursor)
{
  ASSERT_TRUE(MoveTo(400, 500));
  ASSERT_TRUE(UpdateUntilAt(400, 100));
  INPBUTTON* left = mouse->GetButton(INPBUTTON_ID_MOUSELEFT);
  INPCURSORMOTION* motion = mouse->GetCursorByIndex(1)->GetMotion();

  ASSERT_TRUE(Xdotool({"mousedown", "1"}));
  ASSERT_EQ(UpdateUntilChanged(left), INPBUTTON_STATE_PRESSED);
  EXPECT_TRUE(motion->IsRecording());
  for (int step = 1; step <= 5; step++)
  {
    ASSERT_TRUE(MoveTo(400, 500 - 60 * step));
    ASSERT_TRUE(UpdateUntilAt(400, 100.0f + 60.0f * step));
  }
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
  ASSERT_EQ(UpdateUntilChanged(left), INPBUTTON_STATE_RELEASED);

  EXPECT_TRUE(motion->IsComplete());
  EXPECT_EQ(motion->GetFirstPoint()->GetY(), 100.0f);
  EXPECT_EQ(motion->GetLastPoint()->GetY(), 400.0f);
  EXPECT_EQ(motion->GetDirection(true), INPCURSORMOTION_DIRECTION_UP);
  EXPECT_EQ(motion->GetDirection(false), INPCURSORMOTION_DIRECTION_UP);
  // The right button's cursor recorded nothing.
  EXPECT_FALSE(mouse->GetCursorByIndex(0)->GetMotion()->IsComplete());
}

TEST_F(INPLinuxDeviceMouseGLTest, NothingChangesWithoutTheFocus)
{
  ASSERT_NO_FATAL_FAILURE(PointAtTheCentre());
  ASSERT_TRUE(Focus(false));
  ASSERT_TRUE(MoveTo(100, 100));
  ASSERT_TRUE(Xdotool({"mousedown", "1"}));
  XSync(display, False);
  for (int frame = 0; frame < 5; frame++)
  {
    EXPECT_FALSE(mouse->Update());
  }
  EXPECT_EQ(mouse->GetCursorByIndex(0)->GetX(), 400.0f);
  EXPECT_EQ(mouse->GetCursorByIndex(0)->GetY(), 300.0f);
  EXPECT_EQ(mouse->GetButtonState(INPBUTTON_ID_MOUSELEFT), INPBUTTON_STATE_UP);

  ASSERT_TRUE(Focus(true));
  EXPECT_TRUE(mouse->Update());
  EXPECT_EQ(mouse->GetCursorByIndex(0)->GetX(), 100.0f);
  EXPECT_EQ(mouse->GetCursorByIndex(0)->GetY(), 500.0f);
  EXPECT_EQ(mouse->GetButtonState(INPBUTTON_ID_MOUSELEFT), INPBUTTON_STATE_PRESSED);
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
}

// Clicks and held buttons between two polls, the button's press and release events in between as a
// slow frame meets them.
TEST_F(INPLinuxDeviceMouseGLTest, PressesAndReleasesBetweenTwoPollsAreEachSeen)
{
  ASSERT_NO_FATAL_FAILURE(PointAtTheCentre());
  CheckPolls(mouse->GetButton(INPBUTTON_ID_MOUSELEFT), PollCases("mousedown", "mouseup", "1", "click"),
             [&] { ExpectOthersUp(INPBUTTON_ID_MOUSELEFT); });
}

// A click is that of its button only, and the wheel's steps (buttons 4 and 5) are no button's.
TEST_F(INPLinuxDeviceMouseGLTest, AClickBetweenTwoPollsIsItsButtonsOnly)
{
  ASSERT_NO_FATAL_FAILURE(PointAtTheCentre());
  for (const BUTTONCASE& press : BUTTONS)
  {
    SCOPED_TRACE(press.button);
    ASSERT_TRUE(Xdotool({"click", "4", "click", press.button, "click", "5"}));
    ASSERT_TRUE(mouse->Update());
    for (const BUTTONCASE& other : BUTTONS)
    {
      EXPECT_EQ(mouse->GetButtonState(other.id),
                other.id == press.id ? INPBUTTON_STATE_PRESSED : INPBUTTON_STATE_UP)
          << other.id;
    }
    ASSERT_TRUE(mouse->Update());
    EXPECT_EQ(mouse->GetButtonState(press.id), INPBUTTON_STATE_RELEASED);
    ASSERT_TRUE(mouse->Update());
    EXPECT_EQ(mouse->GetButtonState(press.id), INPBUTTON_STATE_UP);
  }
}

// A button that is down when a mouse first looks at a screen: its first update comes after it went down.
TEST_F(INPLinuxDeviceMouseGLTest, AButtonHeldBeforeTheFirstLookReadsHeld)
{
  ASSERT_TRUE(MoveTo(400, 300));
  ASSERT_TRUE(Xdotool({"mousedown", "3"}));
  CheckPolls(mouse->GetButton(INPBUTTON_ID_MOUSERIGHT), {HeldBeforeTheFirstLook("mouseup", "3")},
             [&] { ExpectOthersUp(INPBUTTON_ID_MOUSERIGHT); });
}

// A click sent to a screen the mouse no longer polls is not read when it comes back to it: coming back
// is a first look.
TEST_F(INPLinuxDeviceMouseGLTest, AClickSentToAScreenNoLongerPolledIsNotRead)
{
  GRPLINUXSCREEN other;
  ASSERT_NO_FATAL_FAILURE(OpenWindow(other));
  // The first screen's window over the other, the pointer on it.
  ASSERT_TRUE(Focus(true));
  ASSERT_NO_FATAL_FAILURE(PointAtTheCentre());
  INPBUTTON* left = mouse->GetButton(INPBUTTON_ID_MOUSELEFT);

  ASSERT_TRUE(mouse->SetScreen(&other));
  ASSERT_TRUE(Xdotool({"mousedown", "1", "sleep", "0.05", "mouseup", "1"}));
  ASSERT_TRUE(mouse->SetScreen(screen.get()));
  ASSERT_TRUE(mouse->Update());
  EXPECT_EQ(left->GetState(), INPBUTTON_STATE_UP);
  ASSERT_TRUE(mouse->Update());
  EXPECT_EQ(left->GetState(), INPBUTTON_STATE_UP);
}
} // namespace
