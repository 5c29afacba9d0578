/*
 * Marks the pixels of its elements in the stencil buffer and then limits later drawing to them.
 * Begin clears the buffers and turns on stencil writing, PrepareElement sets the value before an
 * element draws, and Finish switches to an equality test on that value.
 */
#include "GRPStencilPass.h"

#include "GRPOpenGLState.h"
#include "GRPShaderLibrary.h"

#include <GL/glew.h>

GRPSTENCILPASS::GRPSTENCILPASS() : GRPPASS(XT("stencil"))
{
  priority = GRPPASSPRIORITY_FIRST;
  renderstate |= GRPPASSSTATE_STENCIL | GRPPASSSTATE_STENCILFUNC | GRPPASSSTATE_STENCILMASK |
                 GRPPASSSTATE_STENCILOPS | GRPPASSSTATE_COLORWRITE | GRPPASSSTATE_DEPTHWRITE;
  if (GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance())
    program = library->GetProgramByKey("BAS");
}

int32_t GRPSTENCILPASS::GetReference()
{
  // Cut to 32 bits: an identifier of 0x100000002 gives 2.
  const uint64_t guid = GetGUID();
  return guid ? static_cast<int32_t>(static_cast<uint32_t>(guid)) : 1;
}

void GRPSTENCILPASS::PrepareElement(GRPELEMENT*)
{
  GRPOPENGLSTATE::SetStencilFunc(GL_ALWAYS, GetReference());
}

void GRPSTENCILPASS::Begin()
{
  stenciltest = true;
  SetStencilOps(GL_KEEP, GL_KEEP, GL_REPLACE);
  SetStencilFunc(GL_ALWAYS, 1);
  stencilwritemask = 0xFF;
  clearmask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  uploadlights = false;
  usepassprogram = true;
  depthtest = false;
  depthwrite = false;
  colorwrite = false;
  GRPPASS::Begin();
}

void GRPSTENCILPASS::Finish()
{
  stenciltest = true;
  // The value the elements wrote: with an identifier other than 1, testing for 1 would leave the
  // passes after it nothing to draw on.
  SetStencilFunc(GL_EQUAL, GetReference());
  stencilwritemask = 0;
  SetStencilOps(GL_KEEP, GL_KEEP, GL_REPLACE);
  // Finish goes through the base Begin again to apply the new state; a clear there would wipe the
  // stencil just written.
  clearmask = 0;
  GRPPASS::Begin();
}
