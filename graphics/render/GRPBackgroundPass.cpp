#include "GRPBackgroundPass.h"

#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPNode.h"
#include "GRPObjectBuilder.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "XTrace.h"

#include <GL/glew.h>

GRPBACKGROUNDPASS::GRPBACKGROUNDPASS(const XCHAR* name)
    : GRPPASS(name), material(nullptr), plane(nullptr), planeprogram(nullptr)
{
  Clean();
  passtype = GRPPASSTYPE_BACKGROUND;
  priority = GRPPASSPRIORITY_BACKGROUND;
  if (GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance())
    plane = builder->CreatePlane(1, false);
  clearmask = 0;
  uploadlights = false;
  if (GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance())
    planeprogram = library->GetProgramByName(XT("PostProcessing"));
}

GRPBACKGROUNDPASS::~GRPBACKGROUNDPASS()
{
  if (plane)
    plane->SetNode(nullptr);
  ClearElements();
  delete plane;
  plane = nullptr;
}

void GRPBACKGROUNDPASS::Clean()
{
  material = nullptr;
}

bool GRPBACKGROUNDPASS::HangPlane(GRPMATERIAL* surface)
{
  if (!plane || !scene)
  {
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPBACKGROUNDPASS::Ini: no plane or no scene"));
    return false;
  }
  GRPNODE* node = scene->CreateNode();
  if (!node)
  {
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPBACKGROUNDPASS::Ini: no node"));
    return false;
  }
  // The node of an earlier set-up is let go, or forgotten when its scene has deleted it.
  plane->SetNode(nullptr);
  plane->SetNode(node);
  plane->SetParent(node);
  plane->SetProgram(planeprogram);
  node->SetScale(100.0f);
  plane->SetName(XT("LoaderScreenPlane"));
  node->SetName(XT("LoaderScreenPlaneNode"));
  node->SetMaterial(surface);
  return true;
}

void GRPBACKGROUNDPASS::AddPlane()
{
  if (!FindListed(plane))
    Add(plane);
}

bool GRPBACKGROUNDPASS::Ini()
{
  if (!HangPlane(material))
    return false;
  CreateCamera(GRPCAMERA_MODE_FREE);
  AddPlane();
  return true;
}

void GRPBACKGROUNDPASS::Begin()
{
  // The screen programs put the plane at depth 1: GL_EQUAL keeps it to pixels nothing was drawn on.
  depthwrite = false;
  depthtest = true;
  StencilOff();
  depthfunc = GL_EQUAL;
  SetBlending(false, GRPBLENDINGMODE_NONE);
  renderstate |= GRPPASSSTATE_BLENDING | GRPPASSSTATE_DEPTHFUNC | GRPPASSSTATE_DEPTHTEST;
  GRPPASS::Begin();
}

void GRPBACKGROUNDPASS::End()
{
  depthwrite = true;
  depthtest = true;
  depthfunc = GL_LESS;
  GRPPASS::Begin();
}

void GRPBACKGROUNDPASS::SetProgram(GRPSHADERPROGRAM* value)
{
  if (!plane || !value)
    return;
  planeprogram = value;
  plane->SetProgram(value);
}

void GRPBACKGROUNDPASS::SetMaterial(GRPMATERIAL* value)
{
  material = value;
  // The parent link, unlike the element's node field, is cleared when the scene deletes the node.
  if (plane && plane->GetParent())
    plane->GetParent()->SetMaterial(value);
}
