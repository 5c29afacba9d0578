// A deformer of one drawable element. This base holds the element's morph targets: once after loading
// it writes every target's shape into a morph slot of the mesh's vertex records and picks a morphing
// program; each time the element draws it uploads the targets' weights. GRPSKIN derives from it.
#pragma once

#include "GRPNamed.h"
#include "XMap.h"

#include <cstdint>

class GRPELEMENT;
class GRPMESH;
class GRPSHADERPROGRAM;
class GRPSUBDEFORMER;

class GRPDEFORMER : public virtual GRPNAMED
{
public:
  GRPDEFORMER();
  // Deletes its morph targets and leaves the element's deformer list.
  ~GRPDEFORMER() override;

  // 6 for a deformer.
  virtual int32_t GetType();
  // Writes morph target k into morph slot k (targets past the twelfth are not written) and gives the
  // element "MPH" when its node's material has texture layers, "MPD" when it has a node otherwise.
  // False without an element.
  virtual bool Ini();
  // Uploads the weights (percent / 100) of targets 0 to 11 as channelsMorph, channelsMorph2 and
  // channelsMorph3 to the program the element is drawn with, which is in use: a pass that draws with
  // its own program takes them, at that program's locations. A target whose attribute location the GL
  // does not have is uploaded as 0: the linker places such an attribute where it likes, possibly on
  // another channel's array. Main thread, GL context current. False without element or program.
  // Called while the element draws, walking its deformers: an override sends uniforms and calls out
  // to nothing, so that no deformer or element goes during the walk.
  // Calls out to nothing: an override gives the program its uniforms.
  virtual bool Update(GRPSHADERPROGRAM* program);

  // Not owned. The element sets itself here when it takes a skin (the maker of another deformer sets
  // it), and null when it goes (whatever its mesh), so that a deformer deleted after its element leaves
  // nothing; the element may delete it then (GRPELEMENT::AddDeformer says which).
  GRPELEMENT* GetElement() const { return element; }
  void SetElement(GRPELEMENT* value) { element = value; }

  // Keyed by the target's identifier, in the order added; false for null or an identifier present.
  bool AddSubDeformer(GRPSUBDEFORMER* subdeformer);
  XMAP<uint64_t, GRPSUBDEFORMER*>& GetSubDeformers() { return subdeformers; }

  // Whether vertex k is corner k of the face list (k / 3 the face, k % 3 the corner), as the
  // readers unroll their meshes: the deformers find a vertex's control point that way.
  static bool IsOneVertexPerCorner(GRPMESH* mesh);

  void Clean();

private:
  GRPELEMENT* element;
  XMAP<uint64_t, GRPSUBDEFORMER*> subdeformers;
};
