#include "GRPWidgetPass.h"

#include "GRPCamera.h"
#include "GRPNode.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPViewport.h"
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
  for (uint32_t i = 0; i < pages.GetSize(); i++)
    if (!pages.Get(i)->Load())
      return false;
  return true;
}

bool GRPWIDGETPASS::DrawElementsMatrices()
{
  GRPWIDGETPAGE* page = GetCurrentPage();
  if (!page)
    return true;
  // An observer of one of the page's widgets may delete the page: the frame then draws nothing.
  const GRPWATCH watch(page);
  page->ProcessInput();
  GRPWIDGET* root = watch.IsGone() ? nullptr : page->GetRoot();
  if (root)
    root->Update();
  if (watch.IsGone())
    return true;
  root = page->GetRoot();
  if (scene)
  {
    XVECTOR<GRPNODE*>* nodes = scene->GetNodes();
    for (uint32_t i = 0; i < nodes->GetSize(); i++)
    {
      nodes->Get(i)->Update();
      nodes->Get(i)->UpdateWorldMatrix();
    }
  }
  if (!root || !viewmatrix)
    return true;
  pageviewprojection.GetMultiplication(*viewmatrix, pageprojection);
  root->Draw(viewmatrix, &pageviewprojection, &pageprojection);
  return true;
}
