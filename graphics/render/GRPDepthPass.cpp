/*
 * Lays down the nearest depths first, then leaves the main pass to draw where its depth is equal,
 * which needs both passes to compute the same positions.
 */
#include "GRPDepthPass.h"

#include "GRPScene.h"
#include "GRPShaderLibrary.h"

#include <GL/glew.h>

GRPDEPTHPASS::GRPDEPTHPASS(const XCHAR* name) : GRPPASS(name)
{
  clone = true;
  clearmask = GL_DEPTH_BUFFER_BIT;
  renderstate |= GRPPASSSTATE_DEPTHFUNC | GRPPASSSTATE_DEPTHWRITE | GRPPASSSTATE_COLORWRITE;
  if (GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance())
    program = library->GetProgramByName(XT("Basic"));
}

bool GRPDEPTHPASS::Ini()
{
  GRPPASS* main = scene ? scene->GetMainPass() : nullptr;
  if (main)
  {
    main->SetRenderState(main->GetRenderState() | GRPPASSSTATE_COLORWRITE | GRPPASSSTATE_DEPTHFUNC |
                         GRPPASSSTATE_DEPTHWRITE);
    main->SetDepthFunc(GL_EQUAL);
    main->SetColorWrite(true);
    main->SetDepthWrite(false);
  }
  return true;
}

void GRPDEPTHPASS::Begin()
{
  depthfunc = GL_LESS;
  depthwrite = true;
  colorwrite = true;
  usepassprogram = true;
  GRPPASS::Begin();
}

void GRPDEPTHPASS::End()
{
  // These fields now hold the main pass's values, so Begin has to set its own again before each
  // drawing.
  depthfunc = GL_EQUAL;
  depthwrite = false;
  colorwrite = true;
  usepassprogram = false;
  ApplyState();
}
