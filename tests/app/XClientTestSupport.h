// What the tests that act as another X client share: key and button events sent with xdotool (a
// constant command line, started without a shell) and close requests sent as a window manager does.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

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
  XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);
}
