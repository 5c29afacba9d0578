// The engine's output surface: size, position and pixel mode of what is drawn, and the subject that
// tells listeners the size changed (event GRPSCREENEVENT_RESIZED). Made and deleted through the graphics
// factory. A handler of the events its resize posts may delete the screen or a listed viewport (taking
// it off the list first), or list another: the resize stops on a screen that went, sizes each viewport
// only while it is listed, and leaves one listed meanwhile to the next resize.
#pragma once

#include "GRPProperties.h"
#include "GRPWatchable.h"
#include "XSubject.h"
#include "XVector.h"

class GRPVIEWPORT;

// Event types the screen registers with the publisher; only GRPSCREENEVENT_RESIZED is posted.
constexpr uint32_t GRPSCREENEVENT_FIRST = 0x2003;
constexpr uint32_t GRPSCREENEVENT_RESIZED = 0x2004;
constexpr uint32_t GRPSCREENEVENT_LAST = 0x2005;

class GRPSCREEN : public GRPPROPERTIES, public XSUBJECT, public GRPWATCHABLE
{
public:
  GRPSCREEN();
  ~GRPSCREEN() override;
  GRPSCREEN(const GRPSCREEN&) = delete;
  GRPSCREEN& operator=(const GRPSCREEN&) = delete;

  // Opens the window; the option is the platform's.
  virtual bool Create(int32_t option) = 0;
  // Shows what was drawn (buffer swap); false when there is nothing to show it on.
  virtual bool Update() = 0;
  // Closes the window.
  virtual bool Delete() = 0;
  // Gives the window a client area of this size, then SetSize.
  virtual bool Resize(uint32_t width, uint32_t height);
  virtual void ShowCursor(bool show);

  // True while a window and its drawing surface exist.
  bool IsCreated() const { return created; }
  bool IsFullScreen() const { return fullscreen; }
  void SetFullScreen(bool value) { fullscreen = value; }
  // The native window, read by the input devices for their foreground tests.
  void* GetHandle() const { return handle; }
  void SetPosition(int32_t x, int32_t y);
  float GetDPI() const { return dpi; }
  void SetDPI(float value) { dpi = value; }
  // Stores the four values; true.
  bool SetProperties(uint32_t width, uint32_t height, int32_t imageField, int32_t mode);
  // Stores the size, gives it to every viewport of the list as window size (each posts it) and rebuilds
  // their projections, then posts GRPSCREENEVENT_RESIZED with it; true.
  bool SetSize(uint32_t width, uint32_t height);
  // Gives the viewport the screen's size as window size and keeps it in the list, which does not own
  // it: whoever deletes a listed viewport takes it off the list first (a scene does at its end) or
  // deletes the screen first. False for null.
  bool AddViewport(GRPVIEWPORT* viewport);
  XVECTOR<GRPVIEWPORT*>* GetViewports() { return &viewports; }
  // The listed viewport at the index; null when there is none.
  GRPVIEWPORT* GetViewport(uint32_t index) const;
  // Brings the projection of the listed viewport at the index up to date and copies that viewport
  // into the target; false, the target untouched, when there is no viewport at the index or no target.
  bool CopyViewport(uint32_t index, GRPVIEWPORT* target);

protected:
  void SetCreated(bool value) { created = value; }
  void SetHandle(void* value) { handle = value; }

private:
  void Clean();

  bool created;
  bool fullscreen;
  void* handle;
  float dpi;
  XVECTOR<GRPVIEWPORT*> viewports;
};
