// A text drawn as one element: at every update its glyphs are laid out one after the other by the align
// tool (wrapped into lines when a wrap box is set) and their meshes copied into one, which becomes this
// element's own; the work grows with the text's length. The form
// the system uses for texts on scene locators and for widget texts.
#pragma once

#include "GRPElement.h"
#include "GRPTextContainer.h"

#include <memory>

class GRPTEXTELEMENT : public GRPTEXTCONTAINER, public GRPELEMENT
{
public:
  // Class tag of an element; no font, no text, no mesh until the first update.
  GRPTEXTELEMENT();
  ~GRPTEXTELEMENT() override;

  // Lays the glyphs of the text out and takes their merged mesh (merging always), then announces it
  // (GRPMSG_DRAWABLECHANGED) without holding the text's lock: an observer may delete the text, and the
  // update returns touching nothing of it. A text whose mesh would pass what 16-bit indices address is
  // refused with a trace line, and the element keeps the mesh it had; false then. A text without a
  // drawable character gives an empty mesh.
  bool Update(bool merge = true) override;
  // Shows a mesh laid out before for the same font, text and alignment, with the box it was measured
  // to, instead of laying the glyphs out again: the element shares the mesh through the handle, which
  // it holds for as long as it shows the mesh (GRPELEMENT::SetMeshHandle). Announced as Update announces
  // its mesh, without the lock.
  void ShowMesh(std::shared_ptr<GRPMESH> shown, const GRPBB& box);
  // Nothing: the element's one mesh is replaced by the next update.
  void DeleteElements() override {}
  // GRPTEXTCONTAINER_USERVALUE sets the text from the value through the print format and lays it out when the
  // text changed; any other property goes to the element's node. Neither holds the text's lock while
  // it calls out, so that what the update or the node reaches may delete the text. True.
  bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) override;
  // The element's defaults (the container keeps its own).
  void Clean() override { GRPELEMENT::Clean(); }

private:
  // The layout and the merged mesh, under the lock; the text is left busy, for Update to announce it.
  bool Remake();
};
