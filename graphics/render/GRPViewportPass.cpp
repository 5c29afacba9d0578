#include "GRPViewportPass.h"

#include "GRPScene.h"
#include "GRPViewport.h"

#include <GL/glew.h>

GRPVIEWPORTPASS::GRPVIEWPORTPASS(const XCHAR* name) : GRPPASS(name)
{
  clone = true;
  clearmask = GL_DEPTH_BUFFER_BIT;
}

bool GRPVIEWPORTPASS::Ini()
{
  CreateViewport(1);
  if (createdownviewport && viewport)
  {
    viewport->SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
    viewport->SetPosition(rect.x1, rect.y1);
    viewport->SetSize(rect.x2 - rect.x1, rect.y2 - rect.y1);
  }
  if (!camera && scene && !cameraname.IsEmpty())
    SetCamera(scene->FindCamera(cameraname.Get()));
  return true;
}

void GRPVIEWPORTPASS::Begin()
{
  // The GL clears the whole buffer whatever the viewport: the scissor keeps the depth clear inside the
  // rectangle, or the passes after this one would find the frame's depth gone.
  if (createdownviewport && viewport)
  {
    float width = 0.0f;
    float height = 0.0f;
    viewport->GetPixelSize(width, height);
    // The pixels the viewport covers, truncated as the viewport truncates them.
    const int32_t x = static_cast<int32_t>(width * rect.x1);
    const int32_t y = static_cast<int32_t>(height * rect.y1);
    SetScissor(true, x, y, x + static_cast<int32_t>(width * (rect.x2 - rect.x1)),
               y + static_cast<int32_t>(height * (rect.y2 - rect.y1)));
    renderstate |= GRPPASSSTATE_SCISSOR;
  }
  GRPPASS::Begin();
}

void GRPVIEWPORTPASS::End()
{
  SetScissor(false, 0, 0, 0, 0);
  ApplyState();
  GRPPASS::End();
}
