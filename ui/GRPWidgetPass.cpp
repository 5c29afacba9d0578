#include "GRPWidgetPass.h"

#include "GRPCamera.h"
#include "GRPNode.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPViewport.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "GRPWidget.h"
#include "GRPWidgetPageHTML.h"

#include <GL/glew.h>

#include <new>

namespace
{
// A program that links the widget pass in has the pass manager make it for "widget".
[[maybe_unused]] const bool handedover =
    (GRPPASSMANAGER::SetWidgetPassMaker([]() -> GRPPASS* { return new (std::nothrow) GRPWIDGETPASS(); }),
     true);
} // namespace

GRPWIDGETPASS::GRPWIDGETPASS()
    : GRPPASS(XT("UI")), screenwidth(0.0f), screenheight(0.0f), scale(1.0f), currentpage(0)
{
  SetRenderState(GRPPASSSTATE_BLENDING | GRPPASSSTATE_CULLING | GRPPASSSTATE_DEPTHFUNC |
                 GRPPASSSTATE_DEPTHTEST);
  SetDepthTest(false);
  SetDepthFunc(GL_LEQUAL);
  SetCulling(false, cullmode);
  SetBlending(true, GRPBLENDINGMODE_ALPHA);
  SetClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  SetClearColor(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
}

GRPWIDGETPASS::~GRPWIDGETPASS()
{
  while (!pages.IsEmpty())
  {
    GRPWIDGETPAGE* page = pages.GetLast();
    pages.DeleteLast();
    delete page;
  }
}

void GRPWIDGETPASS::ForgetPage(GRPWIDGETPAGE* page)
{
  pages.Delete(page);
}

GRPWIDGETPAGEHTML* GRPWIDGETPASS::CreatePage(const XCHAR* name)
{
  GRPWIDGETPAGEHTML* page = new (std::nothrow) GRPWIDGETPAGEHTML(name);
  if (!page)
    return nullptr;
  if (!page->SetPass(this))
  {
    delete page;
    return nullptr;
  }
  return page;
}

GRPWIDGETPAGE* GRPWIDGETPASS::GetCurrentPage()
{
  return pages.Get(currentpage);
}

GRPSCREEN* GRPWIDGETPASS::GetScreen() const
{
  return scene ? scene->GetScreen() : nullptr;
}

void GRPWIDGETPASS::Resize(float value)
{
  GRPSCREEN* screen = GetScreen();
  screenwidth = screen ? static_cast<float>(screen->GetWidth()) : 0.0f;
  screenheight = screen ? static_cast<float>(screen->GetHeight()) : 0.0f;
  scale = value;
  if (viewport)
  {
    viewport->SetWindowSize(screenwidth, screenheight);
    viewport->Set2D(scale);
  }
  // Page space runs downward: the projection turns the y axis over, so that the page's top is the
  // screen's top, as the scissor and the cursor mapping take it.
  pageprojection.BuildOrtho2D(0.0f, screenwidth * scale, 0.0f, screenheight * scale, 0.5f, 1.5f);
}

bool GRPWIDGETPASS::Ini()
{
  if (!camera)
    CreateCamera(GRPCAMERA_MODE_FREE);
  if (!viewport)
    CreateViewport(GRPVIEWPORTTYPE_2D);
  GRPSCREEN* screen = GetScreen();
  if (viewport)
  {
    viewport->SetWindowSize(screen ? static_cast<float>(screen->GetWidth()) : 0.0f,
                            screen ? static_cast<float>(screen->GetHeight()) : 0.0f);
    viewport->SetPosition(0.0f, 0.0f);
  }
  Resize(1.0f);
  if (camera)
  {
    camera->SetViewport(viewport);
    camera->SetPosition(0.0f, 0.0f, 1.0f);
  }
  // A page's load may reach code that deletes or moves any page, or this pass: each page listed when
  // the walk began and still listed loads.
  GRPWALK<XVECTOR<GRPWIDGETPAGE*>> walk(this, pages);
  while (GRPWIDGETPAGE* page = walk.Next())
    if (!page->Load())
      return false;
  return !walk.IsOwnerGone();
}

bool GRPWIDGETPASS::DrawElementsMatrices()
{
  GRPWIDGETPAGE* page = GetCurrentPage();
  if (!page)
    return true;
  // An observer told that one of the page's widgets became active, or went in its update, may delete or
  // move the page, this pass or its scene, or delete the camera: the frame then stops, touching nothing
  // that went, and draws nothing of a page that left the pass or of a pass that left its scene.
  const GRPWATCH self(this);
  const GRPWATCH watch(page);
  GRPSCENE* const drawnin = scene;
  const auto stays = [&]
  { return !self.IsGone() && !watch.IsGone() && page->GetPass() == this && scene == drawnin; };
  page->ProcessInput();
  if (!stays())
    return true;
  if (GRPWIDGET* root = page->GetRoot())
    root->Update();
  if (!stays())
    return true;
  if (scene)
  {
    // A node's update is its class's, which may reach code that deletes or moves anything: each node
    // the scene listed when the walk began and still lists is updated.
    GRPWALK<XVECTOR<GRPNODE*>> walk(scene, *scene->GetNodes());
    while (GRPNODE* node = walk.Next())
    {
      node->Update();
      if (!stays())
        return true;
    }
    XVECTOR<GRPNODE*>* nodes = scene->GetNodes();
    for (uint32_t i = 0; i < nodes->GetSize(); i++)
      nodes->Get(i)->UpdateWorldMatrix();
  }
  // The view as the camera gives it now: the camera the frame began with may have gone.
  viewmatrix = GetViewMatrix();
  GRPWIDGET* root = page->GetRoot();
  if (!root || !viewmatrix)
    return true;
  pageviewprojection.GetMultiplication(*viewmatrix, pageprojection);
  root->Draw(viewmatrix, &pageviewprojection, &pageprojection);
  return true;
}
