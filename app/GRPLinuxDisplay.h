// The process's connection to the X display that DISPLAY names, shared by whoever holds it and
// closed when the last holder lets it go. The window-size check of a start and the screen made after
// it take the same one, so the server never sees its last client leave between the two: a server
// without -noreset resets then and refuses the connection that comes during the reset.
#pragma once

#include <memory>
#include <string>

// Xlib's own type, declared here so that no X11 header (and its macros) reaches the users.
struct _XDisplay;

class GRPLINUXDISPLAY
{
public:
  // The connection held elsewhere to the display that DISPLAY names now, or a new one; null, after
  // no word of its own, when it cannot be opened. Any thread; the connection itself is for one.
  static std::shared_ptr<GRPLINUXDISPLAY> Open();

  // Closes the connection.
  ~GRPLINUXDISPLAY();
  GRPLINUXDISPLAY(const GRPLINUXDISPLAY&) = delete;
  GRPLINUXDISPLAY& operator=(const GRPLINUXDISPLAY&) = delete;

  // Xlib's Display: never null.
  _XDisplay* Get() const { return display; }

private:
  GRPLINUXDISPLAY(_XDisplay* opened, const std::string& openedname);

  _XDisplay* display;
  // DISPLAY as it was when the connection was opened.
  std::string name;
};
