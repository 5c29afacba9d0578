// Shared fixture of the tests that drive real input: a focused 800 x 600 window on the X display, real
// key and button events sent with xdotool, a device update repeated until what it reads has arrived, and
// the presses and releases a slow frame meets between two polls.
#pragma once

#include "GRPLinuxScreen.h"
#include "INPDevice.h"
#include "INPLinuxFactory.h"
#include "INPTestSupport.h"
#include "XClientTestSupport.h"
#include "XPublisher.h"

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace inptest
{
// One poll of a slow frame: the events sent since the poll before (none for an empty list), and what
// the poll reads: the state, and whether the press is taken (IsPressedWithRelease) at that poll.
struct POLLSTEP
{
  std::vector<std::string> sent;
  int32_t state;
  bool press;
};

struct POLLCASE
{
  std::string what;
  std::vector<POLLSTEP> steps;
};

// The cases of one button pressed and released between two polls: xdotool presses it with the words
// `down` and `button` ("keydown", "a") and releases it with `up` and `button`; a `tap` is a short press
// ("tap", "click"). Every event reaches the X server between two polls (xdotool has ended, its
// requests done), so each poll is a frame as slow as the sequence is long: a tap shorter than a frame
// is seen once, a held button goes pressed, held and released, and a frame that holds more than one
// press reads one.
inline std::vector<POLLCASE> PollCases(const std::string& down, const std::string& up,
                                       const std::string& button, const std::string& tap)
{
  const std::vector<std::string> quick = {down, button, "sleep", "0.05", up, button};
  return {
      {"a 50 ms " + tap,
       {{quick, INPBUTTON_STATE_PRESSED, true},
        {{}, INPBUTTON_STATE_RELEASED, false},
        {{}, INPBUTTON_STATE_UP, false}}},
      {"held across polls",
       {{{down, button}, INPBUTTON_STATE_PRESSED, true},
        {{}, INPBUTTON_STATE_HELD, false},
        {{}, INPBUTTON_STATE_HELD, false},
        {{up, button}, INPBUTTON_STATE_RELEASED, false},
        {{}, INPBUTTON_STATE_UP, false}}},
      {"two " + tap + "s",
       {{{down, button, up, button, down, button, up, button}, INPBUTTON_STATE_PRESSED, true},
        {{}, INPBUTTON_STATE_RELEASED, false},
        {{}, INPBUTTON_STATE_UP, false}}},
      {"pressed, released and pressed again",
       {{{down, button, up, button, down, button}, INPBUTTON_STATE_PRESSED, true},
        {{}, INPBUTTON_STATE_HELD, false},
        {{up, button}, INPBUTTON_STATE_RELEASED, false},
        {{}, INPBUTTON_STATE_UP, false}}},
      // A held button stays held, but the new press is reported.
      {"held, then released and pressed again",
       {{{down, button}, INPBUTTON_STATE_PRESSED, true},
        {{}, INPBUTTON_STATE_HELD, false},
        {{up, button, down, button}, INPBUTTON_STATE_HELD, true},
        {{up, button}, INPBUTTON_STATE_RELEASED, false},
        {{}, INPBUTTON_STATE_UP, false}}},
      {"a " + tap + " after a " + tap + "'s release was read",
       {{quick, INPBUTTON_STATE_PRESSED, true},
        {quick, INPBUTTON_STATE_PRESSED, true},
        {{}, INPBUTTON_STATE_RELEASED, false},
        {{}, INPBUTTON_STATE_UP, false}}},
  };
}

// A button down when a device first looks at a screen was pressed before it looked: it reads held, its
// press reported once, and its release (xdotool's words `up` and `button`) is seen.
inline POLLCASE HeldBeforeTheFirstLook(const std::string& up, const std::string& button)
{
  return {"held before the first look",
          {{{}, INPBUTTON_STATE_HELD, true},
           {{}, INPBUTTON_STATE_HELD, false},
           {{up, button}, INPBUTTON_STATE_RELEASED, false},
           {{}, INPBUTTON_STATE_UP, false}}};
}

class INPDISPLAYTEST : public INPTEST
{
protected:
  static constexpr uint32_t width = 800;
  static constexpr uint32_t height = 600;

  void SetUp() override
  {
    INPTEST::SetUp();
    screen = std::make_unique<GRPLINUXSCREEN>();
    ASSERT_NE(screen->GetDisplay(), nullptr) << "no X display";
    display = screen->GetDisplay();
    ASSERT_NO_FATAL_FAILURE(OpenWindow(*screen));
    ASSERT_EQ(screen->GetWidth(), width);
    ASSERT_EQ(screen->GetHeight(), height);
    ASSERT_TRUE(Focus(true));
  }

  void TearDown() override
  {
    device.reset();
    // Nothing stays pressed for the next test.
    Xdotool({"keyup", "space", "a", "Escape"});
    Xdotool({"mouseup", "1", "mouseup", "2", "mouseup", "3"});
    screen.reset();
    XPUBLISHER::DelInstance();
    INPTEST::TearDown();
  }

  // Gives the screen a window of the tests' size.
  static void OpenWindow(GRPLINUXSCREEN& target)
  {
    target.SetFullScreen(false);
    target.SetWidth(width);
    target.SetHeight(height);
    ASSERT_TRUE(target.SetBasicPixelFormat());
    ASSERT_TRUE(target.CreateFinalWindow());
  }

  // Gives the input focus to the window, or takes it away (to the root window); true once the screen
  // sees it so.
  bool Focus(bool toWindow)
  {
    const Window window = screen->GetWindow();
    if (toWindow)
    {
      XRaiseWindow(display, window);
      XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    else
    {
      XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    }
    XSync(display, False);
    return WaitFor([&] { return screen->IsForeground() == toWindow; });
  }

  // The device the factory makes under that name on the screen.
  INPDEVICE* MakeDevice(const XCHAR* name)
  {
    device.reset(inputFactory.CreateDevice(name, screen.get()));
    return device.get();
  }

  // Repeats the test (every 10 ms, for a minute at most: the limit only catches events that never
  // come); true once it holds.
  static bool WaitFor(const std::function<bool()>& test)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!test())
    {
      if (std::chrono::steady_clock::now() > end)
      {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // Updates the device until the button leaves the state it has; its new state, or the old one when
  // nothing arrived in time.
  int32_t UpdateUntilChanged(INPBUTTON* button)
  {
    const int32_t before = button->GetState();
    WaitFor(
        [&]
        {
          EXPECT_TRUE(device->Update());
          return button->GetState() != before;
        });
    return button->GetState();
  }

  // The button pressed with xdotool's words `press`, then released with `release`: it reads pressed
  // (and IsPressed), held, released (no longer IsPressed) and up over the updates; `othersUp` checks the
  // device's other buttons while it is held.
  void CheckPressAndRelease(INPBUTTON* button, const std::vector<std::string>& press,
                            const std::vector<std::string>& release, const std::function<void()>& othersUp)
  {
    ASSERT_EQ(button->GetState(), INPBUTTON_STATE_UP);
    ASSERT_TRUE(Xdotool(press));
    EXPECT_EQ(UpdateUntilChanged(button), INPBUTTON_STATE_PRESSED);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(device->Update());
    EXPECT_EQ(button->GetState(), INPBUTTON_STATE_HELD);
    othersUp();

    ASSERT_TRUE(Xdotool(release));
    EXPECT_EQ(UpdateUntilChanged(button), INPBUTTON_STATE_RELEASED);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_TRUE(device->Update());
    EXPECT_EQ(button->GetState(), INPBUTTON_STATE_UP);
  }

  // Each case from the button up: each step's events sent, one update, and what it reads checked, with
  // `othersUp` checking the device's other buttons after every poll.
  void CheckPolls(INPBUTTON* button, const std::vector<POLLCASE>& cases,
                  const std::function<void()>& othersUp)
  {
    for (const POLLCASE& item : cases)
    {
      SCOPED_TRACE(item.what);
      ASSERT_EQ(button->GetState(), INPBUTTON_STATE_UP);
      int poll = 0;
      for (const POLLSTEP& step : item.steps)
      {
        SCOPED_TRACE("poll " + std::to_string(++poll));
        if (!step.sent.empty())
        {
          ASSERT_TRUE(Xdotool(step.sent));
        }
        ASSERT_TRUE(device->Update());
        EXPECT_EQ(button->GetState(), step.state);
        EXPECT_EQ(button->IsPressedWithRelease(), step.press);
        othersUp();
      }
    }
  }

  INPLINUXFACTORY inputFactory;
  std::unique_ptr<GRPLINUXSCREEN> screen;
  Display* display = nullptr;
  std::unique_ptr<INPDEVICE> device;
};
} // namespace inptest
