// What the tests that act as another X client share: key and button events sent with xdotool (a
// constant command line, started without a shell), close requests sent as a window manager does, and
// requests about windows that may be gone by the time the server reads them.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

// Another client's windows can be destroyed between two requests about them (a list of the root's
// children, then each one's class): while one of these lives, the X errors of the program are
// passed over instead of ending it (Xlib's default), and each request answers its own failure.
class XErrorGuard
{
public:
  explicit XErrorGuard(Display* display) : display(display)
  {
    // Errors of requests sent before the guard are not its to hide.
    XSync(display, False);
    previous = XSetErrorHandler(PassOver);
  }
  ~XErrorGuard()
  {
    // Errors of requests sent under the guard arrive at the latest with this round trip.
    XSync(display, False);
    XSetErrorHandler(previous);
  }
  XErrorGuard(const XErrorGuard&) = delete;
  XErrorGuard& operator=(const XErrorGuard&) = delete;

private:
  static int PassOver(Display*, XErrorEvent*) { return 0; }

  Display* display;
  int (*previous)(Display*, XErrorEvent*) = nullptr;
};

// Runs xdotool with these arguments on the test's display and waits for it; true when it ran and
// succeeded.
inline bool Xdotool(std::vector<std::string> arguments)
{
  arguments.insert(arguments.begin(), "xdotool");
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child)
    return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Sends WM_DELETE_WINDOW to the window through a connection of its own, as a window manager does
// when its user closes the window.
inline void SendCloseRequest(unsigned long window)
{
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, display);
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  {
    // The window may close on its own first: its BadWindow must not end the sender.
    XErrorGuard guard(display);
    XSendEvent(display, window, False, NoEventMask, &event);
  }
  XCloseDisplay(display);
}
