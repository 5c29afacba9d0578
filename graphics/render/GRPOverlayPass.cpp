/*
 * Runs the two iterations of a plane that is first blended onto the screen and then written into
 * the stencil. Begin picks the set-up from currentiteration and hands over to GRPPASS::Begin,
 * which sends it to GL. The states are set anew in each iteration because the fields persist from
 * one iteration, and one frame, to the next. End acts after the second iteration alone.
 */
#include "GRPOverlayPass.h"

#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPMaterialLibrary.h"
#include "GRPShaderLibrary.h"
#include "GRPViewport.h"

#include <GL/glew.h>

namespace
{
GRPSHADERPROGRAM* LibraryProgram(const XCHAR* name)
{
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  return library ? library->GetProgramByName(name) : nullptr;
}
} // namespace

GRPOVERLAYPASS::GRPOVERLAYPASS(const XCHAR* name) : GRPBACKGROUNDPASS(name)
{
  passtype = GRPPASSTYPE_OVERLAY;
  priority = GRPPASSPRIORITY_FIRST;
  clearmask = 0;
  iterations = 2;
  uploadlights = false;
  planeprogram = LibraryProgram(XT("Overlay"));
}

bool GRPOVERLAYPASS::Ini()
{
  CreateViewport(GRPVIEWPORTTYPE_ORTHOGRAPHIC);
  if (createdownviewport && viewport)
  {
    viewport->SetType(GRPVIEWPORTTYPE_ORTHOGRAPHIC);
    viewport->SetPosition(rect.x1, rect.y1);
    // A rect from 0.25 to 0.75 across gives a position of 0.25 and a width of 0.5.
    viewport->SetSize(rect.x2 - rect.x1, rect.y2 - rect.y1);
    viewport->UpdateProjection();
  }
  GRPMATERIAL* surface = material;
  if (!surface && !materialname.IsEmpty())
    if (GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance())
      surface = library->FindMaterial(materialname.Get());
  if (!HangPlane(surface))
    return false;
  CreateCamera(GRPCAMERA_MODE_FREE);
  AddPlane();
  return true;
}

void GRPOVERLAYPASS::Begin()
{
  if (currentiteration == 0)
  {
    depthwrite = false;
    depthtest = false;
    depthfunc = GL_ALWAYS;
    colorwrite = true;
    SetBlending(true, GRPBLENDINGMODE_ALPHA);
    renderstate |=
        GRPPASSSTATE_BLENDING | GRPPASSSTATE_DEPTHFUNC | GRPPASSSTATE_DEPTHTEST | GRPPASSSTATE_COLORWRITE;
    clearmask = 0;
    if (plane)
      plane->SetProgram(planeprogram);
    StencilOff();
    SetProgram(LibraryProgram(XT("Mask")));
  }
  else
  {
    SetBlending(false, GRPBLENDINGMODE_NONE);
    clearmask = GL_STENCIL_BUFFER_BIT;
    SetProgram(LibraryProgram(XT("Overlay")));
    StencilWrite(1);
  }
  GRPPASS::Begin();
}

void GRPOVERLAYPASS::End()
{
  if (currentiteration != 1)
    return;
  depthtest = true;
  depthfunc = GL_LESS;
  StencilTest(1);
  // The base Begin is called again for its ApplyState; with the stencil bit still in the mask it
  // would clear the values just written.
  clearmask = 0;
  GRPPASS::Begin();
}
