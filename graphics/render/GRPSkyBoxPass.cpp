/*
 * Runs the background set-up first and fails with it; a missing shader library still counts as
 * success.
 */
#include "GRPSkyBoxPass.h"

#include "GRPShaderLibrary.h"

GRPSKYBOXPASS::GRPSKYBOXPASS() : GRPBACKGROUNDPASS(XT("skybox")) {}

bool GRPSKYBOXPASS::Ini()
{
  if (!GRPBACKGROUNDPASS::Ini())
    return false;
  if (GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance())
    SetProgram(library->GetProgramByName(XT("Skybox")));
  return true;
}
