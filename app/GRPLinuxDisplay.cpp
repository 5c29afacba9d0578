#include "GRPLinuxDisplay.h"

#include <X11/Xlib.h>

#include <cstdlib> // Required for: getenv
#include <mutex>
#include <new> // Required for: std::nothrow

std::shared_ptr<GRPLINUXDISPLAY> GRPLINUXDISPLAY::Open()
{
  // Only a connection that some holder still keeps is handed out again: the last holder closes it.
  static std::mutex lock;
  static std::weak_ptr<GRPLINUXDISPLAY> current;

  const char* given = getenv("DISPLAY");
  const std::string wanted = given ? given : "";
  std::lock_guard<std::mutex> hold(lock);
  std::shared_ptr<GRPLINUXDISPLAY> connection = current.lock();
  // DISPLAY may name another display by now (a program may point it elsewhere between two screens).
  if (connection && connection->name == wanted)
    return connection;
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return nullptr;
  connection.reset(new (std::nothrow) GRPLINUXDISPLAY(display, wanted));
  if (!connection)
  {
    XCloseDisplay(display);
    return nullptr;
  }
  current = connection;
  return connection;
}

GRPLINUXDISPLAY::GRPLINUXDISPLAY(Display* opened, const std::string& openedname)
    : display(opened), name(openedname)
{
}

GRPLINUXDISPLAY::~GRPLINUXDISPLAY()
{
  XCloseDisplay(display);
}
