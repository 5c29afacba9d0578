// A text drawn as one element per character: each element shares the mesh of the font's cached glyph
// and hangs on a node of the owner scene, placed by the alignment tool; on request the elements are
// merged into one.
#pragma once

#include "GRPObject.h"
#include "GRPTextContainer.h"

class GRPMATERIALATTRIBUTES;
class GRPSCENE;
class GRPSHADERPROGRAM;

class GRPTEXTBOX : public GRPOBJECT, public GRPTEXTCONTAINER
{
public:
  // The box's glyph nodes are made in the scene, which the box watches: a scene that goes first either
  // deletes the box, when it has taken it up, or leaves it without a scene, making no glyphs. No glyphs
  // until the first Update.
  explicit GRPTEXTBOX(GRPSCENE* scene);
  // Deletes the glyph elements and leaves the animation control's targets.
  ~GRPTEXTBOX() override;

  // The node becomes the root and every glyph node hangs on it; null changes nothing.
  void SetNode(GRPNODE* node) override;
  // The scene the glyph nodes are made in at each Update: watched, instead of the one before. The nodes
  // made in a scene the box left stay that scene's, which deletes them at its end.
  void SetScene(GRPSCENE* value);
  GRPSCENE* GetScene() const { return scene; }
  // GRPMSG_DESTROYED from the scene forgets it; the rest as an object.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  // One element per drawable character on a new node of the scene, aligned, merged into one when asked.
  // An update started inside another one reports "GRPTextbox busy when updating" and returns true with
  // nothing changed. False when an element, a node or the merge cannot be made.
  //
  // The glyph nodes and elements of the last update are deleted, and the merge and the new glyphs are
  // announced, without the box's lock: an observer told of them may delete the box (the update stops
  // there, touching nothing of it, and answers false), a glyph or a glyph node, or the box's scene.
  bool Update(bool merge) override;
  // Deletes every element of the box, first first, each announcing its end; an observer may delete the
  // box (the deletion stops there) or another element.
  void DeleteElements() override;
  // GRPTEXTCONTAINER_USERVALUE sets the text through the print format (and adds the box to its scene
  // again when the text changed, unless the update deleted the box); GRPNODE_ANIMATION_DIFFUSEFACTOR is
  // ignored; the others go to the root node and every glyph node. True.
  bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) override;
  // The box keeps its defaults in its container part.
  void Clean() override {}

private:
  // False once a deletion announced deleted the box.
  bool DeleteGlyphElements();
  // Detaches and deletes the glyph nodes (not the root) of the current elements, last first; false once
  // a deletion announced deleted the box.
  bool DeleteGlyphNodes();
  // The new glyphs, aligned, under the lock; false when an element or a node cannot be made.
  bool Build(GRPSHADERPROGRAM* program, const GRPMATERIALATTRIBUTES& attributes);

  // Set only through SetScene, which watches it; forgotten when it goes.
  GRPSCENE* scene = nullptr;
};
