// Shared fixture of the tests that drive real input: a focused 800 x 600 window on the X display, real
// key and button events sent with xdotool, and a device update repeated until what it reads has arrived.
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
#include <thread>

namespace inptest
{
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
    screen->SetFullScreen(false);
    screen->SetWidth(width);
    screen->SetHeight(height);
    ASSERT_TRUE(screen->SetBasicPixelFormat());
    ASSERT_TRUE(screen->CreateFinalWindow());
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

  INPLINUXFACTORY inputFactory;
  std::unique_ptr<GRPLINUXSCREEN> screen;
  Display* display = nullptr;
  std::unique_ptr<INPDEVICE> device;
};
} // namespace inptest
