/*
 * Holds the state of the output surface that does not depend on the platform, and passes each size
 * change on to the viewports and then to the listeners. The constructor registers the event types
 * and the destructor deregisters them in reverse order. SetSize stores the new size before
 * anything is posted, so a handler that asks the screen for its size already reads the new one.
 */
#include "GRPScreen.h"

#include "GRPViewport.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "GRPXEvent.h"

GRPSCREEN::GRPSCREEN()
{
  Clean();
  RegisterEvent(GRPSCREENEVENT_FIRST);
  RegisterEvent(GRPSCREENEVENT_RESIZED);
  RegisterEvent(GRPSCREENEVENT_LAST);
}

GRPSCREEN::~GRPSCREEN()
{
  DeRegisterEvent(GRPSCREENEVENT_LAST);
  DeRegisterEvent(GRPSCREENEVENT_RESIZED);
  DeRegisterEvent(GRPSCREENEVENT_FIRST);
}

bool GRPSCREEN::Resize(uint32_t, uint32_t)
{
  return true;
}

void GRPSCREEN::ShowCursor(bool) {}

void GRPSCREEN::SetPosition(int32_t x, int32_t y)
{
  SetPositionX(x);
  SetPositionY(y);
}

bool GRPSCREEN::SetProperties(uint32_t width, uint32_t height, int32_t imageField, int32_t mode)
{
  SetWidth(width);
  SetHeight(height);
  SetImageField(imageField);
  SetMode(mode);
  return true;
}

bool GRPSCREEN::SetSize(uint32_t width, uint32_t height)
{
  SetWidth(width);
  SetHeight(height);
  GRPWALK<XVECTOR<GRPVIEWPORT*>> walk(this, viewports);
  while (GRPVIEWPORT* viewport = walk.Next())
  {
    GRPWATCH sized(viewport);
    viewport->SetWindowSize(static_cast<float>(width), static_cast<float>(height));
    // SetWindowSize posts an event whose handler may delete this viewport, so the watch is asked
    // before the pointer is used again.
    if (!sized.IsGone())
      viewport->UpdateProjection();
  }
  // With the screen deleted by a handler, building the event from this or posting it would touch
  // freed memory.
  if (walk.IsOwnerGone())
    return true;

  GRPXEVENT event(this, GRPSCREENEVENT_RESIZED);
  event.SetWidthHeight(static_cast<int32_t>(width), static_cast<int32_t>(height));
  PostEvent(&event);
  return true;
}

bool GRPSCREEN::AddViewport(GRPVIEWPORT* viewport)
{
  if (!viewport)
    return false;
  viewport->SetWindowSize(static_cast<float>(GetWidth()), static_cast<float>(GetHeight()));
  return viewports.Add(viewport);
}

GRPVIEWPORT* GRPSCREEN::GetViewport(uint32_t index) const
{
  return index < viewports.GetSize() ? viewports.Get(index) : nullptr;
}

bool GRPSCREEN::CopyViewport(uint32_t index, GRPVIEWPORT* target)
{
  GRPVIEWPORT* viewport = GetViewport(index);
  if (!viewport || !target)
    return false;
  viewport->UpdateProjection();
  target->CopyFrom(viewport);
  return true;
}

void GRPSCREEN::Clean()
{
  created = false;
  fullscreen = false;
  handle = nullptr;
  dpi = 0.0f;
  SetPosition(0, 0);
}
