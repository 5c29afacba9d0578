// The render pass that shows widget pages over a scene: a two-dimensional projection of the screen in
// page space (x right, y down, pixels), and each frame the current page's input, update and drawing.
// It owns its pages; a page deleted elsewhere (by an observer of one of its widgets), or set to another
// pass, leaves the pass.
//
// What a page's load, input or update reaches may delete or move any page, this pass, its scene or its
// camera: the set-up loads each page it listed when it began and still lists, and the frame stops,
// touching nothing that went, once the page or the pass went, the page left the pass or the pass left
// its scene; it draws through the camera it has after the page's input and update. The pass takes no
// lock of its own around what it calls.
#pragma once

#include "GRPMatrix.h"
#include "GRPPass.h"
#include "XVector.h"

class GRPSCREEN;
class GRPWIDGETPAGE;
class GRPWIDGETPAGEHTML;

class GRPWIDGETPASS : public GRPPASS
{
public:
  // Named "UI": blending mode GRPBLENDINGMODE_ALPHA, no depth test (GL_LEQUAL), no culling, clears colour,
  // depth and stencil in white unless told otherwise.
  GRPWIDGETPASS();
  // Deletes the pages.
  ~GRPWIDGETPASS() override;

  // A new HTML page of the file, loaded at the pass's first drawing; null without memory.
  GRPWIDGETPAGEHTML* CreatePage(const XCHAR* name);
  // The page at the current index; null when there is none.
  GRPWIDGETPAGE* GetCurrentPage();
  XVECTOR<GRPWIDGETPAGE*>& GetPages() { return pages; }
  // A page deleted elsewhere, or set to another pass, leaves the list (the page's destructor and its
  // SetPass call it).
  void ForgetPage(GRPWIDGETPAGE* page);
  void SetCurrentPage(uint32_t index) { currentpage = index; }
  float GetScale() const { return scale; }
  // The screen of the scene the pass is in now, asked of the scene each time and kept nowhere: a scene
  // the pass left, or that went, takes its screen along. Null without a scene.
  GRPSCREEN* GetScreen() const;
  // The projection covers the size of that screen (0 without one) times the scale; cursor positions are
  // multiplied by it.
  void Resize(float value);
  // The projection of page space the widgets are drawn with.
  const GRPMATRIX& GetPageProjection() const { return pageprojection; }

  bool Check(int32_t) override { return true; }
  // Camera and viewport when missing, the projection, then every page loaded; false when one fails, or
  // when a page's load deleted the pass (which the caller then leaves alone).
  bool Ini() override;
  // The current page: input, update, the scene's nodes, then its widgets (see above). True.
  bool DrawElementsMatrices() override;

private:
  float screenwidth;
  float screenheight;
  float scale;
  XVECTOR<GRPWIDGETPAGE*> pages;
  uint32_t currentpage;
  GRPMATRIX pageprojection;
  GRPMATRIX pageviewprojection;
};
